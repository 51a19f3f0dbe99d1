// What the page says of the board's state: what has the board (an item of the show, in its zone
// when the show has zones; a timed message; an alert, in its zone when it has one) and until
// when, the date as well as the time when that is not today.

import { sourceOf } from './editor.js';

// "YYYY-MM-DDTHH:MM:SS" (the agent's local time) as a Date of the page's clock.
function localTime(text) {
  const [date, time = ''] = text.split('T');
  const [year, month, day] = date.split('-').map(Number);
  const [hours = 0, minutes = 0, seconds = 0] = time.split(':').map(Number);
  return new Date(year, month - 1, day, hours, minutes, seconds);
}

// When `ends` is, for a person at `now`: "07:31" today, "9 января, 07:31" on another day (with
// the year when that is another year).
export function endText(ends, now, t) {
  const end = localTime(ends);
  const time = ends.slice(11, 16);
  if (end.toDateString() === now.toDateString()) return time;
  const options = { day: 'numeric', month: 'long' };
  if (end.getFullYear() !== now.getFullYear()) options.year = 'numeric';
  return t('dateAndTime', { date: end.toLocaleDateString(t('locale'), options), time });
}

// What has the board, from a state (or a board list's entry): its "item" (an index from 0,
// "live", "alert" or none) and, for "alert", its "alertKind" and "alertZone"; with the show it
// plays, a text or clock item is followed by its text, and an item of a zoned show is said to be
// of the first zone, which the state speaks of.
export function describeItem(state, t, show = null) {
  const item = state?.item;
  if (item === 'live') return t('itemLive');
  if (item === 'alert') {
    if (state.alertKind === 'message') return t('itemMessage');
    return state.alertZone ? t('itemAlertInZone', { zone: state.alertZone }) : t('itemAlert');
  }
  if (item === null || item === undefined) return t('itemNone');
  if (typeof item !== 'number') return String(item);
  const zoned = Array.isArray(show?.zones);
  const shown = zoned ? show.zones[0]?.items?.[item] : show?.items?.[item];
  const source = shown ? sourceOf(shown) : null;
  const what = source === 'text' || source === 'clock' ? ` — ${shown[source]}` : '';
  return (zoned ? t('itemInZone', { zone: 1, n: item + 1 }) : t('itemNumber', { n: item + 1 })) + what;
}

// The message or alert on the board, with its end, when the state has one with a text; null
// otherwise. `untilRemoved`: the page sent it to stand until removed, so no end is given.
export function messageNowText(state, t, { now = new Date(), untilRemoved = false } = {}) {
  if (state?.alert !== true || typeof state.text !== 'string') return null;
  const text = state.text;
  const ends = typeof state.ends === 'string' ? endText(state.ends, now, t) : null;
  if (state.alertKind === 'message') {
    if (untilRemoved) return t('messageUntilRemoved', { text });
    return ends ? t('messageUntil', { time: ends, text }) : t('messageNow', { text });
  }
  const priority = Number.isInteger(state.alertPriority) ? t(`priority${state.alertPriority}Name`) : '';
  if (state.alertZone) return t('alertInZoneNow', { zone: state.alertZone, text });
  if (ends) return t('alertUntil', { priority, time: ends, text });
  return t('alertNow', { priority, text });
}

// The board now in words, for its canvas: what has it, with the text on it.
export function boardInWords(state, t, show = null) {
  if (state?.cleared && state.item !== 'live') return t('cleared');
  const what = describeItem(state, t, show);
  return state?.item === 'alert' && typeof state.text === 'string' ? `${what}: «${state.text}»` : what;
}

// A show in words, for the preview's canvas: each item's text, clock or picture, zone by zone.
export function showInWords(show, t) {
  const itemWords = (item) => {
    const source = sourceOf(item);
    if (source === 'clock') return `${t('kindClock')} ${item.clock}`;
    if (source === 'data') return t('kindPicture');
    return `«${item.text ?? ''}»`;
  };
  const list = (items) => (items?.length ? items.map(itemWords).join(', ') : t('itemNone'));
  if (Array.isArray(show?.zones)) {
    return show.zones.map((zone, index) => `${t('zone', { n: index + 1 })}: ${list(zone.items)}`).join('; ');
  }
  return list(show?.items);
}
