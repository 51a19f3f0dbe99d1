// What the agent would refuse in a show, found before it is sent: an empty text, and numbers out
// of the ranges the agent gives in its limits (GET /api/limits). Each problem has the shape of the
// agent's refusal (zone and item from 1, 0 for none; the field's JSON name; the message), so that
// the editor marks it by the field the same way.

const Sources = ['text', 'data', 'clock'];

// `t(key, values)` gives the page's words; `limits` is the agent's answer.
export function showProblems(show, limits, t) {
  const problems = [];
  const add = (zone, item, field, message) => problems.push({ zone, item, field, message });
  const range = (value, { min, max }) => typeof value !== 'number' || !(value >= min && value <= max);

  const checkItems = (items, zone) => items.forEach((item, index) => {
    const at = index + 1;
    const source = Sources.find((field) => field in item) ?? 'text';
    if (source === 'text' && (typeof item.text !== 'string' || item.text.trim() === '')) {
      add(zone, at, 'text', t('emptyItemText'));
    }
    if (source === 'clock' && (typeof item.clock !== 'string' || item.clock === '')) {
      add(zone, at, 'clock', t('emptyClock'));
    } else if (source === 'clock' && item.clock.length > limits.clockFormat) {
      add(zone, at, 'clock', t('tooLong', { n: limits.clockFormat }));
    }
    const ranges = [['seconds', limits.seconds], ['speed', limits.speed], ['repeat', limits.repeat],
      ['in-seconds', limits.transitionSeconds], ['out-seconds', limits.transitionSeconds]];
    for (const [field, bounds] of ranges) {
      if (field in item && range(item[field], bounds)) add(zone, at, field, t('outOfRange', bounds));
    }
    for (const field of ['speed', 'repeat']) {
      if (field in item && !Number.isInteger(item[field]) && !range(item[field], limits[field])) {
        add(zone, at, field, t('wholeNumber'));
      }
    }
  });

  if (Array.isArray(show.zones)) {
    if (show.zones.length > limits.zones) add(0, 0, 'zones', t('tooManyZones', { n: limits.zones }));
    show.zones.forEach((zone, index) => {
      const [first, last] = Array.isArray(zone.columns) ? zone.columns : [];
      const fine = Number.isInteger(first) && Number.isInteger(last) && first >= 0 &&
        first <= last && last < limits.columns;
      if (!fine) add(index + 1, 0, 'columns', t('badColumns', { max: limits.columns - 1 }));
      checkItems(zone.items ?? [], index + 1);
    });
  } else {
    checkItems(show.items ?? [], 0);
  }

  for (const [name, source] of Object.entries(show.values ?? {})) {
    if (source && typeof source === 'object' && 'stale' in source &&
        (!Number.isInteger(source.stale) || range(source.stale, limits.staleSeconds))) {
      add(0, 0, 'values', `"values": ${JSON.stringify(name)}: "stale": ${t('outOfRange', limits.staleSeconds)}`);
    }
  }
  return problems;
}
