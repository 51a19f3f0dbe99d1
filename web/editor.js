// The item editor: a list of items (the whole board's, or a zone's) to add to, remove from,
// reorder (buttons, or drag and drop by the handle) and edit field by field. Fields the editor has
// no control for (such as "period" or "until") are kept as they came.

import { t } from './i18n.js';
import { LightBoard } from './board.js';
import { fileColumns, fromBase64, toBase64 } from './picture.js';

const Sources = ['text', 'data', 'clock'];
const Effects = [['static', 'effectStatic'], ['scroll', 'effectScroll'],
  ['scroll-in', 'effectScrollIn'], ['blink', 'effectBlink']];
const Aligns = [['left', 'alignLeft'], ['center', 'alignCenter'], ['right', 'alignRight']];
const Days = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];

export function sourceOf(item) {
  return Sources.find((field) => field in item) ?? 'text';
}

export function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

// `place` names the item (and its zone) for the control's accessible name, so that a screen
// reader tells one item's "Seconds" from another's.
function labelled(labelKey, control, field, place) {
  const wrapper = element('label', { className: `field field-${field}` },
    [element('span', { textContent: t(labelKey) }), control]);
  if (control.matches('input, select')) control.setAttribute('aria-label', `${place}: ${t(labelKey)}`);
  wrapper.append(element('span', { className: 'field-error' }));
  wrapper.dataset.field = field;
  return wrapper;
}

// Empties every error note below `root` and unmarks the fields marked.
export function clearErrorsIn(root) {
  for (const node of root.querySelectorAll('.field-error')) node.textContent = '';
  for (const node of root.querySelectorAll('.has-error')) node.classList.remove('has-error');
  for (const node of root.querySelectorAll('[aria-invalid]')) node.removeAttribute('aria-invalid');
}

// Puts `message` in the error note of `place` (a field, or the block whose `slot` is given) and
// marks it.
export function markError(place, message, slot = place.querySelector('.field-error')) {
  slot.textContent = message;
  place.classList.add('has-error');
  place.querySelector('input, select')?.setAttribute('aria-invalid', 'true');
  place.scrollIntoView?.({ block: 'nearest' });
}

export class ItemList {
  // Edits `items` (an array of the show, changed in place) in the list element `list`.
  // `pictureThreshold()` gives the threshold for images chosen inside an item; `changed()` is
  // called after every edit; `limits` (the agent's GET /api/limits) gives the transitions and
  // the ranges of the numbers; `zone` (from 1) the zone the list is of, 0 for the whole board.
  // `editPicture(request)` (if given) takes an item's picture to the picture panel.
  constructor(list, items, { changed, pictureThreshold, limits, editPicture, zone = 0 }) {
    this.list = list;
    this.editPicture = editPicture;
    this.zone = zone;
    this.items = items;
    this.changed = changed;
    this.pictureThreshold = pictureThreshold;
    this.limits = limits;
    // The transitions in the agent's order; "none" goes out only.
    this.inTransitions = limits.transitions.map((name) => [name, `fx-${name}`]);
    this.outTransitions = [['none', 'fx-none'], ...this.inTransitions];
    this.dragFrom = null;
  }

  // "item 2", or "item 2 of zone 1".
  itemLabel(index) {
    const item = t('itemNumber', { n: index + 1 });
    return this.zone ? `${item}, ${t('zone', { n: this.zone }).toLowerCase()}` : item;
  }

  add(item) {
    this.items.push(item);
    this.render();
    this.changed();
  }

  // The focus, on the removed item's button, goes to the item now in its place (or the last),
  // or to the list's "+ Text" when none is left.
  remove(index) {
    const focused = this.list.contains(document.activeElement);
    this.items.splice(index, 1);
    this.render();
    this.changed();
    if (!focused) return;
    const next = this.list.querySelector(`li[data-index="${Math.min(index, this.items.length - 1)}"] button.remove`);
    (next ?? this.list.parentElement.querySelector('button.add-text, #add-text'))?.focus();
  }

