// The script editor, CodeMirror with the Script language. Places are lines
// and columns as the library computes them (1-based); the editor only turns
// one into an offset of its own text. Errors and warnings are diagnostics:
// underlined, with their message on hover.

import { EditorState, Prec } from '@codemirror/state';
import {
  EditorView, keymap, highlightActiveLine, highlightActiveLineGutter, drawSelection,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { syntaxHighlighting, bracketMatching, indentUnit } from '@codemirror/language';
import { autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { tagHighlighter, tags } from '@lezer/highlight';
import { scriptLanguage } from './language.js';
import { debugExtensions, breakpointLines, toggleBreakpointAt, markCurrent, showCounts } from './editor-debug.js';

// Stable class names, so that style.css colours them and tests find them.
const highlighter = tagHighlighter([
  { tag: tags.keyword, class: 'sc-keyword' },
  { tag: tags.atom, class: 'sc-constant' },
  { tag: tags.standard(tags.variableName), class: 'sc-function' },
  { tag: tags.string, class: 'sc-string' },
  { tag: tags.character, class: 'sc-char' },
  { tag: tags.number, class: 'sc-number' },
  { tag: tags.comment, class: 'sc-comment' },
  { tag: tags.operator, class: 'sc-operator' },
]);

// The token that starts at an offset: what a mark or a selection spans.
const TOKEN = /^([A-Za-z_][A-Za-z0-9_]*|\$[0-9A-Fa-f]+|[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?|'([^'\n]|'')*'?|#[0-9]+|:=|<>|<=|>=|\S)/;

export class Memo {
  // keys: {run, check}; onCaret({line, col}); onChange(text).
  constructor(parent, { keys, onCaret, onChange }) {
    this.view = new EditorView({
      parent,
      state: EditorState.create({
        extensions: [
          Prec.highest(keymap.of([
            { key: 'Mod-Enter', run: () => { keys.run(); return true; } },
            { key: 'Shift-Mod-Enter', run: () => { keys.check(); return true; } },
          ])),
          debugExtensions(), highlightActiveLineGutter(), highlightActiveLine(), drawSelection(), history(),
          bracketMatching(), indentUnit.of('  '), lintGutter(),
          scriptLanguage(), syntaxHighlighting(highlighter),
          autocompletion({ icons: false }),
          keymap.of([...completionKeymap, ...defaultKeymap, ...historyKeymap, indentWithTab]),
          EditorView.contentAttributes.of({ 'aria-label': 'Script text', spellcheck: 'false', autocapitalize: 'off' }),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) onChange?.(this.text);
            if (update.docChanged || update.selectionSet) onCaret?.(this.caretPlace());
          }),
        ],
      }),
    });
  }

  get text() { return this.view.state.doc.toString(); }
  set text(value) {
    this.view.dispatch({ changes: { from: 0, to: this.view.state.doc.length, insert: value }, selection: { anchor: 0 } });
    this.view.scrollDOM.scrollTop = 0;
    this.markProblems([]);
  }

  // Offset in the text of a line and column; the column may be one past the
  // line's end.
  offsetOf(line, col) {
    const { doc } = this.view.state;
    const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
    return at.from + Math.min(Math.max(col, 1) - 1, at.length);
  }

  // The length of the token at an offset, 0 at a line's end.
  tokenLength(offset) {
    const line = this.view.state.doc.lineAt(offset);
    const token = TOKEN.exec(line.text.slice(offset - line.from));
    return token ? token[0].length : 0;
  }

  // Selects `length` characters at line and column, or puts the caret there.
  select(line, col, length = 0) {
    const anchor = this.offsetOf(line, col);
    const head = Math.min(anchor + length, this.view.state.doc.length);
    this.view.dispatch({ selection: { anchor, head }, scrollIntoView: true });
    this.view.focus();
  }

  // The caret's line and column, for the pane's title.
  caretPlace() {
    const { state } = this.view;
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    return { line: line.number, col: head - line.from + 1 };
  }

  // The 1-based lines that hold breakpoints, in order.
  get breakpoints() { return breakpointLines(this.view.state); }
  toggleBreakpoint(line) { toggleBreakpointAt(this.view, line); }

  // Marks the statement at line and column, a debugger's place, and shows
  // it; null clears the mark.
  markStatement(place) {
    if (!place || place.line < 1) {
      markCurrent(this.view, null);
      return;
    }
    const from = this.offsetOf(place.line, place.col);
    const lineFrom = this.view.state.doc.lineAt(from).from;
    markCurrent(this.view, { lineFrom, from, to: from + this.tokenLength(from) });
    this.view.dispatch({ effects: EditorView.scrollIntoView(from, { y: 'nearest' }) });
  }

  // The profile's [[line, count]] in the count gutter; none to clear.
  showLineCounts(lineCounts) { showCounts(this.view, lineCounts); }

  // problems: [{line, col, severity: 'error'|'warning', message}]; each is
  // underlined over the token at its place (the character before it at a
  // line's end).
  markProblems(problems) {
    const diagnostics = problems.filter((p) => p.line > 0).map((p) => {
      let from = this.offsetOf(p.line, p.col);
      let to = from + this.tokenLength(from);
      if (to === from && from > this.view.state.doc.lineAt(from).from) from -= 1;
      if (to === from) to = Math.min(from + 1, this.view.state.doc.length);
      return { from, to, severity: p.severity, message: p.message };
    });
    this.view.dispatch(setDiagnostics(this.view.state, diagnostics));
  }
}
