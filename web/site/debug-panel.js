// The debugger's controls: after a Debug run they move through its trace
// (web/site/trace.js) and show each point in the editor, the tree, the
// variables pane and the output pane.

import { Trace } from './trace.js';

const MOVES = [
  ['continue', -1, '\u21E4', 'Continue backwards to the breakpoint before'],
  ['out', -1, '\u21A5\u25C0', 'Step out backwards: to the start of the enclosing statement'],
  ['over', -1, '\u21B6', 'Step over backwards: to the statement before at this depth'],
  ['step', -1, '\u25C0', 'Step backwards: to the statement before'],
  ['step', 1, '\u25B6', 'Step: to the next statement'],
  ['over', 1, '\u21B7', 'Step over: to the next statement at this depth'],
  ['out', 1, '\u21A5\u25B6', 'Step out: to the next statement after the enclosing one'],
  ['continue', 1, '\u21E5', 'Continue to the next breakpoint'],
];

export class DebugPanel {
  // parts: {bar, slider, place, note, buttons}; view: {memo, tree,
  // showOutput(text), showVariables(variables)}.
  constructor(parts, view) {
    this.parts = parts;
    this.view = view;
    this.trace = null;
    this.index = 0;
    for (const [move, direction, label, title] of MOVES) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'small move';
      button.dataset.move = move;
      button.dataset.direction = direction;
      button.textContent = label;
      button.title = title;
      button.setAttribute('aria-label', title);
      button.addEventListener('click', () => this.move(move, direction));
      parts.buttons.append(button);
    }
    parts.slider.addEventListener('input', () => this.moveTo(Number(parts.slider.value)));
  }

  get active() { return this.trace !== null; }

  // A Debug run's trace and the output it wrote; stops at the first
  // breakpoint, or at the first statement without one.
  open(recorded, outputText) {
    this.trace = new Trace(recorded);
    this.outputText = outputText;
    const { slider, bar, note } = this.parts;
    slider.max = String(this.trace.length - 1);
    bar.hidden = false;
    const bound = `Debug records up to ${this.trace.maxPoints.toLocaleString('en')} statements and `
      + `${this.trace.maxBytes / (1 << 20)} MiB of values.`;
    note.textContent = this.trace.cut
      ? `${bound} This run reached that bound: the recording stops after ${(this.trace.length).toLocaleString('en')} `
        + 'statements; the run went on to its end.'
      : bound;
    note.classList.toggle('cut', this.trace.cut);
    note.hidden = false;
    const breakpoints = this.view.memo.breakpoints;
    const first = this.trace.points[0];
    this.moveTo(first?.first && breakpoints.includes(first.line)
      ? 0 : this.trace.continue(0, 1, breakpoints));
  }

  close() {
    if (!this.trace) return;
    this.trace = null;
    this.parts.bar.hidden = true;
    this.parts.note.hidden = true;
    this.view.memo.markStatement(null);
    this.view.tree.markCurrent(-1);
  }

  move(move, direction) {
    if (!this.trace) return;
    const to = move === 'continue'
      ? this.trace.continue(this.index, direction, this.view.memo.breakpoints)
      : this.trace[move](this.index, direction);
    this.moveTo(to);
  }

  moveTo(index) {
    const { trace } = this;
    if (!trace || trace.length === 0) return;
    this.index = trace.clamp(index);
    const point = trace.points[this.index];
    const { memo, tree } = this.view;
    memo.markStatement(point.line > 0 ? point : null);
    tree.markCurrent(point.row);
    this.view.showOutput(this.outputText.slice(0, point.written));
    this.view.showVariables(trace.variablesAt(this.index));
    this.parts.slider.value = String(this.index);
    const where = point.line > 0 ? `line ${point.line}:${point.col}` : 'the end of the run';
    this.parts.place.textContent = `${this.index + 1} of ${trace.length}: ${where}`;
    for (const button of this.parts.buttons.children) {
      const forwards = Number(button.dataset.direction) > 0;
      button.disabled = forwards ? this.index >= trace.length - 1 : this.index <= 0;
    }
  }
}