  // The focus, on a moving item's button, moves with the item.
  move(from, to) {
    if (to < 0 || to >= this.items.length || from === to) return;
    const button = this.list.contains(document.activeElement) ? document.activeElement.className : null;
    const [item] = this.items.splice(from, 1);
    this.items.splice(to, 0, item);
    this.render();
    this.changed();
    if (!button) return;
    const li = this.list.querySelector(`li[data-index="${to}"]`);
    const same = li.querySelector(`button.${button.split(' ')[0]}:not(:disabled)`);
    (same ?? li.querySelector('button:not(:disabled)'))?.focus();
  }

  // The item's name for screen readers: "Item 2", or "Zone 1, item 2" in a zone.
  placeOf(index) {
    return this.zone ? t('itemOfZone', { zone: this.zone, n: index + 1 }) : t('item', { n: index + 1 });
  }

  render() {
    this.list.replaceChildren(...this.items.map((item, index) => this.renderItem(item, index)));
  }

  update(index, field, value) {
    const item = this.items[index];
    if (value === undefined || value === '' || (Array.isArray(value) && value.length === 0)) {
      delete item[field];
    } else {
      item[field] = value;
    }
    this.clearError(index, field);
    this.changed();
  }

  renderItem(item, index) {
    const li = element('li', { className: 'item' });
    li.dataset.index = index;
    const handle = element('span', { className: 'handle', textContent: '⠿', title: t('drag') });
    handle.setAttribute('aria-hidden', 'true');
    handle.addEventListener('pointerdown', () => { li.draggable = true; });
    li.addEventListener('dragstart', (event) => {
      this.dragFrom = index;
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', String(index));
      li.classList.add('dragging');
    });
    li.addEventListener('dragend', () => {
      li.draggable = false;
      li.classList.remove('dragging');
    });
    li.addEventListener('dragover', (event) => {
      if (this.dragFrom === null) return;
      event.preventDefault();
      li.classList.add('drop-target');
    });
    li.addEventListener('dragleave', () => li.classList.remove('drop-target'));
    li.addEventListener('drop', (event) => {
      event.preventDefault();
      const from = this.dragFrom ?? Number(event.dataTransfer.getData('text/plain'));
      this.dragFrom = null;
      this.move(from, index);
    });

    const place = this.placeOf(index);
    const button = (className, key, text, action) => {
      const node = element('button', { type: 'button', className, textContent: text, title: t(key) });
      node.setAttribute('aria-label', `${place}: ${t(key)}`);
      node.addEventListener('click', action);
      return node;
    };
    const up = button('move-up', 'moveUp', '↑', () => this.move(index, index - 1));
    const down = button('move-down', 'moveDown', '↓', () => this.move(index, index + 1));
    up.disabled = index === 0;
    down.disabled = index === this.items.length - 1;

    const kind = element('select', { className: 'kind' });
    for (const [value, key] of [['text', 'kindText'], ['data', 'kindPicture'], ['clock', 'kindClock']]) {
      kind.append(element('option', { value, textContent: t(key) }));
    }
    kind.value = sourceOf(item);
    kind.setAttribute('aria-label', `${place}: ${t('kind')}`);
    kind.addEventListener('change', () => {
      for (const field of Sources) delete item[field];
      item[kind.value] = kind.value === 'clock' ? 'HH:MM:SS' : '';
      this.render();
      this.changed();
    });

    li.append(element('div', { className: 'item-head' }, [
      handle, element('strong', { textContent: t('item', { n: index + 1 }) }), kind,
      element('span', { className: 'spacer' }), up, down,
      button('remove', 'remove', '✕', () => this.remove(index)),
    ]));
    const fields = element('div', { className: 'fields' });
    fields.append(this.sourceField(item, index));
    const effect = this.choice(index, 'effect', Effects, item.effect ?? 'static');
    fields.append(effect);
    fields.append(this.choice(index, 'align', Aligns, item.align ?? 'left'));
    const { speed, seconds, repeat, transitionSeconds } = this.limits;
    fields.append(this.number(index, 'speed', { ...speed, step: 1, placeholder: '1' }));
    fields.append(this.number(index, 'seconds', { ...seconds, step: 'any', placeholder: '5' }));
    fields.append(this.number(index, 'repeat', { ...repeat, step: 1, placeholder: '1' }));
    const transitions = {
      in: this.choice(index, 'in', this.inTransitions, item.in ?? 'print'),
      'in-seconds': this.number(index, 'in-seconds', { ...transitionSeconds, step: 'any', placeholder: '1' }),
      out: this.choice(index, 'out', this.outTransitions, item.out ?? 'none'),
      'out-seconds': this.number(index, 'out-seconds', { ...transitionSeconds, step: 'any', placeholder: '1' }),
    };
    fields.append(...Object.values(transitions));
    this.fitTransitions(item, transitions);
    effect.querySelector('select').addEventListener('change', () => {
      if (this.fitTransitions(item, transitions)) this.changed();
    });
    fields.append(this.check(index, 'invert'));
    fields.append(this.time(index, 'from'));
    fields.append(this.time(index, 'to'));
    fields.append(this.days(index));
    li.append(fields);
    li.append(element('p', { className: 'item-error field-error' }));
    return li;
  }

