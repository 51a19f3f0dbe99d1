// Boards drawn as round lights on a canvas: 8 rows, bit 7 of a column byte the top row.

export const Columns = 180;
export const Rows = 8;
const LitColor = '#ff6a2a';
const DarkColor = '#3a2218';
const Background = '#120b08';
// A light is never drawn smaller than this many CSS pixels: where the board's width cannot give
// each column that much (a phone), the board is drawn in two lines (or more), one below the other.
const MinLightPixels = 3;

export function bytesFromHex(hex) {
  const bytes = new Uint8Array(Math.floor(hex.length / 2));
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

export function hexFromBytes(bytes) {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A board of `columns` lights across, scaled to the canvas's width on the page, in as many lines
// as it takes for each light to be MinLightPixels wide at least. The canvas's data-lines attribute
// says how many lines it is drawn in: line L holds the columns from L × ceil(columns / lines),
// each line a light's height below the one before.
export class LightBoard {
  constructor(canvas, columns = Columns) {
    this.canvas = canvas;
    this.columns = columns;
    this.bytes = new Uint8Array(columns);
    new ResizeObserver(() => this.render()).observe(canvas);
  }

  // Shows `bytes` from column 0; the rest of the board is dark. Records what it drew in the
  // canvas's data-frame attribute (hex).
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

  // How many lines the board takes on a canvas `cssWidth` CSS pixels wide. Only the full board
  // is broken into lines: a picture's strip is as wide as its picture.
  linesFor(cssWidth) {
    let lines = 1;
    while (this.columns <= Columns && lines < this.columns &&
           cssWidth / Math.ceil(this.columns / lines) < MinLightPixels) {
      lines++;
    }
    return lines;
  }

  render() {
    const canvas = this.canvas;
    const cssWidth = canvas.clientWidth || 720;
    const lines = this.linesFor(cssWidth);
    const perLine = Math.ceil(this.columns / lines);
    const rowsHigh = lines * Rows + (lines - 1);  // a dark row between two lines
    const scale = window.devicePixelRatio || 1;
    const width = Math.max(perLine, Math.round(cssWidth * scale));
    const cell = width / perLine;
    const height = Math.max(rowsHigh, Math.round(cell * rowsHigh));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.dataset.lines = String(lines);
    canvas.style.aspectRatio = `${perLine} / ${rowsHigh}`;
    if (this.columns !== Columns) canvas.style.width = `min(100%, ${this.columns * 4}px)`;
    const context = canvas.getContext('2d');
    context.fillStyle = Background;
    context.fillRect(0, 0, width, height);
    const radius = Math.max(0.5, cell * 0.4);
    for (const lit of [false, true]) {
      context.fillStyle = lit ? LitColor : DarkColor;
      context.beginPath();
      for (let column = 0; column < this.columns; column++) {
        const byte = this.bytes[column];
        for (let row = 0; row < Rows; row++) {
          if (((byte & (0x80 >> row)) !== 0) !== lit) continue;
          const line = Math.floor(column / perLine);
          const x = (column - line * perLine + 0.5) * cell;
          const y = (line * (Rows + 1) + row + 0.5) * cell;
          context.moveTo(x + radius, y);
          context.arc(x, y, radius, 0, 2 * Math.PI);
        }
      }
      context.fill();
    }
  }
}
