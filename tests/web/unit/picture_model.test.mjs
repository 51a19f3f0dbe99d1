// The picture editor's model: each edit's lights, what undo and redo bring back, the text stamp
// set as the agent sets it, and the show's inline form.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from './web.mjs';

const { fontFromAnswer, PictureModel, typeset } = await load('picture-model.js');

// A picture as rows of '#' and '.', top row first: easier to read than column bytes.
function drawn(model) {
  return Array.from({ length: 8 }, (_, y) =>
    Array.from({ length: model.width }, (_, x) => (model.lit(x, y) ? '#' : '.')).join(''));
}

function rowsOf(...lit) {
  return (width) => Array.from({ length: 8 }, (_, y) => lit[y] ?? '.'.repeat(width));
}

describe('edits', () => {
  // [what, the edit on a blank 5-column picture, its rows from the top (the rest dark)]
  const cases = [
    ['a light set', (m) => m.set(2, 1, true), ['.....', '..#..']],
    ['a light off the picture is ignored', (m) => m.set(5, 0, true), []],
    ['a line across', (m) => m.line(0, 0, 4, 0, true), ['#####']],
    ['a line down, either way round', (m) => m.line(1, 2, 1, 0, true), ['.#...', '.#...', '.#...']],
    ['a slanted line, no light twice nor missed', (m) => m.line(0, 0, 4, 2, true),
      ['#....', '.##..', '...##']],
    ['a rectangle outline from any corner', (m) => m.rect(3, 2, 0, 0, true),
      ['####.', '#..#.', '####.']],
    ['a filled rectangle', (m) => m.rect(1, 0, 2, 1, true, true), ['.##..', '.##..']],
    ['inverted', (m) => { m.set(0, 0, true); m.invert(); },
      ['.####', ...Array(7).fill('#####')]],
    ['shifted right and down, what comes in dark', (m) => { m.line(0, 0, 4, 0, true); m.shift(2, 1); },
      ['.....', '..###']],
    ['shifted left and up', (m) => { m.set(2, 1, true); m.shift(-2, -1); }, ['#....']],
  ];
  for (const [what, edit, rows] of cases) {
    test(what, () => {
      const model = PictureModel.blank(5);
      edit(model);
      assert.deepEqual(drawn(model), rowsOf(...rows)(5));
    });
  }

  test('erasing darkens only the lights it passes', () => {
    const model = PictureModel.blank(3);
    model.rect(0, 0, 2, 7, true, true);
    model.line(0, 3, 2, 3, false);
    assert.deepEqual(Array.from(model.columns), [0xef, 0xef, 0xef]);
  });
});

describe('columns', () => {
  const picture = () => new PictureModel(Uint8Array.from([0, 1, 2, 3, 0]), 8);
  // [what, the edit, the columns after it]
  const cases = [
    ['cropped', (m) => m.crop(1, 2), [1, 2]],
    ['cropped beyond the ends keeps what there is', (m) => m.crop(-3, 99), [0, 1, 2, 3, 0]],
    ['cropped backwards keeps one column', (m) => m.crop(3, 1), [3]],
    ['extended both ways', (m) => m.extend(1, 2), [0, 0, 1, 2, 3, 0, 0, 0]],
    ['extended no wider than the agent takes', (m) => m.extend(2, 5), [0, 0, 0, 1, 2, 3, 0, 0]],
    ['made narrower at the right', (m) => m.setWidth(2), [0, 1]],
    ['made wider at the right', (m) => m.setWidth(7), [0, 1, 2, 3, 0, 0, 0]],
    ['never narrower than a column', (m) => m.setWidth(0), [0]],
    ['trimmed of dark ends', (m) => m.trim(), [1, 2, 3]],
  ];
  for (const [what, edit, columns] of cases) {
    test(what, () => {
      const model = picture();
      edit(model);
      assert.deepEqual(Array.from(model.columns), columns);
    });
  }

  test('an all dark picture trims to one column', () => {
    const model = PictureModel.blank(4);
    model.trim();
    assert.equal(model.width, 1);
  });

  test('a picture wider than the agent takes is cut to it', () => {
    assert.equal(new PictureModel(new Uint8Array(10), 4).width, 4);
    assert.equal(PictureModel.blank(10, 4).width, 4);
  });
});

