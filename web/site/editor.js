// The script editor: a textarea with a gutter of line numbers. Places are
// lines and columns as the library computes them (1-based); the editor only
// turns one into an offset of its own text.

export class Memo {
  constructor(textarea, gutter, onCaret) {
    this.textarea = textarea;
    this.gutter = gutter;
    this.lineCount = 0;
    this.errorLine = 0;
    textarea.addEventListener('input', () => this.renumber());
    textarea.addEventListener('scroll', () => { gutter.scrollTop = textarea.scrollTop; });
    textarea.addEventListener('keydown', (event) => this.onKey(event));
    for (const type of ['keyup', 'click', 'select', 'input'])
      textarea.addEventListener(type, () => onCaret?.(this.caretPlace()));
    this.renumber();
  }

  get text() { return this.textarea.value; }
  set text(value) {
    this.textarea.value = value;
    this.textarea.scrollTop = 0;
    this.markError(0);
    this.renumber();
  }

  // Offset in the text of a line and column; the column may be one past the
  // line's end.
  offsetOf(line, col) {
    const lines = this.text.split('\n');
    const index = Math.min(Math.max(line, 1), lines.length) - 1;
    let offset = 0;
    for (let i = 0; i < index; ++i) offset += lines[i].length + 1;
    return offset + Math.min(Math.max(col, 1) - 1, lines[index].length);
  }

  // Selects `length` characters at line and column, or puts the caret there.
  select(line, col, length = 0) {
    const start = this.offsetOf(line, col);
    const end = Math.min(start + length, this.text.length);
    this.textarea.focus();
    this.textarea.setSelectionRange(start, end);
    const lineHeight = parseFloat(getComputedStyle(this.textarea).lineHeight) || 19;
    const top = (line - 1) * lineHeight;
    const view = this.textarea.clientHeight;
    if (top < this.textarea.scrollTop || top > this.textarea.scrollTop + view - 2 * lineHeight)
      this.textarea.scrollTop = Math.max(0, top - view / 3);
    this.gutter.scrollTop = this.textarea.scrollTop;
    this.textarea.dispatchEvent(new Event('select'));
  }

  // The caret's line and column, for the pane's title.
  caretPlace() {
    const before = this.text.slice(0, this.textarea.selectionStart);
    const lineStart = before.lastIndexOf('\n') + 1;
    return { line: before.split('\n').length, col: before.length - lineStart + 1 };
  }

  markError(line) {
    this.errorLine = line;
    this.renumber(true);
  }

  renumber(force = false) {
    const count = this.text.split('\n').length;
    if (count === this.lineCount && !force) return;
    this.lineCount = count;
    const parts = [];
    for (let i = 1; i <= count; ++i)
      parts.push(i === this.errorLine ? `<span class="error-line">${i}</span>` : String(i));
    // One more line than the text so that the last one scrolls level with it.
    this.gutter.innerHTML = parts.join('\n') + '\n ';
    this.gutter.scrollTop = this.textarea.scrollTop;
  }

  // Tab indents by two blanks instead of leaving the editor.
  onKey(event) {
    if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    const { selectionStart: start, selectionEnd: end } = this.textarea;
    this.textarea.setRangeText('  ', start, end, 'end');
    this.renumber();
  }
}
