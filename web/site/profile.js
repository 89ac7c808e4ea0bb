// The profile view: after a Profile run, the starts of each line in the
// editor's count gutter, a heat shade on the tree's statement rows, and
// here the run's time and its busiest lines.

import { heatOf } from './editor-debug.js';

const BUSIEST = 10;

export class ProfileView {
  // onLine(line): a busiest line was chosen.
  constructor(container, { memo, tree, onLine }) {
    this.container = container;
    this.memo = memo;
    this.tree = tree;
    this.onLine = onLine;
  }

  // profile: {runTimeUs, lines: [[line, count]], statements: [[row, position, count, timeUs]]}.
  show(profile, text) {
    this.memo.showLineCounts(profile.lines);
    const max = Math.max(0, ...profile.statements.map(([, , count]) => count));
    this.tree.showHeat(profile.statements.map(([row, position, count, timeUs]) => ({
      row, position, heat: heatOf(count, max), title: `started ${count.toLocaleString('en')} times, ${formatUs(timeUs)} in all`,
    })));

    const title = document.createElement('div');
    title.className = 'pane-title';
    title.textContent = 'Profile ';
    const total = document.createElement('span');
    total.className = 'muted';
    const starts = profile.statements.reduce((sum, [, , count]) => sum + count, 0);
    total.textContent = `${starts.toLocaleString('en')} statements run in ${formatUs(profile.runTimeUs)}`;
    title.append(total);
    const table = document.createElement('table');
    table.id = 'profile-lines';
    const head = table.createTHead().insertRow();
    for (const label of ['line', 'starts', 'text']) head.append(Object.assign(document.createElement('th'), { textContent: label }));
    const lines = text.split('\n');
    const body = table.createTBody();
    for (const [line, count] of [...profile.lines].sort((a, b) => b[1] - a[1] || a[0] - b[0]).slice(0, BUSIEST)) {
      const row = body.insertRow();
      row.dataset.line = line;
      row.insertCell().textContent = line;
      row.insertCell().textContent = count.toLocaleString('en');
      const source = row.insertCell();
      source.className = 'source';
      source.textContent = (lines[line - 1] ?? '').trim();
      row.addEventListener('click', () => this.onLine(line));
    }
    this.container.replaceChildren(title, table);
    this.container.hidden = false;
  }

  clear() {
    if (this.container.hidden) return;
    this.container.hidden = true;
    this.container.replaceChildren();
    this.memo.showLineCounts([]);
    this.tree.showHeat([]);
  }
}

function formatUs(us) {
  return us >= 1e6 ? `${(us / 1e6).toFixed(2)} s` : us >= 1000 ? `${(us / 1000).toFixed(1)} ms` : `${us} \u00B5s`;
}
