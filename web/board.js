// Boards drawn as lights on a canvas: 8 rows, bit 7 of a column byte the top row. Every light
// takes whole device pixels (the canvas's own pixels are the screen's, whatever its
// devicePixelRatio), as large as the width around the canvas allows; where that is too narrow
// for the full board (a phone), it is drawn in two lines, broken where board-layout.js says.

import { bandPieces, breaksFor, lightSize, linesFor, linesOf, Rows as LayoutRows } from './board-layout.js';

export const Columns = 180;
export const Rows = LayoutRows;
const LitColor = '#ff6a2a';
const DarkColor = '#3a2218';
const Background = '#120b08';
// A picture's strip is drawn at most this many CSS pixels a light.
const StripLightPixels = 4;

export function bytesFromHex(hex) {
  const bytes = new Uint8Array(Math.floor(hex.length / 2));
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

export function hexFromBytes(bytes) {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Draws `bytes` on `context` at `pitch` device pixels a light, in the given lines ([first, last]
// columns each), each line a light's height below the one before.
export function drawLights(context, bytes, lines, { pitch, light, gap, round }) {
  const offset = Math.floor(gap / 2);
  for (const lit of [false, true]) {
    context.fillStyle = lit ? LitColor : DarkColor;
    context.beginPath();
    lines.forEach(([first, last], line) => {
      for (let column = first; column <= last; column++) {
        const byte = bytes[column] ?? 0;
        for (let row = 0; row < Rows; row++) {
          if (((byte & (0x80 >> row)) !== 0) !== lit) continue;
          const x = (column - first) * pitch + offset;
          const y = (line * (Rows + 1) + row) * pitch + offset;
          if (round) {
            context.moveTo(x + light, y + light / 2);
            context.arc(x + light / 2, y + light / 2, light / 2, 0, 2 * Math.PI);
          } else {
            context.rect(x, y, light, light);
          }
        }
      }
    });
    context.fill();
  }
}

// Moves `canvas` by less than a device pixel each way (a transform, which the layout around it
// does not see) so that its pixels fall on the screen's: a canvas laid out at x.5 CSS pixels
// would be drawn blurred. Gives the move, [x, y] in CSS pixels.
export function snapToDevicePixels(canvas, ratio) {
  const [movedX, movedY] = (canvas.dataset.snap ?? '0,0').split(',').map(Number);
  const box = canvas.getBoundingClientRect();
  const nearest = (at) => (Math.round(at * ratio) - at * ratio) / ratio;
  const move = [nearest(box.left - movedX), nearest(box.top - movedY)];
  if (move[0] !== movedX || move[1] !== movedY) {
    canvas.style.transform = move[0] || move[1] ? `translate(${move[0]}px, ${move[1]}px)` : '';
    canvas.dataset.snap = move.join(',');
  }
  return move;
}

// A board of `columns` lights across. The canvas says what it shows: data-frame (hex),
// data-lines (how many lines), data-breaks (the first column of each line after the first,
// comma-separated) and data-pitch (device pixels from one light to the next). A "layout" event
// goes out on the canvas whenever the lines or the size of the lights change.
export class LightBoard {
  constructor(canvas, columns = Columns) {
    this.canvas = canvas;
    this.columns = columns;
    this.bytes = new Uint8Array(columns);
    this.edges = [];  // the first columns of the zones: the board breaks there if it can
    this.layout = null;
    new ResizeObserver(() => this.render()).observe(canvas.parentElement ?? canvas);
    this.watchPixelRatio();
  }

  // Renders again when the page moves to a screen of another pixel ratio (or is zoomed).
  watchPixelRatio() {
    const ratio = window.devicePixelRatio || 1;
    matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', () => {
      this.render();
      this.watchPixelRatio();
    }, { once: true });
  }

  // Shows `bytes` from column 0; the rest of the board is dark.
  show(bytes) {
    this.bytes = new Uint8Array(this.columns);
    this.bytes.set(bytes.subarray(0, this.columns));
    this.canvas.dataset.frame = hexFromBytes(this.bytes);
    this.render();
  }

  resize(columns) {
    this.columns = Math.max(1, columns);
    this.show(this.bytes);
  }

  // The zones' columns ([first, last] each): a break into lines goes to a zone's edge if one is
  // near the middle, so that a zone stays on one line.
  setZones(zones) {
    this.edges = zones.map(([first]) => first).filter((first) => first > 0);
    this.render();
  }

  // The CSS pixels the canvas may take: the width of what holds it.
  roomWidth() {
    const holder = this.canvas.parentElement;
    if (!holder) return this.canvas.clientWidth || 720;
    const style = getComputedStyle(holder);
    const room = holder.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const strip = this.columns === Columns ? Infinity : this.columns * StripLightPixels;
    return Math.max(1, Math.min(room || 720, strip));
  }

  render() {
    const canvas = this.canvas;
    const room = this.roomWidth();
    const ratio = window.devicePixelRatio || 1;
    const lineCount = linesFor(this.columns, room, Columns);
    const breaks = breaksFor(this.bytes, lineCount, this.edges);
    const lines = linesOf(this.columns, breaks);
    const perLine = Math.max(...lines.map(([first, last]) => last - first + 1));
    const size = lightSize(room, ratio, perLine);
    const width = size.pitch * perLine;
    const height = size.pitch * (lineCount * (Rows + 1) - 1);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // A picture wider than the screen has pixels for (a long strip) is a light a pixel, scaled
    // down to fit: crisp lights are not worth a page that scrolls sideways.
    const shrink = Math.min(1, room / (width / ratio));
    canvas.style.width = `${(width / ratio) * shrink}px`;
    canvas.style.height = `${(height / ratio) * shrink}px`;
    canvas.dataset.lines = String(lineCount);
    canvas.dataset.breaks = breaks.join(',');
    canvas.dataset.pitch = String(size.pitch);
    const context = canvas.getContext('2d');
    context.fillStyle = Background;
    context.fillRect(0, 0, width, height);
    drawLights(context, this.bytes, lines, size);

    const layout = { lines, pitch: size.pitch, ratio, snap: snapToDevicePixels(canvas, ratio) };
    if (JSON.stringify(layout) !== JSON.stringify(this.layout)) {
      this.layout = layout;
      canvas.dispatchEvent(new CustomEvent('layout', { detail: layout }));
    }
  }
}

// Places bands over a board: `bands` as {columns: [first, last], label, title, zone}; each band
// becomes one element per line it reaches (data-zone, data-columns with its whole columns,
// data-line), in CSS pixels over the canvas as it is laid out now.
export function placeBands(node, board, bands) {
  const layout = board.layout;
  if (!layout) return;
  const cssPitch = layout.pitch / layout.ratio;
  const pieces = bandPieces(bands.map((band) => band.columns), layout.lines);
  node.replaceChildren(...pieces.map(({ band, line, first, last }) => {
    const { columns, label, title, zone } = bands[band];
    const piece = document.createElement('div');
    piece.className = `zone-band band-${((zone - 1) % 4) + 1}`;
    const tag = document.createElement('span');
    tag.textContent = label;
    piece.append(tag);
    Object.assign(piece.dataset, { zone, columns: columns.join('-'), line });
    piece.title = title;
    Object.assign(piece.style, {
      left: `${layout.snap[0] + (first - layout.lines[line][0]) * cssPitch}px`,
      width: `${(last - first + 1) * cssPitch}px`,
      top: `${layout.snap[1] + line * (Rows + 1) * cssPitch}px`,
      height: `${Rows * cssPitch}px`,
    });
    return piece;
  }));
}
