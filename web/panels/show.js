// The show editor with its preview: the show the agent plays, edited item by item (over the
// whole board or zone by zone) with its values, previewed as the agent would play it, and saved.
// What the agent would refuse is marked before anything is sent, a refused show has the field it
// names marked, and the edits not yet saved are kept as a draft in the browser's storage.

import { bytesFromHex, LightBoard } from '../board.js';
import { showProblems } from '../checks.js';
import { addMessage, DraftStore, draftKey, resume, sameShow } from '../draft.js';
import { newClockItem, newTextItem, ShowEditor } from '../show-editor.js';
import { agentLimits, describeFailure, finder, say, whenAuthorized } from '../panel.js';
import { refusalText } from '../refusals.js';
import { showInWords } from '../words.js';

const PreviewFrames = 1200;

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const previewBoard = new LightBoard($('preview'));
  let editor = null;
  let limits = null;
  let drafts = null;  // the board's DraftStore, once the board's name is known
  let base = null;  // the saved show the draft was made from
  let previewTimer = null;
  let previewPlayer = null;
  let previewRequest = 0;
  let valuesShown = '';  // the agent's values the preview was made with, as JSON
  // A preview whose values' topics the agent has just begun to listen to is asked for again a
  // few times, for what the broker holds on them: the count for the show previewed last.
  let waitedFor = { show: '', times: 0 };

  $('values-hint').textContent = t('valuesHint', {
    name: '{usd}', format: '{usd:%.1f}', builtIn: '{time} {date} {weekday} {countdown:2027-01-01T00:00}',
    braces: '{{ }}',
  });

  const unsaved = () => editor !== null && base !== null && !sameShow(editor.toJSON(), base);

  // The marker by the title, and the draft kept or dropped, after every edit.
  function keepDraft() {
    const dirty = unsaved();
    $('show-unsaved').hidden = !dirty;
    root.dataset.unsaved = String(dirty);
    if (!drafts) return;
    if (dirty && !drafts.write(editor.toJSON(), base)) say($('show-status'), t('draftNotKept'), 'warn');
    else if (!dirty) drafts.drop();
  }

  function edited() {
    keepDraft();
    schedulePreview();
  }

  // The values the agent has for the names the draft uses, as JSON: a change of them (a value
  // arriving once the show is saved) makes a new preview.
  function valuesOf(state) {
    const names = Object.keys(editor?.toJSON().values ?? {});
    const values = state?.values ?? {};
    return JSON.stringify(names.map((name) => values[name]?.text ?? null));
  }

  store.subscribe('state', (state) => {
    editor?.values.showCurrent(state?.values);
    if (editor && valuesOf(state) !== valuesShown) schedulePreview();
  });

  // Says why the agent refused `error` in `note`, by the field it names when the editor has it.
  function refused(error, note) {
    const placed = error instanceof api.Refused && editor.showError({
      message: error.message, zone: error.zone, item: error.item, field: error.field,
      shown: refusalText(error.refusal, t, { place: false }),
    });
    say(note, placed ? t('fixErrors') : describeFailure(error, { api, t }), 'bad');
  }

  function showConflict(shown) {
    $('draft-conflict').hidden = !shown;
    if (shown) $('draft-keep').focus();
  }

  // The agent's state as the frame stream next brings it.
  function nextState() {
    return new Promise((resolve) => {
      const stop = store.subscribe('state', (state) => {
        stop();
        resolve(state);
      });
    });
  }

  // Loads the show the agent plays, or the draft kept over it (see resume()). Until it is in the
  // editor there is nothing to preview: the preview follows the load.
  let loading = false;
  async function loadShow() {
    loading = true;
    try {
      limits ??= await agentLimits({ api, store });
      editor ??= new ShowEditor({
        items: $('items'), zones: $('zones'), layout: $('show-layout'),
        itemButtons: $('add-text').parentElement, addZone: $('add-zone'), values: $('values'),
        board: previewBoard, bands: $('zone-bands'),
      }, { changed: edited, pictureThreshold: () => store.get('threshold'), limits,
           editPicture: (request) => store.set('pictureEdit', request) });
      store.set('editor', editor);
      const board = (store.get('state') ?? (await nextState())).board;
      drafts ??= new DraftStore(localStorage, draftKey(location.host, board ?? ''));
      const saved = await api.getJson('/api/show');
      store.set('show', saved);
      // The edits made in the page since its draft was last kept are kept too.
      const kept = editor && base ? { show: editor.toJSON(), base } : drafts.read();
      const next = resume(saved, kept);
      base = next.base;
      editor.load(next.show);
      editor.values.showCurrent(store.get('state')?.values);
      keepDraft();
      showConflict(next.state === 'conflict');
      say($('show-status'), next.state === 'unsaved' ? t('draftResumed') : '');
      schedulePreview();
    } catch (error) {
      if (!(error instanceof api.Unauthorized)) say($('show-status'), t('loadFailed'), 'bad');
    } finally {
      loading = false;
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
    if (frames.length > 1) previewPlayer = setInterval(step, limits.frameMilliseconds);
  }

  async function updatePreview() {
    if (loading) return;
    // A page out of sight asks for its preview when it is seen again.
    if (document.visibilityState !== 'visible') {
      document.addEventListener('visibilitychange', schedulePreview, { once: true });
      return;
    }
    const request = ++previewRequest;
    const show = editor.toJSON();
    $('preview').setAttribute('aria-label', t('previewAlt', { what: showInWords(show, t) }));
    valuesShown = valuesOf(store.get('state'));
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
      const shown = JSON.stringify(show);
      if (waitedFor.show !== shown) waitedFor = { show: shown, times: 0 };
      if (answer.waiting?.length > 0 && waitedFor.times < 4) {
        waitedFor.times += 1;
        clearTimeout(previewTimer);
        previewTimer = setTimeout(updatePreview, 250 * waitedFor.times);
      }
      say($('preview-status'), t('previewFrames', {
        n: answer.frames.length, s: (answer.frames.length * limits.frameMilliseconds / 1000).toFixed(1),
      }));
    } catch (error) {
      if (request !== previewRequest) return;
      store.set('preview', { frames: [], error: error.message, show: JSON.stringify(show) });
      refused(error, $('preview-status'));
    }
    $('preview').dataset.ready = 'true';
  }

  // Sends the draft; gives true once the agent took it. The draft stays whatever goes wrong.
  async function save() {
    editor.clearErrors();
    const show = editor.toJSON();
    const problems = showProblems(show, limits, t);
    if (problems.length > 0) {
      const placed = problems.filter((problem) => editor.showError(problem));
      const rest = problems.filter((problem) => !placed.includes(problem));
      say($('show-status'), rest.length ? rest[0].message : t('fixErrors'), 'bad');
      return false;
    }
    try {
      const answer = await api.post('/api/show', show);
      base = show;
      store.set('show', show);
      keepDraft();
      showConflict(false);
      // The agent plays the show but may fail to keep it for its next start (a full disk).
      if (answer?.kept === false) say($('show-status'), t('notKept', { m: answer.error ?? '' }), 'warn');
      else say($('show-status'), t('saved'), 'good');
      store.set('taken', '/api/show');
      return true;
    } catch (error) {
      refused(error, $('show-status'));
      return false;
    }
  }

  $('add-text').addEventListener('click', () => editor?.add(newTextItem()));
  $('add-clock').addEventListener('click', () => editor?.add(newClockItem()));
  $('add-value').addEventListener('click', () => editor?.values.add());
  $('save-show').addEventListener('click', () => editor && save());

  // Back to the show the agent plays: the draft goes, once the owner agrees.
  $('reload-show').addEventListener('click', () => {
    if (unsaved() && !window.confirm(t('dropDraftConfirm'))) return;
    base = null;
    drafts?.drop();
    loadShow();
  });
  $('draft-keep').addEventListener('click', () => {
    showConflict(false);
    say($('show-status'), t('draftKept'));
  });
  $('draft-drop').addEventListener('click', () => {
    showConflict(false);
    base = null;
    drafts?.drop();
    loadShow();
  });

  window.addEventListener('beforeunload', (event) => {
    if (!unsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // A message added to the programme goes into the draft the owner sees; with no other edits
  // waiting it is saved at once, as the owner asked; with some, it waits to be saved with them.
  // Gives 'saved', 'draft' or 'refused'.
  store.set('addMessage', async (text) => {
    if (!editor) return 'refused';
    const waiting = unsaved();
    editor.load(addMessage(editor.toJSON(), text));
    edited();
    if (waiting) {
      say($('show-status'), t('messageInDraft'), 'warn');
      return 'draft';
    }
    return (await save()) ? 'saved' : 'refused';
  });

  // A show saved elsewhere (a message sent, which the agent plays over the show, or a show from
  // the broker) is looked at again; the draft stays.
  store.subscribe('taken', (path) => path === '/api/text' && loadShow());
  whenAuthorized(store, loadShow);
}
