// Pictures for the board: a .tvk file as it is (column bytes), or an image scaled to 8 rows
// (keeping its aspect) and lit where its brightness reaches a threshold; either cut at `most`
// columns, the widest picture the agent takes (its limits' pictureColumns).

export function isTvkFile(file) {
  return /\.tvk$/i.test(file.name) || !/^image\//.test(file.type);
}

export async function decodeImage(file) {
  return createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
}

// Column bytes of `image` (an ImageBitmap) at `threshold` (1..255); transparent pixels are dark.
export function imageColumns(image, threshold, most) {
  const width = Math.min(most, Math.max(1, Math.round((image.width * 8) / image.height)));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = 8;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingQuality = 'high';
  context.drawImage(image, 0, 0, width, 8);
  const pixels = context.getImageData(0, 0, width, 8).data;
  const columns = new Uint8Array(width);
  for (let x = 0; x < width; x++) {
    let byte = 0;
    for (let y = 0; y < 8; y++) {
      const at = (y * width + x) * 4;
      // In whole numbers (thousandths of a grey step, times alpha), so that grey 128 reaches a
      // threshold of 128 exactly.
      const brightness =
        (299 * pixels[at] + 587 * pixels[at + 1] + 114 * pixels[at + 2]) * pixels[at + 3];
      if (brightness >= threshold * 1000 * 255) byte |= 0x80 >> y;
    }
    columns[x] = byte;
  }
  return columns;
}

export async function fileColumns(file, threshold, most) {
  if (isTvkFile(file)) return new Uint8Array(await file.arrayBuffer()).subarray(0, most);
  return imageColumns(await decodeImage(file), threshold, most);
}

export function toBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function fromBase64(text) {
  try {
    return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
  } catch {
    return new Uint8Array(0);
  }
}
