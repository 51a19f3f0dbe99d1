// Talking to the agent: JSON requests with the bearer token when one is kept, and the frame
// stream read with fetch() so that the token travels in the header there too.

const tokenKey = `tvk-token:${location.host}`;

export function storedToken() {
  return localStorage.getItem(tokenKey) ?? '';
}

export function storeToken(token) {
  if (token) localStorage.setItem(tokenKey, token);
  else localStorage.removeItem(tokenKey);
}

// Raised when the agent refuses the token (or asks for one); the page then asks for it.
export class Unauthorized extends Error {
  constructor(hadToken) {
    super('unauthorized');
    this.hadToken = hadToken;
  }
}

// An order the agent read and refused: `message` says what is wrong and where (the agent's English
// sentence); `zone` and `item` (from 1) and `field` (its JSON name) give the place when the agent
// names one: 0 and '' when not; `refusal` is the agent's answer whole, its code and numbers with
// it (see refusals.js).
export class Refused extends Error {
  constructor(message, refusal = {}) {
    super(message);
    const { zone, item, field } = refusal;
    this.refusal = { ...refusal, error: message };
    this.zone = Number.isInteger(zone) && zone > 0 ? zone : 0;
    this.item = Number.isInteger(item) && item > 0 ? item : 0;
    this.field = typeof field === 'string' ? field : '';
  }
}

const unauthorizedListeners = new Set();

export function onUnauthorized(listener) {
  unauthorizedListeners.add(listener);
}

function headers(extra = {}) {
  const token = storedToken();
  return token ? { ...extra, Authorization: `Bearer ${token}` } : extra;
}

function checkAuthorized(response) {
  if (response.status !== 401) return;
  const error = new Unauthorized(storedToken() !== '');
  for (const listener of unauthorizedListeners) listener(error);
  throw error;
}

async function answerOf(response) {
  checkAuthorized(response);
  const type = response.headers.get('Content-Type') ?? '';
  const body = type.includes('json') ? await response.json() : await response.text();
  if (!response.ok) {
    const refusal = typeof body === 'object' && body !== null ? body : {};
    throw new Refused(refusal.error || `HTTP ${response.status}`, refusal);
  }
  return body;
}

// `cache` 'no-cache' for an answer the agent tags (an ETag): the browser keeps it and asks
// whether it changed.
export async function getJson(path, cache = 'no-store') {
  return answerOf(await fetch(path, { headers: headers(), cache }));
}

// `body`: a string is sent as it is (plain text), anything else as JSON.
export async function post(path, body) {
  const text = typeof body === 'string';
  return answerOf(await fetch(path, {
    method: 'POST',
    headers: headers({ 'Content-Type': text ? 'text/plain; charset=utf-8' : 'application/json' }),
    body: text ? body : JSON.stringify(body),
  }));
}

// Reads the agent's event stream until it ends or `signal` aborts: the frames (unnamed events,
// one 360-digit hex frame each) and the named ones (`state` and `boards`, JSON), each sent when
// the stream opens and when it changes. Calls onOpen once the agent has taken the request,
// onFrame for every frame, onEvent(name, value) for the others.
export async function streamFrames({ onOpen, onFrame, onEvent = () => {} }, signal) {
  const response = await fetch('/api/frames', { headers: headers(), signal, cache: 'no-store' });
  checkAuthorized(response);
  if (!response.ok || !response.body) throw new Error(`HTTP ${response.status}`);
  onOpen();
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let pending = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    pending += value.replace(/\r\n?/g, '\n');
    let end;
    while ((end = pending.indexOf('\n\n')) >= 0) {
      const lines = pending.slice(0, end).split('\n');
      pending = pending.slice(end + 2);
      const field = (name) => lines.filter((line) => line.startsWith(`${name}:`))
        .map((line) => line.slice(name.length + 1).trim()).join('');
      const data = field('data');
      const name = field('event');
      if (!data) continue;
      if (!name) onFrame(data);
      else onEvent(name, JSON.parse(data));
    }
  }
}
