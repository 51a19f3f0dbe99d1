// The show editor: the show's items over the whole board, or its zones (columns of the board,
// each with items of its own), and its values; the zones drawn as bands over the preview.
// Switching between the two keeps the items: the whole board's go to the first zone, and the
// zones' come back in their order.

import { t } from './i18n.js';
import { clearErrorsIn, element, ItemList, markError } from './editor.js';
import { ValueTable } from './values.js';
import { placeBands } from './board.js';

export function newTextItem() {
  return { text: '', effect: 'static', seconds: 5 };
}

export function newClockItem() {
  return { clock: 'HH:MM:SS', align: 'center', seconds: 10 };
}

// The columns [first, last] of a zone when they are whole numbers on a board `width` columns
// wide, first ≤ last; null otherwise.
function columnsOf(zone, width) {
  const [first, last] = Array.isArray(zone.columns) ? zone.columns : [];
  const fine = Number.isInteger(first) && Number.isInteger(last) && first >= 0 && first <= last &&
    last < width;
  return fine ? [first, last] : null;
}

// Where a new zone goes among `zones` on a board `width` columns wide: the widest run of columns
// no zone takes, or else the right half of the widest zone (which keeps the left). Gives
// {index, columns} with the index that keeps the zones in column order, or null when no zone is
// two columns wide.
export function roomForZone(zones, width) {
  const fits = (zone) => columnsOf(zone, width);
  const taken = new Array(width).fill(false);
  for (const zone of zones) {
    const columns = fits(zone);
    if (columns) taken.fill(true, columns[0], columns[1] + 1);
  }
  let best = null;
  for (let first = 0; first < width;) {
    if (taken[first]) { first++; continue; }
    let last = first;
    while (last + 1 < width && !taken[last + 1]) last++;
    if (!best || last - first > best[1] - best[0]) best = [first, last];
    first = last + 1;
  }
  if (!best) {
    const widest = zones.filter(fits).reduce((wide, zone) => {
      const [first, last] = fits(zone);
      return !wide || last - first > wide.columns[1] - wide.columns[0] ? zone : wide;
    }, null);
    const [first, last] = widest ? fits(widest) : [0, 0];
    if (last === first) return null;
    const middle = first + Math.ceil((last - first + 1) / 2);
    widest.columns = [first, middle - 1];
    best = [middle, last];
  }
  const index = zones.findIndex((zone) => (fits(zone)?.[0] ?? width) > best[0]);
  return { index: index < 0 ? zones.length : index, columns: best };
}

// A show as the editor keeps it: one with "items" or "zones" (an empty one otherwise), each zone
// an object with a list of items; "values" apart. Gives {show, values}; `show` is a copy.
export function editableShow(given) {
  const fine = given && (Array.isArray(given.items) || Array.isArray(given.zones));
  const show = structuredClone(fine ? given : { items: [] });
  if (Array.isArray(show.zones)) {
    show.zones = show.zones.map((zone) => (typeof zone === 'object' && zone ? zone : {}));
    for (const zone of show.zones) if (!Array.isArray(zone.items)) zone.items = [];
  }
  const values = show.values;
  delete show.values;
  return { show, values };
}

// The show to send: `show` with `values` (none: left out).
export function showWithValues(show, values) {
  const whole = structuredClone(show);
  if (values !== undefined) whole.values = values;
  return whole;
}

export class ShowEditor {
  // `nodes`: the whole board's item list (`items`), the zones' list (`zones`), the layout's radio
  // buttons (`layout`), the whole board's add buttons (`itemButtons`), the add-zone button
  // (`addZone`), the values' table body (`values`), the preview's LightBoard (`board`) and the
  // bands over it (`bands`).
  // `changed()` is called after every edit; `pictureThreshold()` gives the threshold for images;
  // `limits` is the agent's answer to GET /api/limits.
  constructor(nodes, { changed, pictureThreshold, limits, editPicture }) {
    this.nodes = nodes;
    this.changed = changed;
    this.limits = limits;
    this.listOptions = { changed: () => this.edited(), pictureThreshold, limits, editPicture };
    this.show = { items: [] };
    this.lists = [];
    this.active = 0;  // the zone that items from elsewhere (the picture panel) go to
    this.values = new ValueTable(nodes.values, { changed });
    for (const radio of nodes.layout.querySelectorAll('input[type="radio"]')) {
      radio.addEventListener('change', () => radio.checked && this.setZoned(radio.value === 'zones'));
    }
    nodes.addZone.addEventListener('click', () => this.addZone());
    // The bands follow the preview's lines as the width or the break changes.
    nodes.board.canvas.addEventListener('layout', () => {
      if (this.bandsShown) placeBands(nodes.bands, nodes.board, this.bandsShown);
    });
  }

  get zoned() {
    return Array.isArray(this.show.zones);
  }

  // True when no zone has an item.
  get empty() {
    return this.lists.every((list) => list.items.length === 0);
  }

  load(given) {
    const { show, values } = editableShow(given);
    this.show = show;
    this.values.load(values);
    this.active = 0;
    this.render();
  }

