// The agent's refusals in the page's language. Beside its English sentence, a refusal carries a
// stable code and the numbers the sentence quotes ({"error", "code", "field", "min", "max",
// "found", "expected", "item", "zone"}); the page words the code itself, names the field as the
// page does, and falls back to the sentence for a code it does not know.

// The codes the page has words for, as the agent names them.
export const RefusalCodes = ['json', 'type', 'missing', 'unknown', 'range', 'empty', 'too-long',
  'file', 'busy', 'size', 'other'];

const Expected = ['number', 'whole number', 'text', 'list', 'object', 'boolean'];

const wordKey = (kind, name) => `refusal-${kind}-${name.replace(/ /g, '-')}`;

// The word of `key` when the page has one for it, else `otherwise`.
function wordOr(t, key, otherwise) {
  const word = t(key);
  return word === key ? otherwise : word;
}


// `refusal`: the agent's answer (or anything with its members); `t`: the page's words. With
// `place`, the zone and item it names lead; the field it names always does.
export function refusalText(refusal, t, { place = true } = {}) {
  const sentence = typeof refusal?.error === 'string' ? refusal.error : '';
  const code = refusal?.code;
  if (!RefusalCodes.includes(code)) return sentence;
  const count = (value) => (Number.isInteger(value) && value > 0 ? value : 0);
  const expected = typeof refusal.expected === 'string' ? refusal.expected : '';
  const what = t(`refusal-${code}`, {
    min: refusal.min ?? '', max: refusal.max ?? '', m: sentence,
    found: typeof refusal.found === 'string' ? t('refusal-quoted', { s: refusal.found }) : refusal.found ?? '',
    expected: Expected.includes(expected) ? t(wordKey('expected', expected)) : expected,
  });
  const parts = [];
  if (place && count(refusal.zone)) parts.push(t('refusal-zone', { n: refusal.zone }));
  if (place && count(refusal.item)) parts.push(t('refusal-item', { n: refusal.item }));
  const head = parts.join(', ');
  const field = typeof refusal.field === 'string' && refusal.field
    ? wordOr(t, wordKey('field', refusal.field), `"${refusal.field}"`) : '';
  return [head, field, what].filter(Boolean).join(': ');
}
