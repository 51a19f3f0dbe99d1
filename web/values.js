// The show's values: a table of the names texts use as {NAME}, each read from an MQTT topic
// (a JSON pointer picks a number out of a JSON payload), with its format, how old it may grow and
// what stands in for it; next to each, the value as the agent has it now. Fields the table has no
// control for are kept as they came.

import { t } from './i18n.js';
import { clearErrorsIn, element, markError } from './editor.js';

// The fields of a value, each with its word, its input's type and an example.
const Fields = [
  ['mqtt', 'valueTopic', 'text', 'shop/rates/usd'],
  ['pointer', 'valuePointer', 'text', '/rates/usd'],
  ['format', 'valueFormat', 'text', '%.2f'],
  ['stale', 'valueStale', 'number', '600'],
  ['missing', 'valueMissing', 'text', '—'],
];

function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export class ValueTable {
  // Edits the rows in the table body `body`; `changed()` is called after every edit.
  constructor(body, { changed }) {
    this.body = body;
    this.changed = changed;
    this.rows = [];  // {name, source}: the value's name and its object, in the show's order
    this.kept = false;  // whether the show has "values", even none
    this.current = {};  // the agent's values by name: {text, age}
  }

  load(values) {
    this.kept = values !== undefined;
    this.rows = Object.entries(isObject(values) ? values : {})
      .map(([name, source]) => ({ name, source: isObject(source) ? structuredClone(source) : source }));
    this.render();
  }

  // The show's "values", or undefined for a show that has none and had none.
  toJSON() {
    if (!this.kept && this.rows.length === 0) return undefined;
    const values = {};
    for (const { name, source } of this.rows) {
      if (!(name in values)) values[name] = structuredClone(source);
    }
    return values;
  }

  // A new row named v1, v2, … (the first name free), read from a topic yet to be typed.
  add() {
    const names = new Set(this.rows.map((row) => row.name));
    let n = 1;
    while (names.has(`v${n}`)) n++;
    this.rows.push({ name: `v${n}`, source: { mqtt: '' } });
    this.render();
    this.body.querySelector(`tr[data-index="${this.rows.length - 1}"] input`)?.focus();
    this.changed();
  }

  remove(index) {
    this.rows.splice(index, 1);
    this.render();
    this.changed();
  }

  render() {
    this.body.replaceChildren(...this.rows.map((row, index) => this.renderRow(row, index)));
    this.markTakenNames();
  }

  renderRow(row, index) {
    const tr = element('tr', { className: 'value' });
    tr.dataset.index = index;
    const cell = (field, labelKey, control) => {
      control.setAttribute('aria-label', `${t('valueRow', { n: index + 1 })}: ${t(labelKey)}`);
      const td = element('td', { className: `field field-${field}` },
        [control, element('span', { className: 'field-error' })]);
      td.dataset.field = field;
      td.dataset.label = t(labelKey);
      return td;
    };
    const name = element('input', { type: 'text', value: row.name, placeholder: 'usd' });
    name.spellcheck = false;
    name.addEventListener('input', () => {
      row.name = name.value;
      tr.querySelector('[data-field="name"] .field-error').textContent = '';
      this.markTakenNames();
      this.showCurrentOf(tr, row);
      this.changed();
    });
    tr.append(cell('name', 'valueName', name));
    const source = isObject(row.source) ? row.source : (row.source = {});
    for (const [field, labelKey, type, example] of Fields) {
      const input = element('input', { type, placeholder: example });
      if (type === 'number') Object.assign(input, { min: 1, step: 1, inputMode: 'numeric' });
      else input.spellcheck = false;
      if (source[field] !== undefined) input.value = source[field];
      input.addEventListener('input', () => {
        const value = type === 'number' && input.value !== '' ? Number(input.value) : input.value;
        if (value === '' || Number.isNaN(value)) delete source[field];
        else source[field] = value;
        if (field === 'mqtt' && !('mqtt' in source)) source.mqtt = '';
        this.clearField(tr, field);
        this.changed();
      });
      tr.append(cell(field, labelKey, input));
    }
    const now = element('span', { className: 'value-now' });
    tr.append(element('td', { className: 'field field-now' }, [now]));
    tr.lastChild.dataset.label = t('valueNow');
    this.showCurrentOf(tr, row);
    const remove = element('button', { type: 'button', className: 'remove', textContent: '✕',
      title: t('removeValue') });
    remove.setAttribute('aria-label', `${t('valueRow', { n: index + 1 })}: ${t('removeValue')}`);
    remove.addEventListener('click', () => this.remove(index));
    tr.append(element('td', {}, [remove]));
    return tr;
  }

  // The value as the agent has it now (from its state), or a dash for a name it has not.
  showCurrent(values) {
    this.current = isObject(values) ? values : {};
    for (const tr of this.body.rows) this.showCurrentOf(tr, this.rows[Number(tr.dataset.index)]);
  }

  showCurrentOf(tr, row) {
    const now = tr.querySelector('.value-now');
    const value = row && Object.hasOwn(this.current, row.name) ? this.current[row.name] : null;
    if (!isObject(value)) {
      now.replaceChildren('—');
      now.title = t('valueUnknown');
      return;
    }
    const age = typeof value.age === 'number'
      ? t('valueAge', { s: Math.max(0, Math.round(value.age)) }) : t('valueNever');
    now.replaceChildren(element('span', { className: 'value-text', textContent: String(value.text ?? '') }),
      element('span', { className: 'value-age', textContent: age }));
    now.title = '';
  }

  // A name a row above already has is marked: the show keeps only the first.
  markTakenNames() {
    const seen = new Set();
    this.rows.forEach((row, index) => {
      const place = this.body.querySelector(`tr[data-index="${index}"] [data-field="name"]`);
      if (seen.has(row.name)) markError(place, t('valueNameTaken'));
      else if (place.classList.contains('taken')) this.clearField(place.closest('tr'), 'name');
      place.classList.toggle('taken', seen.has(row.name));
      seen.add(row.name);
    });
  }

  clearField(tr, field) {
    const place = tr.querySelector(`[data-field="${field}"]`);
    place.classList.remove('has-error');
    place.querySelector('.field-error').textContent = '';
  }

  clearErrors() {
    clearErrorsIn(this.body);
    this.markTakenNames();
  }

  // Puts a refusal of the field "values" by the value it names and the value's field it names,
  // or by the value's name; false when it is not about one of the table's rows. The agent names
  // them in its message, in the order of the JSON: "values": "usd": "format": … `shown`, when
  // given, is what to write there in place of the message.
  showError({ message, field, shown = message }) {
    if (field !== 'values') return false;
    const rest = (row) => {
      const lead = `"values": ${JSON.stringify(row.name)}: `;
      const at = message.indexOf(lead);
      return at < 0 ? null : message.slice(at + lead.length);
    };
    const index = this.rows.findIndex((row) => rest(row) !== null);
    if (index < 0) return false;
    const named = /^"([\w-]+)": /.exec(rest(this.rows[index]))?.[1];
    const tr = this.body.querySelector(`tr[data-index="${index}"]`);
    const known = Fields.some(([name]) => name === named);
    markError(tr.querySelector(`[data-field="${known ? named : 'name'}"]`), shown);
    return true;
  }
}
