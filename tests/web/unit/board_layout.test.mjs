// Where the board's lights go: how many lines, where a phone's board breaks into two, the
// zones' bands on each line, and lights in whole device pixels.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { bandPieces, breaksFor, lightSize, linesFor, linesOf } = await load('board-layout.js');

// A 180-column frame with lit runs at the given [first, last] columns, dark elsewhere.
function frame(...runs) {
  const bytes = new Uint8Array(180);
  for (const [first, last] of runs) bytes.fill(0x7e, first, last + 1);
  return bytes;
}

describe('lines', () => {
  // [CSS pixels across, lines]
  for (const [width, lines] of [[1230, 1], [540, 1], [539, 2], [358, 2], [200, 3]]) {
    test(`${width} CSS pixels: ${lines}`, () => assert.equal(linesFor(180, width, 180), lines));
  }

  test('a picture\'s strip is never broken', () => assert.equal(linesFor(40, 20, 180), 1));

  test('the longer of two lines keeps its lights 3 CSS pixels wide', () => {
    for (const width of [300, 330, 358, 390, 539]) {
      if (linesFor(180, width, 180) !== 2) continue;
      const [[, first], [second, last]] = linesOf(180, breaksFor(frame([0, 179]), 2));
      assert.ok(width / Math.max(first + 1, last - second + 1) >= 3, `${width}`);
    }
  });
});

describe('the break into two lines', () => {
  // [what, the frame, the zones' first columns, where the second line starts]
  const cases = [
    ['after the word nearest the middle', frame([0, 40], [46, 80], [86, 140]), [], 86],
    ['a word gap just before the middle', frame([0, 70], [76, 170]), [], 76],
    ['at the middle, inside a word reaching over the whole reach', frame([0, 30], [36, 150]), [], 90],
    ['in the dark after a short text', frame([0, 40]), [], 90],
    ['after a word, not in a narrow letter nearer the middle', frame([0, 85], [90, 95], [102, 179]), [], 102],
    ['between letters when no word gap is near', frame([0, 88], [90, 179]), [], 90],
    ['at the middle of a frame lit across', frame([0, 179]), [], 90],
    ['at the middle of a dark frame', frame(), [], 90],
    ['at a zone\'s edge near the middle, whatever the text', frame([0, 179]), [40, 100], 100],
    ['not at a zone\'s edge far from the middle', frame([0, 70], [76, 170]), [40], 76],
  ];
  for (const [what, bytes, edges, start] of cases) {
    test(what, () => assert.deepEqual(breaksFor(bytes, 2, edges), [start]));
  }

  test('one line has no break, three are equal', () => {
    assert.deepEqual(breaksFor(frame(), 1), []);
    assert.deepEqual(breaksFor(frame(), 3), [60, 120]);
    assert.deepEqual(linesOf(180, [60, 120]), [[0, 59], [60, 119], [120, 179]]);
  });

  test('text in the first line ends before the break, the next word starts the second', () => {
    const bytes = frame([0, 40], [46, 80], [86, 140]);
    const [[, last], [first]] = linesOf(180, breaksFor(bytes, 2));
    assert.equal(bytes[last], 0, 'the first line ends in the dark');
    assert.notEqual(bytes[first], 0, 'the second begins with the word');
  });
});

describe('bands on the lines', () => {
  const lines = [[0, 89], [90, 179]];
  // [what, the bands' columns, the pieces as [band, line, first, last]]
  const cases = [
    ['a band in one line stays whole', [[0, 39]], [[0, 0, 0, 39]]],
    ['a band over the break is cut in two, one piece on each line', [[40, 179]],
      [[0, 0, 40, 89], [0, 1, 90, 179]]],
    ['the second half is on the second line, not over the first', [[90, 134]], [[0, 1, 90, 134]]],
    ['bands in their order', [[0, 95], [96, 179]],
      [[0, 0, 0, 89], [0, 1, 90, 95], [1, 1, 96, 179]]],
  ];
  for (const [what, bands, pieces] of cases) {
    test(what, () => assert.deepEqual(bandPieces(bands, lines).map(
      ({ band, line, first, last }) => [band, line, first, last]), pieces));
  }
});

describe('lights in whole device pixels', () => {
  // [CSS pixels across, device pixel ratio, lights across, pitch, light, round]
  const cases = [
    [596, 1, 180, 3, 2, false],
    [1230, 1, 180, 6, 5, true],
    [596, 2, 180, 6, 5, true],
    [358, 2, 95, 7, 6, true],
    [358, 3, 95, 11, 9, true],
    [180, 1, 180, 1, 1, false],
  ];
  for (const [width, ratio, across, pitch, light, round] of cases) {
    test(`${across} lights on ${width} CSS pixels at ${ratio}×`, () => {
      const size = lightSize(width, ratio, across);
      assert.deepEqual(size, { pitch, light, gap: pitch - light, round });
      assert.ok(pitch * across <= width * ratio, 'within the width');
    });
  }
});