  // A running line comes and goes by its nature, and a scroll-in item comes in by scrolling:
  // their transition fields are hidden and dropped. True when a field was dropped.
  fitTransitions(item, transitions) {
    const effect = item.effect ?? 'static';
    let dropped = false;
    for (const [field, node] of Object.entries(transitions)) {
      const off = effect === 'scroll' || (effect === 'scroll-in' && field.startsWith('in'));
      node.hidden = off;
      if (off && field in item) {
        delete item[field];
        dropped = true;
      }
    }
    return dropped;
  }

  sourceField(item, index) {
    const field = sourceOf(item);
    if (field === 'data') {
      const box = element('div', { className: 'picture-field' });
      const canvas = element('canvas', { className: 'board mini' });
      const bytes = fromBase64(item.data ?? '');
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', `${this.placeOf(index)}: ${t('pictureAlt', { n: bytes.length })}`);
      box.append(canvas, element('span', { textContent: t('pictureColumns', { n: bytes.length }) }));
      requestAnimationFrame(() => new LightBoard(canvas, Math.max(1, bytes.length)).show(bytes));
      const input = element('input', { type: 'file', accept: '.tvk,image/png,image/gif,image/jpeg' });
      input.setAttribute('aria-label', `${this.placeOf(index)}: ${t('replacePicture')}`);
      input.addEventListener('change', async () => {
        const file = input.files[0];
        if (!file) return;
        // A file that cannot be read is not taken: the item keeps its picture, and says so.
        let columns = null;
        try {
          columns = await fileColumns(file, this.pictureThreshold(), this.limits.pictureColumns);
        } catch {
          columns = null;
        }
        if (!columns?.length) {
          input.value = '';
          const why = t(columns ? 'pictureEmptyFile' : 'pictureUnreadable');
          markError(box.closest('[data-field]'), t('replaceNotTaken', { name: file.name, why }));
          return;
        }
        item.data = toBase64(columns);
        this.render();
        this.changed();
      });
      box.append(element('span', { className: 'file-button' },
        [element('span', { textContent: t('replacePicture') }), input]));
      if (this.editPicture) {
        // The picture panel draws it; what it puts back becomes the item's picture.
        const draw = element('button', { type: 'button', className: 'draw-picture', textContent: t('pictureEdit') });
        draw.setAttribute('aria-label', `${this.placeOf(index)}: ${t('pictureEdit')}`);
        draw.addEventListener('click', () => this.editPicture({
          data: item.data ?? '',
          label: this.itemLabel(index),
          put: (data) => {
            if (!this.items.includes(item)) return false;
            item.data = data;
            this.render();
            this.changed();
            return true;
          },
        }));
        box.append(draw);
      }
      return labelled('picture', box, 'data', this.placeOf(index));
    }
    const input = element('input', { type: 'text', value: item[field] ?? '' });
    input.addEventListener('input', () => {
      item[field] = input.value;
      this.clearError(index, field);
      this.changed();
    });
    return labelled(field === 'clock' ? 'clockFormat' : 'text', input, field, this.placeOf(index));
  }