describe('undo and redo', () => {
  test('each edit undone and redone in turn, a new edit forgetting what was undone', () => {
    const model = PictureModel.blank(3);
    model.set(0, 0, true);
    model.line(0, 7, 2, 7, true);
    model.extend(0, 1);
    assert.deepEqual(Array.from(model.columns), [0x81, 0x01, 0x01, 0]);
    assert.ok(model.undo());
    assert.deepEqual(Array.from(model.columns), [0x81, 0x01, 0x01]);
    assert.ok(model.undo());
    assert.deepEqual(Array.from(model.columns), [0x80, 0, 0]);
    assert.ok(model.redo());
    assert.deepEqual(Array.from(model.columns), [0x81, 0x01, 0x01]);
    model.invert();
    assert.equal(model.canRedo, false, 'the extension undone is gone');
    assert.ok(model.undo() && model.undo() && model.undo());
    assert.deepEqual(Array.from(model.columns), [0, 0, 0]);
    assert.equal(model.undo(), false, 'nothing before the first edit');
  });

  test('an edit that changes nothing is not one to undo', () => {
    const model = PictureModel.blank(3);
    model.set(1, 1, false);
    model.shift(0, 0);
    assert.equal(model.canUndo, false);
  });

  test('a stroke is one edit, and a shape follows the pointer from the stroke\'s start', () => {
    const model = PictureModel.blank(4);
    model.set(3, 0, true);
    model.begin();
    model.line(0, 0, 0, 7, true);
    model.restart();
    model.line(0, 0, 2, 0, true);
    model.end();
    assert.deepEqual(Array.from(model.columns), [0x80, 0x80, 0x80, 0x80]);
    model.undo();
    assert.deepEqual(Array.from(model.columns), [0, 0, 0, 0x80]);
    model.begin();
    model.end();
    assert.equal(model.canRedo, true, 'a stroke that drew nothing forgets nothing');
  });
});

describe('text stamp', () => {
  const font = fontFromAnswer({ rows: 8, glyphs: { A: '7e09097e', '?': '0259', ' ': '0000' } });

  test('set glyph after glyph, a character the font lacks as its "?"', () => {
    assert.deepEqual(Array.from(typeset('A Ж', font)), [0x7e, 9, 9, 0x7e, 0, 0, 2, 0x59]);
    assert.deepEqual(Array.from(typeset('Ж', fontFromAnswer({ glyphs: {} }))), []);
  });

  test('stamped over the picture, lighting (or darkening) only its lit lights', () => {
    const model = new PictureModel(Uint8Array.from([0x81, 0x81, 0x81, 0x81, 0x81, 0x81]));
    assert.equal(model.stamp('A', 1, font), 5);
    assert.deepEqual(Array.from(model.columns), [0x81, 0xff, 0x89, 0x89, 0xff, 0x81]);
    model.stamp('A', 3, font, false);
    assert.deepEqual(Array.from(model.columns), [0x81, 0xff, 0x89, 0x81, 0xf6, 0x80]);
    assert.ok(model.undo() && model.undo() && !model.canUndo, 'each stamp one edit');
  });
});

describe('the inline form', () => {
  test('to and from an item\'s "data"', () => {
    const model = new PictureModel(Uint8Array.from([0, 0xff, 0x10]));
    assert.equal(model.toData(), 'AP8Q');
    assert.deepEqual(Array.from(PictureModel.fromData('AP8Q').columns), [0, 0xff, 0x10]);
    assert.equal(PictureModel.fromData('not base64!').width, 0);
    assert.equal(PictureModel.fromData(undefined).width, 0);
  });
});

describe('whole pictures', () => {
  const font = fontFromAnswer({ glyphs: { A: '7e09097e', B: '7f49' } });
  // [what, the picture's columns, the columns after appending "AB", the widest taken]
  const cases = [
    ['a blank picture becomes the text', [0, 0, 0], [0x7e, 9, 9, 0x7e, 0x7f, 0x49], 99],
    ['a drawn picture has the text after it', [1], [1, 0x7e, 9, 9, 0x7e, 0x7f, 0x49], 99],
    ['no wider than the agent takes', [1], [1, 0x7e, 9, 9], 4],
  ];
  for (const [what, columns, after, most] of cases) {
    test(what, () => {
      const model = new PictureModel(Uint8Array.from(columns), most);
      model.appendText('AB', font);
      assert.deepEqual(Array.from(model.columns), after);
      model.undo();
      assert.deepEqual(Array.from(model.columns), columns);
    });
  }

  test('a file\'s columns replace the picture as one edit, cut to what the agent takes', () => {
    const model = new PictureModel(Uint8Array.from([5]), 3);
    model.replace(Uint8Array.from([1, 2, 3, 4]));
    assert.deepEqual(Array.from(model.columns), [1, 2, 3]);
    model.undo();
    assert.deepEqual(Array.from(model.columns), [5]);
  });
});
