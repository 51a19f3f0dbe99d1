// Pictures: a .tvk file as it is, or an image lit where it is bright enough, shown and added to
// the show as an item. The threshold is also the one for images chosen inside an item.

import { LightBoard } from '../board.js';
import { agentLimits, finder, say } from '../panel.js';
import { decodeImage, imageColumns, isTvkFile, toBase64 } from '../picture.js';

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const preview = new LightBoard($('picture-preview'));
  let source = null;  // {bytes} for a .tvk file, {image} for an image
  let most = 0;  // the widest picture the agent takes

  function convert() {
    if (!source) return;
    const columns = source.bytes ?? imageColumns(source.image, store.get('threshold'), most);
    store.set('picture', columns);
    $('picture-preview').dataset.columns = Array.from(columns, (b) => b.toString(16).padStart(2, '0')).join('');
    preview.resize(Math.max(1, columns.length));
    preview.show(columns);
    say($('picture-status'), t('pictureReady', { n: columns.length }));
    $('add-picture').disabled = columns.length === 0;
  }

  $('picture-file').addEventListener('change', async () => {
    const file = $('picture-file').files[0];
    source = null;
    $('add-picture').disabled = true;
    if (!file) return;
    try {
      most = (await agentLimits({ api, store })).pictureColumns;
      source = isTvkFile(file)
        ? { bytes: new Uint8Array(await file.arrayBuffer()).subarray(0, most) }
        : { image: await decodeImage(file) };
      convert();
    } catch {
      say($('picture-status'), t('pictureBad'), 'bad');
    }
  });

  const threshold = $('threshold');
  store.set('threshold', Number(threshold.value));
  threshold.addEventListener('input', () => {
    store.set('threshold', Number(threshold.value));
    $('threshold-value').textContent = threshold.value;
    convert();
  });

  $('add-picture').addEventListener('click', () => {
    const columns = store.get('picture');
    if (!columns?.length) return;
    store.get('editor').add({ data: toBase64(columns), effect: columns.length > 180 ? 'scroll' : 'static', seconds: 5 });
    say($('picture-status'), t('pictureAdded'), 'good');
  });
}
