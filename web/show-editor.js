// The show editor: the show's items over the whole board, or its zones (columns of the board,
// each with items of its own), and its values; the zones drawn as bands over the preview.
// Switching between the two keeps the items: the whole board's go to the first zone, and the
// zones' come back in their order.

import { t } from './i18n.js';
import { Columns } from './board.js';
import { clearErrorsIn, element, ItemList, markError } from './editor.js';
import { ValueTable } from './values.js';

export const MaxZones = 16;

export function newTextItem() {
  return { text: '', effect: 'static', seconds: 5 };
}

export function newClockItem() {
  return { clock: 'HH:MM:SS', align: 'center', seconds: 10 };
}

// The columns [first, last] of a zone when they are whole numbers on the board, first ≤ last;
// null otherwise.
function columnsOf(zone) {
  const [first, last] = Array.isArray(zone.columns) ? zone.columns : [];
  const fine = Number.isInteger(first) && Number.isInteger(last) && first >= 0 && first <= last &&
    last < Columns;
  return fine ? [first, last] : null;
}

// Where a new zone goes among `zones`: the widest run of columns no zone takes, or else the right
// half of the widest zone (which keeps the left). Gives {index, columns} with the index that keeps
// the zones in column order, or null when no zone is two columns wide.
export function roomForZone(zones) {
  const taken = new Array(Columns).fill(false);
  for (const zone of zones) {
    const columns = columnsOf(zone);
    if (columns) taken.fill(true, columns[0], columns[1] + 1);
  }
  let best = null;
  for (let first = 0; first < Columns;) {
    if (taken[first]) { first++; continue; }
    let last = first;
    while (last + 1 < Columns && !taken[last + 1]) last++;
    if (!best || last - first > best[1] - best[0]) best = [first, last];
    first = last + 1;
  }
  if (!best) {
    const widest = zones.filter(columnsOf).reduce((wide, zone) => {
      const [first, last] = columnsOf(zone);
      return !wide || last - first > wide.columns[1] - wide.columns[0] ? zone : wide;
    }, null);
    const [first, last] = widest ? columnsOf(widest) : [0, 0];
    if (last === first) return null;
    const middle = first + Math.ceil((last - first + 1) / 2);
    widest.columns = [first, middle - 1];
    best = [middle, last];
  }
  const index = zones.findIndex((zone) => (columnsOf(zone)?.[0] ?? Columns) > best[0]);
  return { index: index < 0 ? zones.length : index, columns: best };
}

export class ShowEditor {
  // `nodes`: the whole board's item list (`items`), the zones' list (`zones`), the layout's radio
  // buttons (`layout`), the whole board's add buttons (`itemButtons`), the add-zone button
  // (`addZone`), the values' table body (`values`) and the bands over the preview (`bands`).
  // `changed()` is called after every edit; `pictureThreshold()` gives the threshold for images.
  constructor(nodes, { changed, pictureThreshold }) {
    this.nodes = nodes;
    this.changed = changed;
    this.listOptions = { changed: () => this.edited(), pictureThreshold };
    this.show = { items: [] };
    this.lists = [];
    this.active = 0;  // the zone that items from elsewhere (the picture panel) go to
    this.values = new ValueTable(nodes.values, { changed });
    for (const radio of nodes.layout.querySelectorAll('input[type="radio"]')) {
      radio.addEventListener('change', () => radio.checked && this.setZoned(radio.value === 'zones'));
    }
    nodes.addZone.addEventListener('click', () => this.addZone());
  }

  get zoned() {
    return Array.isArray(this.show.zones);
  }

  // True when no zone has an item.
  get empty() {
    return this.lists.every((list) => list.items.length === 0);
  }

  load(show) {
    const fine = show && (Array.isArray(show.items) || Array.isArray(show.zones));
    this.show = structuredClone(fine ? show : { items: [] });
    if (this.zoned) {
      this.show.zones = this.show.zones.map((zone) => (typeof zone === 'object' && zone ? zone : {}));
      for (const zone of this.show.zones) if (!Array.isArray(zone.items)) zone.items = [];
    }
    this.values.load(this.show.values);
    delete this.show.values;
    this.active = 0;
    this.render();
  }

  toJSON() {
    const show = structuredClone(this.show);
    const values = this.values.toJSON();
    if (values !== undefined) show.values = values;
    return show;
  }

  // Adds `item` to the whole board, or to the zone last worked in.
  add(item) {
    this.lists[this.zoned ? this.active : 0].add(item);
  }

  setZoned(zoned) {
    if (zoned === this.zoned) return;
    if (zoned) {
      this.show.zones = [{ columns: [0, Columns - 1], items: this.show.items ?? [] }];
      delete this.show.items;
    } else {
      this.show.items = this.show.zones.flatMap((zone) => zone.items);
      delete this.show.zones;
    }
    this.active = 0;
    this.render();
    this.changed();
  }

  addZone() {
    const room = this.zoned && this.show.zones.length < MaxZones ? roomForZone(this.show.zones) : null;
    if (!room) return;
    this.show.zones.splice(room.index, 0, { columns: room.columns, items: [] });
    this.active = room.index;
    this.render();
    this.changed();
  }

  removeZone(index) {
    if (this.show.zones.length <= 1) return;
    this.show.zones.splice(index, 1);
    this.active = 0;
    this.render();
    this.changed();
  }

  edited() {
    this.drawBands();
    this.changed();
  }

