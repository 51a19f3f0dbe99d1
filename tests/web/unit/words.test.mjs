// What the page says of the board's state: what has the board, and until when.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { describeItem, endText, messageNowText } = await load('words.js');
const { translator } = await load('i18n.js');
const ru = translator('ru');
const en = translator('en');

const now = new Date(2027, 0, 2, 12, 0, 0);

describe('words of the state', () => {
  test('an end is its time today, with its date on another day and its year in another year', () => {
    const cases = [['2027-01-02T23:59:00', '23:59', '23:59'],
      ['2027-01-09T07:31:00', '9 января, 07:31', '9 January, 07:31'],
      ['2028-01-01T00:05:00', '1 января 2028 г., 00:05', '1 January 2028, 00:05']];
    for (const [ends, russian, english] of cases) {
      assert.equal(endText(ends, now, ru), russian, ends);
      assert.equal(endText(ends, now, en), english, ends);
    }
  });

  test('what has the board is named as what it is, with its zone', () => {
    const zoned = { zones: [{ columns: [0, 89], items: [{ text: 'A' }, { clock: 'HH:MM' }] },
      { columns: [90, 179], items: [{ text: 'B' }] }] };
    const cases = [
      [{ item: 'alert', alertKind: 'message' }, null, 'сообщение на время', 'a timed message'],
      [{ item: 'alert', alertKind: 'alert', alertPriority: 3 }, null, 'оповещение', 'an alert'],
      [{ item: 'alert', alertKind: 'alert', alertZone: 1 }, null, 'оповещение в зоне 1', 'an alert in zone 1'],
      // A board list's entry from an agent that does not say the kind.
      [{ item: 'alert' }, null, 'оповещение', 'an alert'],
      [{ item: 1 }, zoned, 'зона 1, пункт 2 — HH:MM', 'zone 1, item 2 — HH:MM'],
      [{ item: 0 }, { items: [{ text: 'A' }] }, 'пункт 1 — A', 'item 1 — A'],
      [{ item: 'live' }, null, 'живые кадры', 'live frames'],
      [{ item: null }, null, 'ничего', 'nothing'],
    ];
    for (const [state, show, russian, english] of cases) {
      assert.equal(describeItem(state, ru, show), russian, JSON.stringify(state));
      assert.equal(describeItem(state, en, show), english, JSON.stringify(state));
    }
  });

  test('the message on the board says what it is and until when', () => {
    const message = { alert: true, alertKind: 'message', alertPriority: 2, text: 'Привет', ends: '2027-01-09T07:31:00' };
    assert.equal(messageNowText(message, ru, { now }), 'Сообщение на табло до 9 января, 07:31: «Привет»');
    // Sent to stand until removed: no end, though the agent gives it one a week on.
    assert.equal(messageNowText(message, ru, { now, untilRemoved: true }), 'Сообщение на табло, пока не уберёте: «Привет»');
    const alert = { ...message, alertKind: 'alert', alertPriority: 3, ends: '2027-01-02T12:00:10' };
    assert.equal(messageNowText(alert, ru, { now }), 'Оповещение (срочное) на табло до 12:00: «Привет»');
    assert.equal(messageNowText(alert, en, { now }), 'An alert (urgent) on the board until 12:00: “Привет”');
    assert.equal(messageNowText({ ...alert, alertZone: 1, alertPriority: null }, en, { now }), 'An alert in zone 1: “Привет”');
    assert.equal(messageNowText({ alert: false, text: 'A' }, ru, { now }), null);
  });
});
