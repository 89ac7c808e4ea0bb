// What the debugger and the profile add to the editor: breakpoints in a
// gutter of their own (a click on it or on a line number sets or clears
// one), the statement a debugger stands at, and a gutter of per-line
// counts. Breakpoints move with the lines they are on as the text is edited.

import { StateField, StateEffect, RangeSet } from '@codemirror/state';
import { EditorView, Decoration, GutterMarker, gutter, lineNumbers } from '@codemirror/view';

const toggleBreakpoint = StateEffect.define({ map: (offset, change) => change.mapPos(offset) });
const setCurrent = StateEffect.define();
const setCounts = StateEffect.define();

class BreakpointMarker extends GutterMarker {
  toDOM() {
    const dot = document.createElement('span');
    dot.className = 'cm-breakpoint';
    dot.textContent = '\u25CF';
    return dot;
  }
}
const breakpointMarker = new BreakpointMarker();

const breakpoints = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    set = set.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(toggleBreakpoint)) continue;
      let present = false;
      set.between(effect.value, effect.value, () => { present = true; });
      set = present
        ? set.update({ filter: (from) => from !== effect.value })
        : set.update({ add: [breakpointMarker.range(effect.value)] });
    }
    return set;
  },
});

// The line and token of the statement the debugger stands at: {from, to} or null.
const current = StateField.define({
  create: () => Decoration.none,
  update(marks, transaction) {
    marks = marks.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (!effect.is(setCurrent)) continue;
      if (!effect.value) return Decoration.none;
      const { lineFrom, from, to } = effect.value;
      const ranges = [Decoration.line({ class: 'cm-debug-line' }).range(lineFrom)];
      if (to > from) ranges.push(Decoration.mark({ class: 'cm-debug-statement' }).range(from, to));
      marks = Decoration.set(ranges, true);
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

class CountMarker extends GutterMarker {
  constructor(count, heat) {
    super();
    this.count = count;
    this.heat = heat;
  }
  eq(other) { return other.count === this.count && other.heat === this.heat; }
  toDOM() {
    const mark = document.createElement('span');
    mark.className = 'cm-line-count';
    mark.style.setProperty('--heat', this.heat.toFixed(3));
    mark.textContent = compactCount(this.count);
    mark.title = `started ${this.count.toLocaleString('en')} times`;
    return mark;
  }
}

// Counts in the width of a gutter: 1234567 as 1.2M.
export function compactCount(count) {
  if (count < 10000) return String(count);
  if (count < 1e6) return `${Math.round(count / 1000)}k`;
  return `${(count / 1e6).toFixed(count < 1e7 ? 1 : 0)}M`;
}

// Shade of a count among counts up to max, 0 to 1; logarithmic, so that a
// loop's lines do not leave every other line white.
export function heatOf(count, max) {
  return max > 0 ? Math.log1p(count) / Math.log1p(max) : 0;
}

// The counts, per line offset, as gutter markers; empty when none are shown.
const counts = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    set = set.map(transaction.changes);
    for (const effect of transaction.effects) if (effect.is(setCounts)) set = effect.value;
    return set;
  },
});

function toggleAt(view, line) {
  view.dispatch({ effects: toggleBreakpoint.of(line.from) });
  return true;
}

export function debugExtensions() {
  const onGutterClick = { mousedown: toggleAt };
  return [
    breakpoints,
    current,
    counts,
    gutter({
      class: 'cm-breakpoint-gutter',
      markers: (view) => view.state.field(breakpoints),
      initialSpacer: () => breakpointMarker,
      domEventHandlers: onGutterClick,
    }),
    lineNumbers({ domEventHandlers: onGutterClick }),
    gutter({
      class: 'cm-count-gutter',
      markers: (view) => view.state.field(counts),
    }),
  ];
}

// The 1-based lines that hold a breakpoint, in order.
export function breakpointLines(state) {
  const lines = [];
  const cursor = state.field(breakpoints).iter();
  for (; cursor.value; cursor.next()) lines.push(state.doc.lineAt(cursor.from).number);
  return [...new Set(lines)];
}

export function toggleBreakpointAt(view, lineNumber) {
  toggleAt(view, view.state.doc.line(lineNumber));
}

export function markCurrent(view, place) {
  view.dispatch({ effects: setCurrent.of(place) });
}

// lineCounts: [[line, count]]; none to clear.
export function showCounts(view, lineCounts = []) {
  const { doc } = view.state;
  const max = Math.max(0, ...lineCounts.map(([, count]) => count));
  const markers = lineCounts
    .filter(([line]) => line >= 1 && line <= doc.lines)
    .sort((a, b) => a[0] - b[0])
    .map(([line, count]) => new CountMarker(count, heatOf(count, max)).range(doc.line(line).from));
  view.dispatch({ effects: setCounts.of(RangeSet.of(markers)) });
}
