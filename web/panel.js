// What the panels share: finding their elements, notes under their controls, what the agent's
// answers are called on the page, and asking the agent again and again.

import { refusalText } from './refusals.js';

// Finds an element of the panel by its id.
export function finder(root) {
  return (id) => root.querySelector(`#${id}`);
}

// Writes `text` in the note `node`; what an action came to (a `kind` given) is also said in the
// page's one live region, for screen readers, and notes that merely count are not.
export function say(node, text, kind = '') {
  node.textContent = text;
  node.className = `note ${kind}`;
  const announcer = document.getElementById('announcer');
  if (kind && text && announcer) {
    // The same words again are said again.
    announcer.textContent = announcer.textContent === text ? `${text}\u00a0` : text;
  }
}

export function describeFailure(error, { api, t }) {
  if (error instanceof api.Refused) return t('refused', { m: refusalText(error.refusal, t) });
  if (error instanceof api.Unauthorized) return error.hadToken ? t('tokenWrong') : t('tokenNeeded');
  return t('failed');
}

// The agent's limits (GET /api/limits), asked once for the page and shared through the store.
export function agentLimits({ api, store }) {
  let asked = store.get('limits');
  if (!asked) {
    asked = api.getJson('/api/limits');
    store.set('limits', asked);
    asked.catch(() => store.set('limits', null));
  }
  return asked;
}

// Calls `start` now if the agent takes the page's token, and each time it takes a new one.
export function whenAuthorized(store, start) {
  store.subscribe('authorized', (authorized) => authorized && start());
  if (store.get('authorized')) start();
}

// Asks the agent for `path` now and every `period` milliseconds while it takes the token;
// `render` takes the answer, `failed` any failure but a refused token (the token panel's).
export function poller({ api, store }, path, period, render, failed = () => {}) {
  let timer = null;
  return async function poll() {
    clearTimeout(timer);
    if (!store.get('authorized')) return;
    try {
      render(await api.getJson(path));
    } catch (error) {
      if (error instanceof api.Unauthorized) return;
      failed(error);
    }
    timer = setTimeout(poll, period);
  };
}