  render() {
    const { items, zones, layout, itemButtons, addZone } = this.nodes;
    const zoned = this.zoned;
    for (const radio of layout.querySelectorAll('input[type="radio"]')) {
      radio.checked = (radio.value === 'zones') === zoned;
    }
    items.hidden = zoned;
    itemButtons.hidden = zoned;
    zones.hidden = !zoned;
    addZone.parentElement.hidden = !zoned;
    addZone.disabled = !zoned || this.show.zones.length >= MaxZones;
    if (zoned) {
      this.lists = [];
      items.replaceChildren();
      zones.replaceChildren(...this.show.zones.map((zone, index) => this.renderZone(zone, index)));
    } else {
      zones.replaceChildren();
      this.lists = [new ItemList(items, this.show.items, this.listOptions)];
      this.lists[0].render();
    }
    this.drawBands();
  }

  renderZone(zone, index) {
    const li = element('li', { className: `zone${index === this.active ? ' active' : ''}` });
    li.dataset.zone = index + 1;
    const choose = () => {
      this.active = index;
      for (const node of this.nodes.zones.children) node.classList.toggle('active', node === li);
    };
    li.addEventListener('focusin', choose);
    li.addEventListener('pointerdown', choose);

    const columns = element('fieldset', { className: 'field field-columns' },
      [element('legend', { textContent: t('zoneColumns') })]);
    columns.dataset.field = 'columns';
    const bounds = element('div', { className: 'zone-bounds' });
    const width = element('output', { className: 'zone-width' });
    const showWidth = () => {
      const fine = columnsOf(zone);
      width.textContent = fine ? t('zoneWidth', { n: fine[1] - fine[0] + 1 }) : '';
    };
    [['zoneFirst', 0], ['zoneLast', 1]].forEach(([key, end]) => {
      const input = element('input', { type: 'number', min: 0, max: Columns - 1, step: 1,
        className: end ? 'zone-last' : 'zone-first' });
      input.inputMode = 'numeric';
      const value = Array.isArray(zone.columns) ? zone.columns[end] : undefined;
      if (value !== undefined) input.value = value;
      input.addEventListener('input', () => {
        if (input.value === '' || Number.isNaN(Number(input.value))) return;
        const both = Array.isArray(zone.columns) ? [...zone.columns] : [0, Columns - 1];
        both[end] = Number(input.value);
        zone.columns = both;
        columns.classList.remove('has-error');
        columns.querySelector('.field-error').textContent = '';
        showWidth();
        this.edited();
      });
      bounds.append(element('label', { className: 'zone-bound' },
        [element('span', { textContent: t(key) }), input]));
    });
    showWidth();
    bounds.append(width);
    columns.append(bounds, element('span', { className: 'field-error', role: 'alert' }));

    const remove = element('button', { type: 'button', className: 'remove', textContent: '✕',
      title: t('removeZone') });
    remove.setAttribute('aria-label', t('removeZone'));
    remove.disabled = this.show.zones.length <= 1;
    remove.addEventListener('click', () => this.removeZone(index));
    li.append(element('div', { className: 'zone-head' }, [
      element('strong', { className: 'zone-number', textContent: t('zone', { n: index + 1 }) }),
      columns, element('span', { className: 'spacer' }), remove,
    ]));

    const list = element('ol', { className: 'items' });
    const items = new ItemList(list, zone.items, this.listOptions);
    this.lists.push(items);
    items.render();
    const addButton = (className, key, make) => {
      const button = element('button', { type: 'button', className, textContent: t(key) });
      button.addEventListener('click', () => items.add(make()));
      return button;
    };
    li.append(list, element('div', { className: 'row' }, [
      addButton('add-text', 'addText', newTextItem), addButton('add-clock', 'addClock', newClockItem),
    ]), element('p', { className: 'zone-error field-error', role: 'alert' }));
    return li;
  }

  // A band over the preview for each zone whose columns make sense, with its number.
  drawBands() {
    const bands = this.zoned ? this.show.zones.map((zone, index) => {
      const columns = columnsOf(zone);
      if (!columns) return null;
      const band = element('div', { className: 'zone-band' },
        [element('span', { textContent: String(index + 1) })]);
      band.dataset.zone = index + 1;
      band.dataset.columns = columns.join('-');
      band.style.left = `${(100 * columns[0]) / Columns}%`;
      band.style.width = `${(100 * (columns[1] - columns[0] + 1)) / Columns}%`;
      band.title = t('zone', { n: index + 1 });
      return band;
    }).filter(Boolean) : [];
    this.nodes.bands.replaceChildren(...bands);
  }

  clearErrors() {
    for (const node of [this.nodes.items, this.nodes.zones]) clearErrorsIn(node);
    this.values.clearErrors();
  }

  // Puts the agent's refusal (an api.Refused) by the field it names: in the zone and item it
  // names, by a zone's columns, or by a value; false when it names no place the editor has (the
  // caller shows it by the save button).
  showError(error) {
    if (this.values.showError(error)) return true;
    if (!this.zoned) return this.lists[0].showError(error);
    const li = this.nodes.zones.querySelector(`li.zone[data-zone="${error.zone}"]`);
    if (!li) return false;
    if (error.item > 0) return this.lists[error.zone - 1].showError(error);
    const columns = li.querySelector('[data-field="columns"]');
    if (error.field === 'columns') markError(columns, error.message);
    else markError(li.querySelector('.zone-error'), error.message, li.querySelector('.zone-error'));
    return true;
  }
}