  // Each choice by its name in the page's language, with its JSON name as the tooltip.
  choice(index, field, options, value) {
    const select = element('select');
    for (const [option, key] of options) {
      select.append(element('option', { value: option, textContent: t(key), title: option }));
    }
    select.value = value;
    select.title = select.value;
    select.addEventListener('change', () => {
      select.title = select.value;
      this.update(index, field, select.value);
    });
    return labelled(field, select, field, this.placeOf(index));
  }

  // A field that is true or left out.
  check(index, field) {
    const input = element('input', { type: 'checkbox', checked: this.items[index][field] === true });
    input.addEventListener('change', () => this.update(index, field, input.checked || undefined));
    return labelled(field, input, field, this.placeOf(index));
  }

  number(index, field, attributes) {
    const input = element('input', { type: 'number', ...attributes });
    input.inputMode = 'decimal';
    if (this.items[index][field] !== undefined) input.value = this.items[index][field];
    input.addEventListener('input', () => {
      const value = input.value === '' ? undefined : Number(input.value);
      this.update(index, field, Number.isNaN(value) ? undefined : value);
    });
    return labelled(field, input, field, this.placeOf(index));
  }

  time(index, field) {
    const input = element('input', { type: 'time', value: this.items[index][field] ?? '' });
    input.addEventListener('input', () => this.update(index, field, input.value));
    return labelled(field, input, field, this.placeOf(index));
  }

  days(index) {
    const chosen = new Set(this.items[index].days ?? []);
    const box = element('div', { className: 'days' });
    for (const day of Days) {
      const check = element('input', { type: 'checkbox', value: day, checked: chosen.has(day) });
      check.setAttribute('aria-label', `${this.placeOf(index)}: ${t('days')}: ${t(day)}`);
      check.addEventListener('change', () => {
        const days = [...box.querySelectorAll('input:checked')].map((node) => node.value);
        this.update(index, 'days', days);
      });
      box.append(element('label', { className: 'day' }, [check, element('span', { textContent: t(day) })]));
    }
    const wrapper = element('fieldset', { className: 'field field-days' },
      [element('legend', { textContent: t('days') }), box,
        element('span', { className: 'field-error' })]);
    wrapper.dataset.field = 'days';
    return wrapper;
  }

  clearError(index, field) {
    const place = this.list.querySelector(`li[data-index="${index}"] [data-field="${field}"]`);
    if (!place) return;
    place.classList.remove('has-error');
    place.querySelector('.field-error').textContent = '';
  }

  // Puts the agent's refusal (an api.Refused) next to the field it names in the item it names,
  // or under the item when the editor has no control for that field; false when it names no item
  // of the list (the caller shows it by the save button). `shown`, when given, is what to write
  // there in place of `message`.
  showError({ message, item, field, shown: words = message }) {
    const li = item > 0 ? this.list.querySelector(`li[data-index="${item - 1}"]`) : null;
    if (!li) return false;
    const shown = Sources.includes(field) ? sourceOf(this.items[item - 1]) : field;
    const place = (shown && li.querySelector(`[data-field="${CSS.escape(shown)}"]`)) || li;
    markError(place, words, place === li ? li.querySelector('.item-error') : undefined);
    return true;
  }
}
