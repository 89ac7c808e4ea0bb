// A recorded run as the debugger moves through it. Each point is the moment
// before a statement: where it starts, how deeply it nests, its tree row,
// the output written by then and the variables changed since the point
// before; the last point, with no statement, is the end of the run. Moves
// go forwards or backwards (direction +1 or -1), as a debugger's would on
// the run itself.

// Points between kept copies of all values, so that a jump rebuilds few.
const SNAPSHOT_EVERY = 512;

export class Trace {
  // recorded: the engine's trace {names, lines, points, cut, maxPoints, maxBytes}.
  constructor(recorded) {
    this.names = recorded.names;
    this.lines = new Set(recorded.lines);
    this.cut = recorded.cut;
    this.maxPoints = recorded.maxPoints;
    this.maxBytes = recorded.maxBytes;
    this.points = recorded.points.map(([line, col, depth, row, written, first, changes]) => ({
      line, col, depth: line > 0 ? depth : -1, row, written, first: first === 1, changes,
    }));
    this.snapshots = [];
  }

  get length() { return this.points.length; }

  // The values of the variables at a point: [{name, text, changed}] for the
  // variables that have a value there; changed where the statement before
  // the point gave it.
  variablesAt(index) {
    const values = this.valuesAt(index);
    const changed = new Set();
    const { changes } = this.points[index];
    for (let i = 0; i < changes.length; i += 2) changed.add(changes[i]);
    return this.names
      .map((name, i) => ({ name, text: values[i], changed: changed.has(i) }))
      .filter((variable) => variable.text !== undefined && variable.text !== '');
  }

  valuesAt(index) {
    const slot = Math.floor(index / SNAPSHOT_EVERY);
    while (this.snapshots.length <= slot) {
      const k = this.snapshots.length;
      const values = k === 0 ? [] : this.snapshots[k - 1].slice();
      const from = k === 0 ? 0 : (k - 1) * SNAPSHOT_EVERY + 1;
      this.apply(values, from, k * SNAPSHOT_EVERY);
      this.snapshots.push(values);
    }
    const values = this.snapshots[slot].slice();
    this.apply(values, slot * SNAPSHOT_EVERY + 1, index);
    return values;
  }

  apply(values, from, to) {
    for (let p = from; p <= to && p < this.points.length; ++p) {
      const { changes } = this.points[p];
      for (let i = 0; i < changes.length; i += 2) values[changes[i]] = changes[i + 1];
    }
  }

  // Where a move from index goes; index itself when there is nowhere to go.
  step(index, direction) { return this.clamp(index + direction); }

  // To the next statement at the same depth or above: over the statements
  // inside this one.
  over(index, direction) {
    const depth = this.points[index].depth;
    return this.find(index, direction, (point) => point.depth <= depth);
  }

  // To the next statement above this one's depth: out of the block.
  out(index, direction) {
    const depth = this.points[index].depth;
    return this.find(index, direction, (point) => point.depth < depth);
  }

  // To the next point at a breakpoint, which pauses at the first statement
  // of its line; the end of the recording (or its start) without one.
  continue(index, direction, breakpoints) {
    const lines = new Set(breakpoints);
    return this.find(index, direction, (point) => point.first && lines.has(point.line));
  }

  find(index, direction, wanted) {
    for (let i = index + direction; i >= 0 && i < this.points.length; i += direction) {
      if (wanted(this.points[i])) return i;
    }
    return direction > 0 ? this.points.length - 1 : 0;
  }

  clamp(index) { return Math.min(Math.max(index, 0), this.points.length - 1); }
}
