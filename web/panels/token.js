// Asks for the agent's token when the agent refuses the page's (or wants one) and keeps the one
// typed; the other panels start again once it is in.

import { finder, say } from '../panel.js';

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  api.onUnauthorized((error) => {
    store.set('authorized', false);
    root.hidden = false;
    say($('token-message'), error.hadToken ? t('tokenWrong') : t('tokenNeeded'), 'bad');
    $('token-input').focus();
  });

  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    api.storeToken($('token-input').value.trim());
    $('token-input').value = '';
    root.hidden = true;
    store.set('authorized', true);
  });
}
