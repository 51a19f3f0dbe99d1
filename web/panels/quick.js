// A quick message, shown for a while (after which the programme goes on where it was), added to
// the programme, or sent as an alert; the message on the board with its end; and the commands.

import { agentLimits, describeFailure, finder, say } from '../panel.js';
import { messageNowText } from '../words.js';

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
      const seconds = await forSeconds();
      if ($('message-for').value === 'cleared') rememberUntilRemoved(text, seconds);
      order('/api/text', { text, for: seconds });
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

  // The alert or message on the board, with when it ends and a button to remove it. A message
  // this page sent to stand until removed is said so, without the end the agent gives it.
  const untilRemovedKey = `tvk-until-removed:${location.host}`;
  store.subscribe('state', (state) => {
    const said = messageNowText(state, t, { untilRemoved: sentUntilRemoved(state) });
    // The focus on "Remove" as its line goes moves to the message's text, not to the page.
    if (said === null && $('message-now').contains(document.activeElement)) $('message-text').focus();
    $('message-now').hidden = said === null;
    if (said !== null) $('message-now-text').textContent = said;
  });

  function sentUntilRemoved(state) {
    try {
      const sent = JSON.parse(localStorage.getItem(untilRemovedKey));
      return sent !== null && state.alertKind === 'message' && state.text === sent.text &&
        typeof state.ends === 'string' && Date.parse(state.ends) >= sent.longest - 60000;
    } catch {
      return false;
    }
  }

  function rememberUntilRemoved(text, seconds) {
    try {
      localStorage.setItem(untilRemovedKey, JSON.stringify({ text, longest: Date.now() + seconds * 1000 }));
    } catch {
      // Without the browser's storage the message is said with the end the agent gives it.
    }
  }

  // The alert form: priority, how long it shows, how long it may wait for its turn, and where;
  // what the agent would refuse is refused here, by the agent's limits.
  agentLimits({ api, store }).then((limits) => {
    $('alert-seconds').min = limits.seconds.min;
    $('alert-seconds').max = limits.seconds.max;
    $('alert-lifetime').min = limits.messageSeconds.min;
    $('alert-lifetime').max = limits.messageSeconds.max;
  }, () => {});

  // The zones of the show the board plays, when it has zones.
  store.subscribe('show', (show) => {
    const zones = Array.isArray(show?.zones) ? show.zones.length : 0;
    const chosen = $('alert-zone').value;
    $('alert-zone').replaceChildren(
      Object.assign(document.createElement('option'), { value: '', textContent: t('alertWholeBoard') }),
      ...Array.from({ length: zones }, (_, index) => Object.assign(document.createElement('option'), {
        value: String(index + 1), textContent: t('alertInZone', { n: index + 1 }),
      })));
    $('alert-zone').value = Number(chosen) <= zones ? chosen : '';
    $('alert-zone-label').hidden = zones === 0;
  });

  // The number in `input` when it lies in `bounds` (empty allowed when `optional`); otherwise the
  // input is marked, focused and its words said, and undefined comes back.
  function numberIn(input, bounds, optional, words) {
    const value = input.value.trim();
    const number = Number(value);
    const fine = (optional && value === '') ||
      (value !== '' && Number.isFinite(number) && number >= bounds.min && number <= bounds.max);
    input.setAttribute('aria-invalid', String(!fine));
    if (fine) return value === '' ? null : number;
    say($('quick-status'), t(words, bounds), 'bad');
    input.focus();
    return undefined;
  }

  $('send-alert').addEventListener('click', async () => {
    const text = message();
    if (text === null) return;
    let limits;
    try {
      limits = await agentLimits({ api, store });
    } catch (error) {
      say($('quick-status'), describeFailure(error, { api, t }), 'bad');
      return;
    }
    const seconds = numberIn($('alert-seconds'), limits.seconds, false, 'alertSecondsRange');
    if (seconds === undefined) return;
    const lifetime = numberIn($('alert-lifetime'), limits.messageSeconds, true, 'alertLifetimeRange');
    if (lifetime === undefined) return;
    const priority = Number(root.querySelector('input[name="alert-priority"]:checked')?.value ?? 3);
    const alert = { text, effect: 'blink', align: 'center', seconds, priority };
    if (lifetime !== null) alert.lifetime = lifetime;
    if ($('alert-zone').value) alert.zone = Number($('alert-zone').value);
    order('/api/alert', alert);
  });

  for (const button of root.querySelectorAll('[data-command]')) {
    button.addEventListener('click', () => order('/api/command', { command: button.dataset.command }));
  }
}
