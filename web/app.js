// The Tarvik web console: the board as it is now, quick messages and commands, the show editor
// with its preview, pictures, and the other boards the broker knows.

import { lang, t, translate } from './i18n.js';
import * as api from './api.js';
import { LightBoard, bytesFromHex } from './board.js';
import { ShowEditor, sourceOf } from './editor.js';
import { decodeImage, imageColumns, isTvkFile, MaxColumns, toBase64 } from './picture.js';

const $ = (id) => document.getElementById(id);
const FrameMilliseconds = 125;
const PreviewFrames = 1200;

// What tests and curious users may look at: the frames drawn and the preview's frames.
const consoleState = {
  live: null, streaming: false, preview: { frames: [], error: null }, picture: null,
};
window.tvk = consoleState;

function say(node, text, kind = '') {
  node.textContent = text;
  node.className = `note ${kind}`;
}

function describeFailure(error) {
  if (error instanceof api.Refused) return t('refused', { m: error.message });
  if (error instanceof api.Unauthorized) return error.hadToken ? t('tokenWrong') : t('tokenNeeded');
  return t('failed');
}

// ---- access ------------------------------------------------------------------------------
let authorized = true;

function askForToken(error) {
  authorized = false;
  $('token-panel').hidden = false;
  $('token-message').textContent = error.hadToken ? t('tokenWrong') : t('tokenNeeded');
  $('token-input').focus();
}
api.onUnauthorized(askForToken);

$('token-form').addEventListener('submit', (event) => {
  event.preventDefault();
  api.storeToken($('token-input').value.trim());
  $('token-input').value = '';
  $('token-panel').hidden = true;
  authorized = true;
  startAll();
});

// ---- the live board ----------------------------------------------------------------------
const live = new LightBoard($('live'));
let streamAbort = null;

async function followFrames() {
  streamAbort?.abort();
  const abort = new AbortController();
  streamAbort = abort;
  let delay = 500;
  while (!abort.signal.aborted && authorized) {
    try {
      await api.streamFrames({
        onOpen: () => {
          consoleState.streaming = true;
          say($('stream-status'), '');
        },
        onFrame: (hex) => {
          consoleState.live = hex;
          live.show(bytesFromHex(hex));
          delay = 500;
        },
      }, abort.signal);
    } catch (error) {
      if (abort.signal.aborted || error instanceof api.Unauthorized) return;
    }
    consoleState.streaming = false;
    say($('stream-status'), t('streamLost'), 'bad');
    await new Promise((resolve) => setTimeout(resolve, delay));
    delay = Math.min(delay * 2, 5000);
  }
}

function describeItem(item) {
  if (typeof item !== 'number') return describeItemText(item);
  const shown = currentShow?.items?.[item];
  const source = shown ? sourceOf(shown) : null;
  const what = source === 'text' || source === 'clock' ? ` — ${shown[source]}` : '';
  return t('itemNumber', { n: item + 1 }) + what;
}

let currentShow = null;

// Asks the agent for `path` now and every `period` milliseconds while it takes the token;
// `render` takes the answer, `failed` any failure but a refused token (the token panel's).
function poller(path, period, render, failed = () => {}) {
  let timer = null;
  return async function poll() {
    clearTimeout(timer);
    if (!authorized) return;
    try {
      render(await api.getJson(path));
    } catch (error) {
      if (error instanceof api.Unauthorized) return;
      failed(error);
    }
    timer = setTimeout(poll, period);
  };
}

const refreshState = poller('/api/state', 1000, (state) => {
  $('board-id').textContent = state.board ?? '';
  $('state-item').textContent = describeItem(state.item);
  $('state-mode').textContent = state.cleared ? t('cleared') : state.paused ? t('paused') : t('playing');
  $('state-port').textContent = state.port === 'open' ? t('portOpen') : state.port ?? '—';
  $('state-port').className = state.port === 'open' ? 'good' : 'bad';
  $('state-error').textContent = state.error || '—';
});

