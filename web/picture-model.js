// A picture being drawn: its columns of 8 lights (bit 7 of a byte the top row), the edits that
// change them, and the edits undone and redone. No page in here: the picture panel draws it and
// turns pointers into these calls.

import { fromBase64, toBase64 } from './picture.js';

export const Rows = 8;
// Undo goes back this many edits at most; each kept edit is a copy of the columns.
const MostUndo = 200;

export class PictureModel {
  // `most` is the widest picture the agent takes (its limits' pictureColumns).
  constructor(columns = new Uint8Array(0), most = Infinity) {
    this.most = most;
    this.columns = Uint8Array.from(columns.subarray(0, most));
    this.undone = [];  // edits to redo, the last undone at the end
    this.done = [];    // the columns before each edit, the last at the end
    this.stroke = null;  // the columns before the edit a pointer is making
  }

  static blank(width, most = Infinity) {
    return new PictureModel(new Uint8Array(Math.max(1, Math.min(width, most))), most);
  }

  // The picture as a show's item keeps it inline: its "data" field.
  static fromData(data, most = Infinity) {
    return new PictureModel(fromBase64(data ?? ''), most);
  }

  toData() {
    return toBase64(this.columns);
  }

  get width() {
    return this.columns.length;
  }

  lit(x, y) {
    return x >= 0 && x < this.width && y >= 0 && y < Rows && (this.columns[x] & (0x80 >> y)) !== 0;
  }

  // ---- edits: each is one step to undo, but those made between begin() and end() -----------

  // Starts an edit made of many steps (a stroke of the pointer): undone all at once.
  begin() {
    if (!this.stroke) this.stroke = Uint8Array.from(this.columns);
  }

  end() {
    const before = this.stroke;
    this.stroke = null;
    if (before && !same(before, this.columns)) this.remember(before);
  }

  // The picture as it was when the stroke began (a line or rectangle follows the pointer so).
  restart() {
    if (this.stroke) this.columns = Uint8Array.from(this.stroke);
  }

  set(x, y, on) {
    this.edit(() => this.put(x, y, on));
  }

  line(x0, y0, x1, y1, on) {
    this.edit(() => {
      // Bresenham's: every light between the two ends, none twice.
      const dx = Math.abs(x1 - x0);
      const dy = -Math.abs(y1 - y0);
      const sx = x0 < x1 ? 1 : -1;
      const sy = y0 < y1 ? 1 : -1;
      let error = dx + dy;
      for (let x = x0, y = y0; ; ) {
        this.put(x, y, on);
        if (x === x1 && y === y1) break;
        const twice = 2 * error;
        if (twice >= dy) { error += dy; x += sx; }
        if (twice <= dx) { error += dx; y += sy; }
      }
    });
  }

  // The rectangle with these corners (either way round), its outline or `filled`.
  rect(x0, y0, x1, y1, on, filled = false) {
    this.edit(() => {
      const [left, right] = [Math.min(x0, x1), Math.max(x0, x1)];
      const [top, bottom] = [Math.min(y0, y1), Math.max(y0, y1)];
      for (let x = left; x <= right; x++) {
        for (let y = top; y <= bottom; y++) {
          if (filled || x === left || x === right || y === top || y === bottom) this.put(x, y, on);
        }
      }
    });
  }

  // `text` set in `font` (see fontFromAnswer) from column `x`: its lit lights lit (or darkened,
  // with `on` false), the rest left as they are. Returns the column after the text.
  stamp(text, x, font, on = true) {
    const image = typeset(text, font);
    this.edit(() => {
      image.forEach((byte, i) => {
        for (let y = 0; y < Rows; y++) if (byte & (0x80 >> y)) this.put(x + i, y, on);
      });
    });
    return x + image.length;
  }

  // The text added at the right end of the picture (a picture all dark becomes the text), as
  // wide as the agent takes.
  appendText(text, font) {
    const image = typeset(text, font);
    const blank = this.columns.every((byte) => byte === 0);
    this.edit(() => {
      const wider = new Uint8Array(Math.min(this.most, (blank ? 0 : this.width) + image.length));
      if (!blank) wider.set(this.columns);
      wider.set(image.subarray(0, wider.length - (blank ? 0 : this.width)), blank ? 0 : this.width);
      if (wider.length > 0) this.columns = wider;
    });
  }

