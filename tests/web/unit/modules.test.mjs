// The page's other pure parts: the store, pictures' bytes, and the show as the editor keeps it.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { createStore } = await load('store.js');
const { fromBase64, toBase64 } = await load('picture.js');
const { editableShow, roomForZone, showWithValues } = await load('show-editor.js');

describe('store', () => {
  test('tells each listener of every set, even of the same value, until it stops', () => {
    const store = createStore({ a: 1 });
    const heard = [];
    const stop = store.subscribe('a', (value) => heard.push(value));
    store.set('a', 2);
    store.set('a', 2);
    store.set('b', 3);
    stop();
    store.set('a', 4);
    assert.deepEqual(heard, [2, 2]);
    assert.equal(store.get('a'), 4);
  });

  test('a view reads values as they are when read', () => {
    const store = createStore({ a: 1 });
    const view = store.view(['a']);
    store.set('a', 5);
    assert.equal(view.a, 5);
    assert.deepEqual(Object.keys(view), ['a']);
  });
});

describe('picture bytes', () => {
  test('base64 both ways, past the chunk of 32768 bytes', () => {
    const bytes = Uint8Array.from({ length: 70000 }, (_, i) => (i * 7) & 0xff);
    assert.deepEqual(fromBase64(toBase64(bytes)), bytes);
    assert.equal(toBase64(Uint8Array.of(0x80, 0x01, 0xff)), 'gAH/');
  });

  test('text that is no base64 gives no columns', () => {
    assert.equal(fromBase64('not base64!').length, 0);
  });
});

describe('the show as the editor keeps it', () => {
  test('values apart and back, fields it has no control for kept', () => {
    const given = { items: [{ text: '{usd}', until: '2027-05-01T00:00' }], values: { usd: { mqtt: 'r' } }, x: 1 };
    const { show, values } = editableShow(given);
    assert.deepEqual(show, { items: [{ text: '{usd}', until: '2027-05-01T00:00' }], x: 1 });
    assert.deepEqual(showWithValues(show, values), given);
    show.items[0].text = 'changed';
    assert.equal(given.items[0].text, '{usd}', 'the editor works on a copy');
  });

  test('a show of neither items nor zones is an empty one; zones get lists', () => {
    assert.deepEqual(editableShow(null).show, { items: [] });
    assert.deepEqual(editableShow({ text: 'x' }).show, { items: [] });
    assert.deepEqual(editableShow({ zones: [null, { columns: [0, 9] }] }).show,
      { zones: [{ items: [] }, { columns: [0, 9], items: [] }] });
    assert.equal('values' in showWithValues({ items: [] }, undefined), false);
  });

  test('a new zone takes the widest free run, or half the widest zone', () => {
    assert.deepEqual(roomForZone([{ columns: [0, 59] }], 180), { index: 1, columns: [60, 179] });
    assert.deepEqual(roomForZone([{ columns: [100, 179] }], 180), { index: 0, columns: [0, 99] });
    const zones = [{ columns: [0, 179] }];
    assert.deepEqual(roomForZone(zones, 180), { index: 1, columns: [90, 179] });
    assert.deepEqual(zones[0].columns, [0, 89]);
    assert.equal(roomForZone([{ columns: [0, 0] }], 1), null);
    assert.deepEqual(roomForZone([{ columns: [0, 39] }], 40), { index: 1, columns: [20, 39] },
      "the board's width is the one given");
  });
});
