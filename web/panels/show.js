// The show editor with its preview: the show the agent plays, edited item by item (over the
// whole board or zone by zone) with its values, previewed as the agent would play it, and saved.
// A refused show has the field it names marked.

import { bytesFromHex, LightBoard } from '../board.js';
import { newClockItem, newTextItem, ShowEditor } from '../show-editor.js';
import { describeFailure, finder, say, whenAuthorized } from '../panel.js';

const FrameMilliseconds = 125;
const PreviewFrames = 1200;

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const previewBoard = new LightBoard($('preview'));
  const editor = new ShowEditor({
    items: $('items'), zones: $('zones'), layout: $('show-layout'),
    itemButtons: $('add-text').parentElement, addZone: $('add-zone'), values: $('values'),
    bands: $('zone-bands'),
  }, {
    changed: () => schedulePreview(),
    pictureThreshold: () => store.get('threshold'),
  });
  store.set('editor', editor);
  $('values-hint').textContent = t('valuesHint', {
    name: '{usd}', format: '{usd:%.1f}', builtIn: '{time} {date} {weekday} {countdown:2027-01-01T00:00}',
    braces: '{{ }}',
  });
  // The values as the agent has them now, next to their rows.
  store.subscribe('state', (state) => editor.values.showCurrent(state?.values));
  let previewTimer = null;
  let previewPlayer = null;
  let previewRequest = 0;

  // Says why the agent refused `error` in `note`, by the field it names when the editor has it.
  function refused(error, note) {
    const placed = error instanceof api.Refused && editor.showError(error);
    say(note, placed ? t('fixErrors') : describeFailure(error, { api, t }), 'bad');
  }

  async function loadShow() {
    try {
      const show = await api.getJson('/api/show');
      store.set('show', show);
      editor.load(show);
      say($('show-status'), '');
      schedulePreview();
    } catch (error) {
      if (!(error instanceof api.Unauthorized)) say($('show-status'), t('loadFailed'), 'bad');
    }
  }

  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(updatePreview, 300);
  }

  function playPreview(frames) {
    clearInterval(previewPlayer);
    let at = 0;
    const step = () => {
      previewBoard.show(frames.length ? bytesFromHex(frames[at]) : new Uint8Array(0));
      at = (at + 1) % Math.max(1, frames.length);
    };
    step();
    if (frames.length > 1) previewPlayer = setInterval(step, FrameMilliseconds);
  }

  async function updatePreview() {
    // A page out of sight asks for its preview when it is seen again.
    if (document.visibilityState !== 'visible') {
      document.addEventListener('visibilitychange', schedulePreview, { once: true });
      return;
    }
    const request = ++previewRequest;
    const show = editor.toJSON();
    $('preview').dataset.ready = 'false';
    editor.clearErrors();
    if (editor.empty) {
      store.set('preview', { frames: [], error: null, show: JSON.stringify(show) });
      playPreview([]);
      say($('preview-status'), t('previewEmpty'));
      $('preview').dataset.ready = 'true';
      return;
    }
    try {
      const answer = await api.post(`/api/preview?frames=${PreviewFrames}&start=${Date.now()}`, show);
      if (request !== previewRequest) return;
      store.set('preview', { frames: answer.frames, error: null, show: JSON.stringify(show) });
      playPreview(answer.frames);
      say($('preview-status'), t('previewFrames', {
        n: answer.frames.length, s: (answer.frames.length * FrameMilliseconds / 1000).toFixed(1),
      }));
    } catch (error) {
      if (request !== previewRequest) return;
      store.set('preview', { frames: [], error: error.message, show: JSON.stringify(show) });
      refused(error, $('preview-status'));
    }
    $('preview').dataset.ready = 'true';
  }

  $('add-text').addEventListener('click', () => editor.add(newTextItem()));
  $('add-clock').addEventListener('click', () => editor.add(newClockItem()));
  $('add-value').addEventListener('click', () => editor.values.add());
  $('reload-show').addEventListener('click', loadShow);

  $('save-show').addEventListener('click', async () => {
    editor.clearErrors();
    try {
      const answer = await api.post('/api/show', editor.toJSON());
      store.set('show', editor.toJSON());
      // The agent plays the show but may fail to keep it for its next start (a full disk).
      if (answer?.kept === false) say($('show-status'), t('notKept', { m: answer.error ?? '' }), 'warn');
      else say($('show-status'), t('saved'), 'good');
      store.set('taken', '/api/show');
    } catch (error) {
      refused(error, $('show-status'));
    }
  });

  // A text sent from the quick message panel is the whole show now.
  store.subscribe('taken', (path) => path === '/api/text' && loadShow());
  // The quick message added to the programme.
  store.subscribe('programmeChanged', () => loadShow());
  whenAuthorized(store, loadShow);
}
