// The show editor's draft: when it is resumed, kept, dropped, and how a message joins it.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load, MemoryStorage } from './web.mjs';

const { addMessage, canonicalJson, DraftStore, draftKey, resume, sameShow } = await load('draft.js');

const saved = { items: [{ text: 'Open', seconds: 5 }] };
const edited = { items: [{ text: 'Open', seconds: 5 }, { text: 'Sale' }] };
const elsewhere = { items: [{ text: 'Closed' }] };

describe('resume', () => {
  // [what, the draft kept, the state, the show edited]
  const cases = [
    ['no draft', null, 'clean', saved],
    ['a draft that is the saved show', { show: saved, base: elsewhere }, 'clean', saved],
    ['a draft made from the saved show', { show: edited, base: saved }, 'unsaved', edited],
    ['a draft from a show saved over since', { show: edited, base: elsewhere }, 'conflict', edited],
    ['a draft whose base is unknown', { show: edited, base: null }, 'conflict', edited],
  ];
  for (const [what, kept, state, show] of cases) {
    test(what, () => {
      const next = resume(saved, kept);
      assert.equal(next.state, state);
      assert.deepEqual(next.show, show);
      assert.deepEqual(next.base, saved, 'the saved show is always the base from now on');
    });
  }

  test('the order of fields makes no difference', () => {
    const reordered = { items: [{ seconds: 5, text: 'Open' }] };
    assert.equal(resume(saved, { show: reordered, base: elsewhere }).state, 'clean');
    assert.ok(sameShow({ a: 1, b: { c: [1, 2] } }, { b: { c: [1, 2] }, a: 1 }));
    assert.ok(!sameShow({ items: [1, 2] }, { items: [2, 1] }), 'the order of items counts');
    assert.equal(canonicalJson({ b: 1, a: undefined }), '{"b":1}');
  });
});

describe('DraftStore', () => {
  test("keeps one board's draft apart from another's", () => {
    const storage = new MemoryStorage();
    const hall = new DraftStore(storage, draftKey('127.0.0.1:8080', 'hall'));
    const door = new DraftStore(storage, draftKey('127.0.0.1:8080', 'door'));
    assert.equal(hall.read(), null);
    assert.ok(hall.write(edited, saved));
    assert.deepEqual(hall.read(), { show: edited, base: saved });
    assert.equal(door.read(), null);
    hall.drop();
    assert.equal(hall.read(), null);
  });

  test('an unreadable or strange draft is none', () => {
    const storage = new MemoryStorage();
    const drafts = new DraftStore(storage, 'k');
    for (const kept of ['{not json', '"a string"', '{"show": 5}', 'null', '{"base": {}}']) {
      storage.items.set('k', kept);
      assert.equal(drafts.read(), null, kept);
    }
  });

  test('a full storage is said, not thrown', () => {
    const storage = new MemoryStorage();
    storage.full = true;
    assert.equal(new DraftStore(storage, 'k').write(edited, saved), false);
  });
});

describe('addMessage', () => {
  test("goes to the end of the whole board's list, braces doubled", () => {
    const show = structuredClone(edited);
    addMessage(show, 'Price {usd}');
    assert.deepEqual(show.items.at(-1), { text: 'Price {{usd}}' });
    assert.equal(show.items.length, 3, "the draft's own items stay");
  });

  test('goes to the first zone of a show in zones', () => {
    const show = { zones: [{ columns: [0, 89], items: [] }, { columns: [90, 179], items: [{ clock: 'HH:MM' }] }] };
    addMessage(show, 'Hi');
    assert.deepEqual(show.zones[0].items, [{ text: 'Hi' }]);
    assert.equal(show.zones[1].items.length, 1);
  });

  test('makes a list for a show with none', () => {
    assert.deepEqual(addMessage({}, 'Hi'), { items: [{ text: 'Hi' }] });
  });
});