// ---- quick message and commands ----------------------------------------------------------
async function order(path, body) {
  try {
    await api.post(path, body);
    say($('quick-status'), t('sent'), 'good');
    refreshState();
    return true;
  } catch (error) {
    say($('quick-status'), describeFailure(error), 'bad');
    return false;
  }
}

$('show-text').addEventListener('click', async () => {
  const text = $('message-text').value;
  if (!text.trim()) return say($('quick-status'), t('emptyText'), 'bad');
  if (await order('/api/text', text)) loadShow();
});

$('send-alert').addEventListener('click', () => {
  const text = $('message-text').value;
  if (!text.trim()) return say($('quick-status'), t('emptyText'), 'bad');
  const seconds = Number($('alert-seconds').value) || 10;
  order('/api/alert', { text, effect: 'blink', align: 'center', seconds });
});

for (const button of document.querySelectorAll('[data-command]')) {
  button.addEventListener('click', () => order('/api/command', { command: button.dataset.command }));
}

// ---- the show editor and its preview -----------------------------------------------------
const previewBoard = new LightBoard($('preview'));
const editor = new ShowEditor($('items'), {
  changed: () => schedulePreview(),
  pictureThreshold: () => Number($('threshold').value),
});
consoleState.editor = editor;

async function loadShow() {
  try {
    currentShow = await api.getJson('/api/show');
    editor.load(currentShow);
    say($('show-status'), '');
    schedulePreview();
  } catch (error) {
    if (!(error instanceof api.Unauthorized)) say($('show-status'), t('loadFailed'), 'bad');
  }
}

let previewTimer = null;
let previewPlayer = null;
let previewRequest = 0;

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
  const request = ++previewRequest;
  const show = editor.toJSON();
  $('preview').dataset.ready = 'false';
  editor.clearErrors();
  if (show.items.length === 0) {
    consoleState.preview = { frames: [], error: null, show: JSON.stringify(show) };
    playPreview([]);
    say($('preview-status'), t('previewEmpty'));
    $('preview').dataset.ready = 'true';
    return;
  }
  try {
    const answer = await api.post(`/api/preview?frames=${PreviewFrames}&start=${Date.now()}`, show);
    if (request !== previewRequest) return;
    consoleState.preview = { frames: answer.frames, error: null, show: JSON.stringify(show) };
    playPreview(answer.frames);
    say($('preview-status'), t('previewFrames', {
      n: answer.frames.length, s: (answer.frames.length * FrameMilliseconds / 1000).toFixed(1),
    }));
  } catch (error) {
    if (request !== previewRequest) return;
    consoleState.preview = { frames: [], error: error.message, show: JSON.stringify(show) };
    if (!(error instanceof api.Refused && editor.showError(error.message))) {
      say($('preview-status'), describeFailure(error), 'bad');
    } else {
      say($('preview-status'), t('fixErrors'), 'bad');
    }
  }
  $('preview').dataset.ready = 'true';
}

$('add-text').addEventListener('click', () => editor.add({ text: '', effect: 'static', seconds: 5 }));
$('add-clock').addEventListener('click', () => editor.add({ clock: 'HH:MM:SS', align: 'center', seconds: 10 }));
$('reload-show').addEventListener('click', loadShow);

$('save-show').addEventListener('click', async () => {
  editor.clearErrors();
  try {
    const answer = await api.post('/api/show', editor.toJSON());
    currentShow = editor.toJSON();
    // The agent plays the show but may fail to keep it for its next start (a full disk).
    if (answer?.kept === false) say($('show-status'), t('notKept', { m: answer.error ?? '' }), 'warn');
    else say($('show-status'), t('saved'), 'good');
    refreshState();
  } catch (error) {
    const placed = error instanceof api.Refused && editor.showError(error.message);
    say($('show-status'), placed ? t('fixErrors') : describeFailure(error), 'bad');
  }
});

