// Where a board's lights go on the page, with no page in here: how many lines the board is drawn
// in, where it breaks into them, how many device pixels each light takes, and which columns of
// each line a zone's band covers.

export const Rows = 8;
// A light is never drawn smaller than this many CSS pixels: where the width cannot give each
// column that much (a phone), the board is drawn in two lines (or more), one below the other.
export const MinLightPixels = 3;
// A break into two lines falls within this share of the board around its middle.
const BreakReach = 0.1;
// A run of dark columns this long is taken for the gap between two words (the glyph table's
// space is 6 columns; a narrow letter such as "i" leaves up to 4 dark within its own columns).
const WordGap = 6;

// How many lines a board of `columns` takes on `cssWidth` CSS pixels. A strip that is not a full
// board (a picture's) is never broken.
export function linesFor(columns, cssWidth, board = columns) {
  let lines = 1;
  const longest = (count) => (count === 2 ? Math.ceil(columns * (0.5 + BreakReach))
                                          : Math.ceil(columns / count));
  while (columns === board && lines < columns && cssWidth / longest(lines) < MinLightPixels) {
    lines++;
  }
  return lines;
}

// The first column of each line after the first, for `bytes` (a frame) in `lines` lines. In two
// lines, the break is near the middle: at a zone's edge if one is near (`edges`, the first
// columns of zones), else after the widest gap between words or letters, else at the middle. In more lines, the lines are equal.
export function breaksFor(bytes, lines, edges = []) {
  const columns = bytes.length;
  if (lines < 2) return [];
  if (lines > 2) return Array.from({ length: lines - 1 }, (_, i) => (i + 1) * Math.ceil(columns / lines));
  const middle = Math.ceil(columns / 2);
  const low = Math.ceil(columns * (0.5 - BreakReach));
  const high = Math.floor(columns * (0.5 + BreakReach));
  const nearest = (candidates) => candidates.reduce((best, at) =>
    (best === null || Math.abs(at - middle) < Math.abs(best - middle) ? at : best), null);
  const edge = nearest(edges.filter((at) => at >= low && at <= high));
  if (edge !== null) return [edge];
  const gaps = darkRuns(bytes, low, high);
  if (gaps.length === 0) return [middle];
  // The widest gap (any as wide as a word's counts the same), then the nearest the middle.
  const score = ({ length, at }) => Math.min(length, WordGap) * columns - Math.abs(at - middle);
  return [gaps.reduce((best, gap) => (score(gap) > score(best) ? gap : best)).at];
}

// Each run of dark columns that reaches into low..high, as {length, at}: `at` is where a line
// could start after it, the column after the run; for a run going on beyond `high`, the column
// nearest the middle within the run (the line before then ends in the dark either way).
function darkRuns(bytes, low, high, middle = Math.ceil(bytes.length / 2)) {
  const runs = [];
  for (let first = 0; first < bytes.length; first++) {
    if (bytes[first] !== 0) continue;
    let last = first;
    while (last + 1 < bytes.length && bytes[last + 1] === 0) last++;
    if (last + 1 >= low && first + 1 <= high) {
      const at = last + 1 <= high ? last + 1 : Math.min(high, Math.max(low, first + 1, middle));
      runs.push({ length: last - first + 1, at });
    }
    first = last;
  }
  return runs;
}

// The lines as [first, last] columns, from the breaks.
export function linesOf(columns, breaks) {
  const starts = [0, ...breaks];
  return starts.map((first, i) => [first, (starts[i + 1] ?? columns) - 1]);
}

// The pieces of each band on the lines: `bands` as [first, last] columns each; gives
// {band, line, first, last} for every line a band reaches, in the band's order.
export function bandPieces(bands, lines) {
  const pieces = [];
  bands.forEach(([first, last], band) => {
    lines.forEach(([lineFirst, lineLast], line) => {
      const from = Math.max(first, lineFirst);
      const to = Math.min(last, lineLast);
      if (from <= to) pieces.push({ band, line, first: from, last: to });
    });
  });
  return pieces;
}

// The lights in whole device pixels: `pitch` device pixels from one light to the next, `light`
// of them lit and the rest (`gap`) dark, round lights where they are big enough to look round.
// `perLine` lights across `cssWidth` CSS pixels at `dpr` device pixels each.
export function lightSize(cssWidth, dpr, perLine) {
  const pitch = Math.max(1, Math.floor((cssWidth * dpr) / perLine));
  const gap = pitch >= 3 ? Math.max(1, Math.round(pitch / 5)) : 0;
  const light = pitch - gap;
  return { pitch, light, gap, round: light >= 4 };
}
