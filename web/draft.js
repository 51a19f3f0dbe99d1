// The show editor's draft: what the owner has edited and not yet saved, kept in the browser's
// storage for each board so that a reload, a message sent or a failed save loses nothing. A
// draft remembers the saved show it was made from (its base), so that the page can tell a show
// saved elsewhere meanwhile from its own unsaved edits.

// `value` as JSON with every object's keys in order, so that two shows that differ only in the
// order of their fields compare equal.
export function canonicalJson(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (value && typeof value === 'object') {
    const fields = Object.keys(value).sort().filter((key) => value[key] !== undefined)
      .map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`);
    return `{${fields.join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

export function sameShow(a, b) {
  return canonicalJson(a) === canonicalJson(b);
}

// The storage key of `board`'s draft on the console at `host`.
export function draftKey(host, board) {
  return `tvk-draft:${host}:${board}`;
}

// Keeps one board's draft in `storage` (localStorage, or anything with its three methods).
export class DraftStore {
  constructor(storage, key) {
    this.storage = storage;
    this.key = key;
  }

  // {show, base} as kept, or null when none is kept or what is kept is unreadable.
  read() {
    let kept = null;
    try {
      kept = JSON.parse(this.storage.getItem(this.key) ?? 'null');
    } catch {
      return null;
    }
    const fine = kept && typeof kept === 'object' && kept.show && typeof kept.show === 'object';
    return fine ? { show: kept.show, base: kept.base ?? null } : null;
  }

  // Keeps `show` as the draft made from `base`; false when the storage refuses it (full), in
  // which case the draft lives on in the page only.
  write(show, base) {
    try {
      this.storage.setItem(this.key, JSON.stringify({ show, base }));
      return true;
    } catch {
      return false;
    }
  }

  drop() {
    this.storage.removeItem(this.key);
  }
}

// What the page does with the show the agent plays (`saved`) and the draft kept (`kept`, or
// null): `{show, base, state}` where state is
//   'clean'    no draft, or one that is the saved show: the saved show is edited;
//   'unsaved'  a draft made from the saved show: it is edited, the saved show its base;
//   'conflict' a draft made from another show than the one saved now: the draft is edited and the
//              page asks whether to keep it (its base becomes the saved show) or drop it.
export function resume(saved, kept) {
  if (!kept || sameShow(kept.show, saved)) return { show: saved, base: saved, state: 'clean' };
  if (sameShow(kept.base, saved)) return { show: kept.show, base: saved, state: 'unsaved' };
  return { show: kept.show, base: saved, state: 'conflict' };
}

// A message added to the programme as one more text item: at the end of the whole board's list,
// or of the first zone's. Its braces are written double, so that the show takes them as they are
// and not as values. Changes `show` and gives it.
export function addMessage(show, text) {
  const item = { text: text.replace(/[{}]/g, (brace) => brace + brace) };
  if (Array.isArray(show.zones) && show.zones.length > 0) {
    show.zones[0].items ??= [];
    show.zones[0].items.push(item);
  } else {
    show.items ??= [];
    show.items.push(item);
  }
  return show;
}