// ---- pictures ----------------------------------------------------------------------------
const picturePreview = new LightBoard($('picture-preview'));
let pictureSource = null;  // {bytes} for a .tvk file, {image} for an image

function convertPicture() {
  if (!pictureSource) return;
  const threshold = Number($('threshold').value);
  const columns = pictureSource.bytes ?? imageColumns(pictureSource.image, threshold);
  consoleState.picture = columns;
  $('picture-preview').dataset.columns = Array.from(columns, (b) => b.toString(16).padStart(2, '0')).join('');
  picturePreview.resize(Math.max(1, columns.length));
  picturePreview.show(columns);
  say($('picture-status'), t('pictureReady', { n: columns.length }));
  $('add-picture').disabled = columns.length === 0;
}

$('picture-file').addEventListener('change', async () => {
  const file = $('picture-file').files[0];
  pictureSource = null;
  $('add-picture').disabled = true;
  if (!file) return;
  try {
    pictureSource = isTvkFile(file)
      ? { bytes: new Uint8Array(await file.arrayBuffer()).subarray(0, MaxColumns) }
      : { image: await decodeImage(file) };
    convertPicture();
  } catch {
    say($('picture-status'), t('pictureBad'), 'bad');
  }
});

$('threshold').addEventListener('input', () => {
  $('threshold-value').textContent = $('threshold').value;
  convertPicture();
});

$('add-picture').addEventListener('click', () => {
  const columns = consoleState.picture;
  if (!columns?.length) return;
  editor.add({ data: toBase64(columns), effect: columns.length > 180 ? 'scroll' : 'static', seconds: 5 });
  say($('picture-status'), t('pictureAdded'), 'good');
});

// ---- the other boards --------------------------------------------------------------------
const refreshBoards = poller('/api/boards', 5000, (boards) => {
  const own = `${location.protocol}//${location.host}/`;
  $('boards').replaceChildren(...boards.map((board) => {
    const li = document.createElement('li');
    li.className = board.online ? 'online' : 'offline';
    li.dataset.board = board.id;
    const name = document.createElement('strong');
    name.textContent = board.id;
    const status = document.createElement('span');
    status.textContent = `${board.online ? t('online') : t('offline')}, ${describeItemOf(board.item)}`;
    li.append(name, status);
    const address = consoleAddress(board.console);
    if (board.console && board.console === own) {
      li.append(Object.assign(document.createElement('em'), { textContent: t('thisBoard') }));
    } else if (address) {
      const link = Object.assign(document.createElement('a'), {
        href: board.console, textContent: address, title: t('openConsole'),
      });
      if (lang === 'en') link.search = '?lang=en';
      li.append(link);
    }
    return li;
  }));
  say($('boards-status'), boards.length ? '' : t('noBoards'));
}, (error) => say($('boards-status'), error instanceof api.Refused ? t('noBoardList') : t('failed'), 'bad'));

// The HOST:PORT of a console address exactly as an agent publishes it, `http://HOST:PORT/` or
// `https://HOST:PORT/` (HOST a name or an IP literal, no user, path, query or fragment); null for
// anything else, since any broker client may write a board's state.
function consoleAddress(value) {
  if (typeof value !== 'string') return null;
  let url;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  const address = `${url.hostname}:${url.port || (url.protocol === 'http:' ? 80 : 443)}`;
  return value === `${url.protocol}//${address}/` ? address : null;
}

function describeItemOf(item) {
  if (typeof item === 'number') return t('itemNumber', { n: item + 1 });
  return describeItemText(item);
}

function describeItemText(item) {
  if (item === 'live') return t('itemLive');
  if (item === 'alert') return t('itemAlert');
  return item === null || item === undefined ? t('itemNone') : String(item);
}

// ---- start -------------------------------------------------------------------------------
function startAll() {
  refreshState();
  loadShow();
  refreshBoards();
  followFrames();
}

translate();
const languageLink = $('lang-switch');
languageLink.textContent = t('language');
languageLink.href = lang === 'en' ? '?' : '?lang=en';
startAll();
