// The agent's refusals as the page words them, in Russian and in English, from their code and
// numbers; the agent's sentence where the page has no words for the code.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { RefusalCodes, refusalText } = await load('refusals.js');
const { translator } = await load('i18n.js');
const words = { ru: translator('ru'), en: translator('en') };

const sentence = 'alert: item 1: "seconds": must be a number of seconds from 0.05 to 86400 (found 99999)';

// [what, refusal, Russian, English]
const cases = [
  ['a number out of range, in its item and zone',
    { error: sentence, code: 'range', field: 'seconds', min: 0.05, max: 86400, found: 99999, item: 1, zone: 2 },
    'зона 2, пункт 1: «Секунд»: число от 0.05 до 86400, а не 99999',
    'zone 2, item 1: "Seconds": a number from 0.05 to 86400, not 99999'],
  ['a value of the wrong type',
    { error: 'x', code: 'type', field: 'speed', expected: 'whole number', item: 3 },
    'пункт 3: «Скорость»: нужно целое число',
    'item 3: "Speed": must be a whole number'],
  ['a type the page has no word for is named as the agent names it',
    { error: 'x', code: 'type', field: 'text', expected: 'colour' },
    '«Текст»: нужно colour', '"Text": must be colour'],
  ['an unknown name quoted',
    { error: 'x', code: 'unknown', field: 'effect', found: 'spin', item: 2 },
    'пункт 2: «Эффект»: агент не знает «spin»', 'item 2: "Effect": the agent does not know "spin"'],
  ['a field the page has no name for keeps its JSON name',
    { error: 'x', code: 'unknown', field: 'colour', found: 'colour' },
    '"colour": агент не знает «colour»', '"colour": the agent does not know "colour"'],
  ['a missing field', { error: 'x', code: 'missing', field: 'text' },
    '«Текст»: не указано', '"Text": missing'],
  ['an empty text', { error: 'x', code: 'empty', field: 'text', item: 1 },
    'пункт 1: «Текст»: пусто', 'item 1: "Text": empty'],
  ['too long', { error: 'x', code: 'too-long', field: 'clock', max: 64, found: 65, item: 1 },
    'пункт 1: «Формат часов»: не длиннее 64, а здесь 65',
    'item 1: "Clock format": at most 64 long, not 65'],
  ['not JSON, with no field', { error: 'x', code: 'json' }, 'это не JSON', 'this is not JSON'],
  ['a file named', { error: 'x', code: 'file', field: 'picture', item: 1 },
    'пункт 1: "picture": агент не берёт файлы в заказе',
    'item 1: "picture": the agent takes no files in an order'],
  ['busy', { error: 'x', code: 'busy' },
    'табло занято: слишком много сообщений ждут очереди, отправьте позже',
    'the board is busy: too many messages wait their turn, send it later'],
  ['too large', { error: 'x', code: 'size', max: 65536 },
    'слишком много: не больше 65536 байт', 'too much: at most 65536 bytes'],
  ['another refusal gives the sentence, said to be the agent\'s', { error: 'odd', code: 'other' },
    'odd (пояснение агента по-английски)', 'odd'],
  ['a code the page does not know gives the sentence', { error: sentence, code: 'new-code', field: 'seconds' },
    sentence, sentence],
  ['no code gives the sentence', { error: sentence, field: 'seconds', item: 1 }, sentence, sentence],
];

describe('refusals', () => {
  test('are worded from their code in both languages', () => {
    for (const [what, refusal, ru, en] of cases) {
      assert.equal(refusalText(refusal, words.ru), ru, `${what} (ru)`);
      assert.equal(refusalText(refusal, words.en), en, `${what} (en)`);
    }
  });

  test('by a field leave the place out when asked to', () => {
    const [, refusal] = cases[0];
    assert.equal(refusalText(refusal, words.ru, { place: false }), '«Секунд»: число от 0.05 до 86400, а не 99999');
  });

  test('have words for every code the page knows, in both languages', () => {
    for (const code of RefusalCodes) {
      for (const [language, t] of Object.entries(words)) {
        const key = `refusal-${code}`;
        assert.notEqual(t(key), key, `${code} in ${language}`);
      }
    }
  });
});
