// The output pane. Text is kept in blocks of whole lines, so that appending
// lays out only what is new, however much the pane holds already; the line
// still being written sits in the last block.

// A line longer than this is cut into blocks of its own.
const MAX_TAIL = 64 * 1024;

export class OutputPane {
  constructor(element) {
    this.element = element;
    this.tail = null;
  }

  clear() {
    this.element.replaceChildren();
    this.tail = null;
  }

  // Text as the script wrote it, or a note of the page's own (className).
  append(text, className) {
    const pane = this.element;
    const atBottom = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4;
    if (className) {
      this.tail = null;
      pane.append(this.block(text, className));
    } else {
      const pending = (this.tail?.textContent ?? '') + text;
      let cut = pending.lastIndexOf('\n') + 1;
      if (pending.length - cut > MAX_TAIL) cut = pending.length;
      if (cut > 0) pane.insertBefore(this.block(pending.slice(0, cut)), this.tail);
      const rest = pending.slice(cut);
      if (rest && !this.tail) this.tail = pane.appendChild(this.block(''));
      if (rest) this.tail.textContent = rest;
      else if (this.tail) {
        this.tail.remove();
        this.tail = null;
      }
    }
    if (atBottom) pane.scrollTop = pane.scrollHeight;
  }

  block(text, className) {
    const block = document.createElement('div');
    if (className) block.className = className;
    block.textContent = text;
    return block;
  }
}
