// The page's head: which board this is, and the other language.

import { finder } from '../panel.js';

export function mount(root, { t, store }) {
  const $ = finder(root);
  const languageLink = $('lang-switch');
  languageLink.textContent = t('language');
  languageLink.href = store.get('lang') === 'en' ? '?' : '?lang=en';
  store.subscribe('state', (state) => {
    $('board-id').textContent = state.board ?? '';
  });
}