  toJSON() {
    return showWithValues(this.show, this.values.toJSON());
  }

  // Adds `item` to the whole board, or to the zone last worked in.
  add(item) {
    this.lists[this.zoned ? this.active : 0].add(item);
  }

  setZoned(zoned) {
    if (zoned === this.zoned) return;
    if (zoned) {
      this.show.zones = [{ columns: [0, this.limits.columns - 1], items: this.show.items ?? [] }];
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
    const room = this.zoned && this.show.zones.length < this.limits.zones
      ? roomForZone(this.show.zones, this.limits.columns) : null;
    if (!room) return;
    this.show.zones.splice(room.index, 0, { columns: room.columns, items: [] });
    this.active = room.index;
    this.render();
    this.changed();
  }

  removeZone(index) {
    if (this.show.zones.length <= 1) return;
    const focused = this.nodes.zones.contains(document.activeElement);
    this.show.zones.splice(index, 1);
    this.active = 0;
    this.render();
    this.changed();
    // The focus, on the removed zone's button, goes to the zone now in its place (or the last).
    if (!focused) return;
    const zone = Math.min(index, this.show.zones.length - 1) + 1;
    const next = this.nodes.zones.querySelector(`li.zone[data-zone="${zone}"] .zone-head button.remove`);
    (next?.disabled ? this.nodes.addZone : next)?.focus();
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
    addZone.disabled = !zoned || this.show.zones.length >= this.limits.zones;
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

    const zoneName = t('zone', { n: index + 1 });
    const columnsWords = t('zoneColumns', { max: this.limits.columns - 1 });
    const columns = element('fieldset', { className: 'field field-columns' },
      [element('legend', { textContent: columnsWords })]);
    columns.dataset.field = 'columns';
    const bounds = element('div', { className: 'zone-bounds' });
    const shownWidth = element('span', { className: 'zone-width' });
    const width = this.limits.columns;
    const showWidth = () => {
      const fine = columnsOf(zone, width);
      shownWidth.textContent = fine ? t('zoneWidth', { n: fine[1] - fine[0] + 1 }) : '';
    };
    [['zoneFirst', 0], ['zoneLast', 1]].forEach(([key, end]) => {
      const input = element('input', { type: 'number', min: 0, max: width - 1, step: 1,
        className: end ? 'zone-last' : 'zone-first' });
      input.inputMode = 'numeric';
      input.setAttribute('aria-label', `${zoneName}: ${columnsWords} ${t(key)}`);
      const value = Array.isArray(zone.columns) ? zone.columns[end] : undefined;
      if (value !== undefined) input.value = value;
      input.addEventListener('input', () => {
        if (input.value === '' || Number.isNaN(Number(input.value))) return;
        const both = Array.isArray(zone.columns) ? [...zone.columns] : [0, width - 1];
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
    bounds.append(shownWidth);
    columns.append(bounds, element('span', { className: 'field-error' }));

    const remove = element('button', { type: 'button', className: 'remove', textContent: '✕',
      title: t('removeZone') });
    remove.setAttribute('aria-label', `${zoneName}: ${t('removeZone')}`);
    remove.disabled = this.show.zones.length <= 1;
    remove.addEventListener('click', () => this.removeZone(index));
    li.append(element('div', { className: 'zone-head' }, [
      element('strong', { className: 'zone-number', textContent: t('zone', { n: index + 1 }) }),
      columns, element('span', { className: 'spacer' }), remove,
    ]));

    const list = element('ol', { className: 'items' });
    const items = new ItemList(list, zone.items, { ...this.listOptions, zone: index + 1 });
    this.lists.push(items);
    items.render();
    const addButton = (className, key, make) => {
      const button = element('button', { type: 'button', className, textContent: t(key) });
      button.setAttribute('aria-label', `${zoneName}: ${t(key)}`);
      button.addEventListener('click', () => items.add(make()));
      return button;
    };
    li.append(list, element('div', { className: 'row' }, [
      addButton('add-text', 'addText', newTextItem), addButton('add-clock', 'addClock', newClockItem),
    ]), element('p', { className: 'zone-error field-error' }));
    return li;
  }

  // A band over the preview for each zone whose columns make sense, with its number, on each
  // line of the board it reaches; the preview breaks into lines at a zone's edge where it can.
  drawBands() {
    const width = this.limits.columns;
    const bands = this.zoned ? this.show.zones.map((zone, index) => {
      const columns = columnsOf(zone, width);
      return columns && { columns, zone: index + 1, label: String(index + 1), title: t('zone', { n: index + 1 }) };
    }).filter(Boolean) : [];
    this.bandsShown = bands;
    this.nodes.board.setZones(bands.map((band) => band.columns));
    placeBands(this.nodes.bands, this.nodes.board, bands);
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
    const words = error.shown ?? error.message;
    if (error.field === 'columns') markError(columns, words);
    else markError(li.querySelector('.zone-error'), words, li.querySelector('.zone-error'));
    return true;
  }
}
