// What the show editor refuses before sending, by the agent's limits.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { showProblems } = await load('checks.js');

// The limits as the agent gives them (GET /api/limits), in part.
const limits = {
  columns: 180, zones: 16, clockFormat: 64,
  seconds: { min: 0.05, max: 86400 }, transitionSeconds: { min: 0.25, max: 10 },
  speed: { min: 1, max: 10 }, repeat: { min: 1, max: 1000000 }, staleSeconds: { min: 1, max: 604800 },
};
const t = (key, values = {}) => `${key}${Object.keys(values).length ? JSON.stringify(values) : ''}`;

const places = (show) => showProblems(show, limits, t)
  .map(({ zone, item, field, message }) => `${zone}/${item}/${field}: ${message}`);

describe('showProblems', () => {
  // [what, the items, the problems found]
  const cases = [
    ['a fine show', [{ text: 'Hi', seconds: 5, speed: 10, 'in-seconds': 0.25 }], []],
    ['an empty text', [{ text: 'Hi' }, { text: '' }], ['0/2/text: emptyItemText']],
    ['a text of spaces', [{ text: '   ', effect: 'scroll' }], ['0/1/text: emptyItemText']],
    ['an item of no source is a text', [{ effect: 'blink' }], ['0/1/text: emptyItemText']],
    ['a picture needs no text', [{ data: 'AAA=' }], []],
    ['an empty clock', [{ clock: '' }], ['0/1/clock: emptyClock']],
    ['a clock too long', [{ clock: 'H'.repeat(65) }], ['0/1/clock: tooLong{"n":64}']],
    ['seconds at both ends', [{ text: 'a', seconds: 0.05 }, { text: 'b', seconds: 86400 }], []],
    ['seconds below', [{ text: 'a', seconds: 0.04 }],
      ['0/1/seconds: outOfRange{"min":0.05,"max":86400}']],
    ['seconds above', [{ text: 'a', seconds: 99999 }],
      ['0/1/seconds: outOfRange{"min":0.05,"max":86400}']],
    ['a transition too long', [{ text: 'a', 'out-seconds': 11 }],
      ['0/1/out-seconds: outOfRange{"min":0.25,"max":10}']],
    ['a speed too high', [{ text: 'a', speed: 11 }], ['0/1/speed: outOfRange{"min":1,"max":10}']],
    ['a speed not whole', [{ text: 'a', speed: 2.5 }], ['0/1/speed: wholeNumber']],
    ['a repeat of 0', [{ text: 'a', repeat: 0 }], ['0/1/repeat: outOfRange{"min":1,"max":1000000}']],
  ];
  for (const [what, items, found] of cases) {
    test(what, () => assert.deepEqual(places({ items }), found));
  }

  test("names the zone of an item and a zone's columns", () => {
    const show = { zones: [{ columns: [0, 89], items: [{ text: 'a' }] },
      { columns: [90, 180], items: [{ text: 'b' }, { text: '' }] }] };
    assert.deepEqual(places(show), ['2/0/columns: badColumns{"max":179}', '2/2/text: emptyItemText']);
  });

  test('more zones than the agent takes', () => {
    const zones = Array.from({ length: 17 }, (_, i) => ({ columns: [i, i], items: [{ text: 'a' }] }));
    assert.deepEqual(places({ zones }), ['0/0/zones: tooManyZones{"n":16}']);
  });

  test("a value's stale seconds, named as the agent names them", () => {
    const show = { items: [{ text: '{usd}' }], values: { usd: { mqtt: 'a', stale: 0 }, eur: { mqtt: 'b', stale: 60 } } };
    assert.deepEqual(places(show),
      ['0/0/values: "values": "usd": "stale": outOfRange{"min":1,"max":604800}']);
  });
});
