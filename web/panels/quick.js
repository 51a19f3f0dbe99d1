// A quick message, shown for a while (after which the programme goes on where it was), added to
// the programme, or sent as an alert; the message on the board with its end; and the commands.

import { agentLimits, describeFailure, finder, say } from '../panel.js';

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

  // Seconds from now to the end of the local day, at least one.
  function untilMidnight() {
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
    return Math.max(1, Math.floor((midnight - now) / 1000));
  }

  // "Until I clear it" stands as long as the agent lets a message stand, or until Remove.
  async function forSeconds() {
    const chosen = $('message-for').value;
    if (chosen === 'day') return untilMidnight();
    if (chosen === 'cleared') return (await agentLimits({ api, store })).messageSeconds.max;
    return Number(chosen);
  }

  $('show-text').addEventListener('click', async () => {
    const text = message();
    if (text === null) return;
    try {
      order('/api/text', { text, for: await forSeconds() });
    } catch (error) {
      say($('quick-status'), describeFailure(error, { api, t }), 'bad');
    }
  });

  // The message as one more item of the programme, through the show editor's draft, so that
  // what the owner is editing there stays.
  $('add-to-show').addEventListener('click', async () => {
    const text = message();
    if (text === null) return;
    const outcome = await store.get('addMessage')?.(text);
    if (outcome === 'saved') say($('quick-status'), t('added'), 'good');
    else if (outcome === 'draft') say($('quick-status'), t('addedToDraft'), 'warn');
    else say($('quick-status'), t('notAdded'), 'bad');
  });

  // The alert or message on the board, with when it ends and a button to remove it.
  store.subscribe('state', (state) => {
    const showing = state.alert === true && typeof state.text === 'string';
    $('message-now').hidden = !showing;
    if (!showing) return;
    const ends = typeof state.ends === 'string' ? state.ends.slice(11, 16) : null;
    $('message-now-text').textContent = ends
      ? t('messageUntil', { time: ends, text: state.text })
      : t('messageNow', { text: state.text });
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
