// The board as it is now: the frames it gets, drawn as they come, and its state, both from the
// agent's one event stream. The stream is held only while the page is seen; when it drops, the
// page says at once that what it shows is no longer live.

import { bytesFromHex, LightBoard } from '../board.js';
import { finder, say, whenAuthorized } from '../panel.js';
import { boardInWords, describeItem } from '../words.js';

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const board = new LightBoard($('live'));
  // On a phone the board breaks into two lines at a zone's edge where one is near the middle.
  store.subscribe('show', (show) => board.setZones(
    (show?.zones ?? []).map((zone) => zone.columns).filter(Array.isArray)));
  const banner = document.getElementById('stale-banner');
  let streamAbort = null;

  // What has the board, in words; again once the show it names items of is known.
  function showItem(state) {
    $('state-item').textContent = describeItem(state, t, store.get('show'));
    $('live').setAttribute('aria-label', t('liveAlt', { what: boardInWords(state, t, store.get('show')) }));
  }
  store.subscribe('show', () => {
    if (store.get('state')) showItem(store.get('state'));
  });

  function showState(state) {
    showItem(state);
    $('state-mode').textContent = state.cleared ? t('cleared') : state.paused ? t('paused') : t('playing');
    $('state-port').textContent = state.port === 'open' ? t('portOpen') : state.port ?? '—';
    $('state-port').className = state.port === 'open' ? 'good' : 'bad';
    $('state-error').textContent = state.error || '—';
  }

  // What the page last heard stays in sight, marked as not known now.
  function showStale() {
    $('state-port').textContent = t('stateUnknown');
    $('state-port').className = 'stale';
    say($('stream-status'), t('streamLost'), 'bad');
    if (banner) banner.hidden = false;
  }

  function showLive() {
    say($('stream-status'), '');
    if (banner) banner.hidden = true;
  }

  const seen = () => document.visibilityState === 'visible';

  async function followFrames() {
    streamAbort?.abort();
    const abort = new AbortController();
    streamAbort = abort;
    let delay = 500;
    while (!abort.signal.aborted && store.get('authorized') && seen()) {
      try {
        await api.streamFrames({
          onOpen: () => {
            store.set('streaming', true);
            showLive();
          },
          onFrame: (hex) => {
            store.set('live', hex);
            board.show(bytesFromHex(hex));
            delay = 500;
          },
          onEvent: (name, value) => {
            if (name === 'state') {
              store.set('state', value);
              showState(value);
            } else if (name === 'boards') {
              store.set('boards', value);
            }
          },
        }, abort.signal);
      } catch (error) {
        if (abort.signal.aborted || error instanceof api.Unauthorized) return;
      }
      store.set('streaming', false);
      showStale();
      await new Promise((resolve) => setTimeout(resolve, delay));
      delay = Math.min(delay * 2, 5000);
    }
  }

  // A page out of sight asks nothing of the agent; back in sight, it follows the stream again,
  // which begins with the state as it is then.
  document.addEventListener('visibilitychange', () => {
    if (!seen()) {
      streamAbort?.abort();
      streamAbort = null;
      store.set('streaming', false);
    } else if (!streamAbort && store.get('authorized')) {
      followFrames();
    }
  });

  whenAuthorized(store, () => {
    if (seen()) followFrames();
  });
}
