// A quick message, shown as the whole show or as an alert, and the commands.

import { describeFailure, finder, say } from '../panel.js';

export function mount(root, { api, t, store }) {
  const $ = finder(root);

  // Sends the order; once the agent takes it, tells the other panels (`taken`: its path).
  async function order(path, body) {
    try {
      await api.post(path, body);
      say($('quick-status'), t('sent'), 'good');
      store.set('taken', path);
    } catch (error) {
      say($('quick-status'), describeFailure(error, { api, t }), 'bad');
    }
  }

  const message = () => {
    const text = $('message-text').value;
    if (!text.trim()) say($('quick-status'), t('emptyText'), 'bad');
    return text.trim() ? text : null;
  };

  $('show-text').addEventListener('click', () => {
    const text = message();
    if (text !== null) order('/api/text', text);
  });

  $('send-alert').addEventListener('click', () => {
    const text = message();
    if (text === null) return;
    const seconds = Number($('alert-seconds').value) || 10;
    order('/api/alert', { text, effect: 'blink', align: 'center', seconds });
  });

  for (const button of root.querySelectorAll('[data-command]')) {
    button.addEventListener('click', () => order('/api/command', { command: button.dataset.command }));
  }
}