  // Every column replaced by `columns` (a file's picture), as one edit.
  replace(columns) {
    this.edit(() => {
      this.columns = Uint8Array.from(columns.subarray(0, this.most));
    });
  }

  invert() {
    this.edit(() => {
      this.columns = this.columns.map((byte) => ~byte & 0xff);
    });
  }

  // Moves every light `dx` columns right (left if negative) and `dy` rows down (up); what moves
  // off the picture is lost and what comes in is dark.
  shift(dx, dy) {
    this.edit(() => {
      const moved = new Uint8Array(this.width);
      for (let x = 0; x < this.width; x++) {
        const from = x - dx;
        if (from < 0 || from >= this.width) continue;
        const byte = this.columns[from];
        moved[x] = (dy >= 0 ? byte >> dy : byte << -dy) & 0xff;
      }
      this.columns = moved;
    });
  }

  // Keeps columns `from` to `to` (inclusive); at least one column stays.
  crop(from, to) {
    const first = Math.max(0, Math.min(from, this.width - 1));
    const last = Math.max(first, Math.min(to, this.width - 1));
    this.edit(() => {
      this.columns = this.columns.slice(first, last + 1);
    });
  }

  // Adds `left` dark columns before the picture and `right` after it, as far as `most` allows.
  extend(left, right) {
    const room = Math.max(0, this.most - this.width);
    const before = Math.max(0, Math.min(left, room));
    const after = Math.max(0, Math.min(right, room - before));
    this.edit(() => {
      const wider = new Uint8Array(this.width + before + after);
      wider.set(this.columns, before);
      this.columns = wider;
    });
  }

  // Makes the picture `width` columns wide, cutting or adding at its right end.
  setWidth(width) {
    const wanted = Math.max(1, Math.min(width, this.most));
    if (wanted < this.width) this.crop(0, wanted - 1);
    else this.extend(0, wanted - this.width);
  }

  // Cuts the dark columns off both ends (one column stays of an all dark picture).
  trim() {
    let first = this.columns.findIndex((byte) => byte !== 0);
    if (first < 0) first = 0;
    let last = this.width - 1;
    while (last > first && this.columns[last] === 0) last--;
    this.crop(first, last);
  }

  // ---- undo and redo -----------------------------------------------------------------------

  get canUndo() {
    return this.done.length > 0;
  }

  get canRedo() {
    return this.undone.length > 0;
  }

  undo() {
    if (!this.canUndo) return false;
    this.undone.push(this.columns);
    this.columns = this.done.pop();
    return true;
  }

  redo() {
    if (!this.canRedo) return false;
    this.done.push(this.columns);
    this.columns = this.undone.pop();
    return true;
  }

  // ---- inside ------------------------------------------------------------------------------

  put(x, y, on) {
    if (x < 0 || x >= this.width || y < 0 || y >= Rows) return;
    const bit = 0x80 >> y;
    this.columns[x] = on ? this.columns[x] | bit : this.columns[x] & ~bit;
  }

  // Runs `change`; outside a stroke, the columns before it are kept for undo when it changed
  // anything.
  edit(change) {
    if (this.stroke) {
      change();
      return;
    }
    const before = Uint8Array.from(this.columns);
    change();
    if (!same(before, this.columns)) this.remember(before);
  }

  remember(before) {
    this.done.push(before);
    if (this.done.length > MostUndo) this.done.shift();
    this.undone = [];
  }
}

function same(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// The agent's font as GET /api/font answers it ({"glyphs": {"A": "hex", ...}}): a Map from
// each character to its columns, and the columns set for a character the font lacks (its "?").
export function fontFromAnswer(answer) {
  const glyphs = new Map();
  for (const [character, hex] of Object.entries(answer.glyphs ?? {})) {
    glyphs.set(character, Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16)));
  }
  return { glyphs, replacement: glyphs.get('?') ?? new Uint8Array(0) };
}

// The columns of `text` in `font`, one character after another as the agent sets them.
export function typeset(text, font) {
  const parts = Array.from(text, (character) => font.glyphs.get(character) ?? font.replacement);
  const image = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    image.set(part, at);
    at += part.length;
  }
  return image;
}
