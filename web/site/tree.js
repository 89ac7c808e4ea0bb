// The tree view: the compiled tree as the library's ShowTree fills a tree
// view, one row per expression node with its text and kind, collapsible.
// Choosing a row hands its node's script position to onSelect.

const KIND_TITLES = {
  func: 'call of a function',
  var: 'variable',
  element: 'array element',
  const: 'constant',
  other: 'node',
};

export class TreeView {
  constructor(container, onSelect) {
    this.container = container;
    this.onSelect = onSelect;
    this.selected = null;
    this.items = [];  // the rows in the order of the engine's nodes
    this.current = null;
    container.addEventListener('click', (event) => this.onClick(event));
  }

  // nodes: [{level, kind, text, position}] in depth-first order.
  show(tree) {
    this.container.replaceChildren();
    this.container.classList.remove('stale');
    this.selected = null;
    this.current = null;
    this.items = [];
    const root = document.createElement('ul');
    const lists = [root];
    let previous = null;
    for (const node of tree.nodes) {
      if (node.level >= lists.length && previous) {
        const list = document.createElement('ul');
        list.setAttribute('role', 'group');
        previous.append(list);
        previous.querySelector('.toggle').disabled = false;
        lists.push(list);
      }
      lists.length = node.level + 1;
      const item = this.item(node);
      lists[node.level].append(item);
      this.items.push(item);
      previous = item;
    }
    this.container.append(root);
  }

  item(node) {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-expanded', 'true');
    item.dataset.level = node.level;
    item.dataset.kind = node.kind;
    item.dataset.position = node.position;
    const row = document.createElement('span');
    row.className = 'row';
    const toggle = document.createElement('button');
    toggle.type = 'button';
    toggle.className = 'toggle';
    toggle.disabled = true;
    toggle.setAttribute('aria-label', 'Collapse or expand');
    toggle.textContent = '\u25BE';
    const text = document.createElement('button');
    text.type = 'button';
    text.className = 'node';
    text.textContent = node.text;
    text.title = node.position > 0 ? `position ${node.position}` : 'no position in the text';
    const kind = document.createElement('span');
    kind.className = `kind ${node.kind}`;
    kind.textContent = node.kind;
    kind.title = KIND_TITLES[node.kind] ?? node.kind;
    row.append(toggle, text, kind);
    item.append(row);
    return item;
  }

  setExpanded(item, expanded) {
    if (item.querySelector(':scope > ul')) {
      item.setAttribute('aria-expanded', String(expanded));
      item.querySelector(':scope > .row > .toggle').textContent = expanded ? '\u25BE' : '\u25B8';
    }
  }

  expandAll(expanded) {
    for (const item of this.container.querySelectorAll('li')) this.setExpanded(item, expanded);
  }

  onClick(event) {
    const item = event.target.closest('li');
    if (!item) return;
    if (event.target.classList.contains('toggle')) {
      this.setExpanded(item, item.getAttribute('aria-expanded') !== 'true');
    } else if (event.target.closest('.node')) {
      this.selected?.classList.remove('selected');
      this.selected = item.querySelector(':scope > .row > .node');
      this.selected.classList.add('selected');
      this.onSelect(Number(item.dataset.position), item);
    }
  }

  // The row of a debugger's statement, by its index among the nodes; -1
  // for none. Its enclosing rows unfold to show it.
  markCurrent(index) {
    this.current?.classList.remove('current');
    this.current = this.items[index] ?? null;
    if (!this.current) return;
    this.current.classList.add('current');
    for (let item = this.current.parentElement?.closest('li'); item; item = item.parentElement?.closest('li')) {
      this.setExpanded(item, true);
    }
    this.current.querySelector(':scope > .row').scrollIntoView({ block: 'nearest' });
  }

  // A profile's shade on statement rows: [{row, position, heat, title}],
  // heat 0 to 1; a statement the tree has no row for is found by its
  // position. None clears it.
  showHeat(entries) {
    for (const row of this.container.querySelectorAll('.row.hot')) {
      row.classList.remove('hot');
      row.style.removeProperty('--heat');
      row.removeAttribute('title');
    }
    for (const { row, position, heat, title } of entries) {
      const item = this.items[row]
        ?? this.items.find((li) => li.dataset.kind === 'func' && Number(li.dataset.position) === position);
      const shown = item?.querySelector(':scope > .row');
      if (!shown) continue;
      shown.classList.add('hot');
      shown.style.setProperty('--heat', heat.toFixed(3));
      shown.title = title;
    }
  }

  clear(note) {
    this.items = [];
    this.current = null;
    this.container.replaceChildren();
    if (note) {
      const p = document.createElement('p');
      p.className = 'muted';
      p.textContent = note;
      this.container.append(p);
    }
  }

  markStale() { this.container.classList.add('stale'); }
}
