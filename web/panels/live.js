// The board as it is now: the frames it gets, drawn as they come, and its state.

import { bytesFromHex, LightBoard } from '../board.js';
import { describeItem, finder, poller, say, whenAuthorized } from '../panel.js';

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const board = new LightBoard($('live'));
  let streamAbort = null;

  async function followFrames() {
    streamAbort?.abort();
    const abort = new AbortController();
    streamAbort = abort;
    let delay = 500;
    while (!abort.signal.aborted && store.get('authorized')) {
      try {
        await api.streamFrames({
          onOpen: () => {
            store.set('streaming', true);
            say($('stream-status'), '');
          },
          onFrame: (hex) => {
            store.set('live', hex);
            board.show(bytesFromHex(hex));
            delay = 500;
          },
        }, abort.signal);
      } catch (error) {
        if (abort.signal.aborted || error instanceof api.Unauthorized) return;
      }
      store.set('streaming', false);
      say($('stream-status'), t('streamLost'), 'bad');
      await new Promise((resolve) => setTimeout(resolve, delay));
      delay = Math.min(delay * 2, 5000);
    }
  }

  const refreshState = poller({ api, store }, '/api/state', 1000, (state) => {
    store.set('state', state);
    $('state-item').textContent = describeItem(state.item, t, store.get('show'));
    $('state-mode').textContent = state.cleared ? t('cleared') : state.paused ? t('paused') : t('playing');
    $('state-port').textContent = state.port === 'open' ? t('portOpen') : state.port ?? '—';
    $('state-port').className = state.port === 'open' ? 'good' : 'bad';
    $('state-error').textContent = state.error || '—';
  });

  // An order the agent took shows in its state at once.
  store.subscribe('taken', () => refreshState());
  whenAuthorized(store, () => {
    refreshState();
    followFrames();
  });
}
