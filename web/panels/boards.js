// The other boards the broker knows, each with a link to its console. The list comes over the
// agent's event stream (see live.js); while the stream is down, no board is shown as online.

import { finder, say } from '../panel.js';
import { describeItem } from '../words.js';

// The HOST:PORT of a console address exactly as an agent publishes it, `http://HOST:PORT/` or
// `https://HOST:PORT/` (HOST a name or an IP literal, no user, path, query or fragment); null for
// anything else, since any broker client may write a board's state.
function consoleAddress(value) {
  if (typeof value !== 'string') return null;
  let url;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  const address = `${url.hostname}:${url.port || (url.protocol === 'http:' ? 80 : 443)}`;
  return value === `${url.protocol}//${address}/` ? address : null;
}

export function mount(root, { api, t, store }) {
  const $ = finder(root);

  function entry(board, live) {
    const li = document.createElement('li');
    li.className = !live ? 'unknown' : board.online ? 'online' : 'offline';
    li.dataset.board = board.id;
    const name = document.createElement('strong');
    name.textContent = board.id;
    const status = document.createElement('span');
    // Online with its port not open is said so: the board itself shows nothing then.
    const portTrouble = typeof board.port === 'string' && board.port !== 'open';
    const reach = !live ? t('boardUnknown') : !board.online ? t('offline')
      : portTrouble ? t('onlinePortTrouble', { port: board.port }) : t('online');
    if (live && board.online && portTrouble) li.className = 'port-trouble';
    status.textContent = `${reach}, ${describeItem(board, t)}`;
    li.append(name, status);
    const own = `${location.protocol}//${location.host}/`;
    const address = consoleAddress(board.console);
    if (board.console && board.console === own) {
      li.append(Object.assign(document.createElement('em'), { textContent: t('thisBoard') }));
    } else if (address) {
      const link = Object.assign(document.createElement('a'), {
        href: board.console, textContent: address, title: t('openConsole'),
      });
      if (store.get('lang') === 'en') link.search = '?lang=en';
      li.append(link);
    }
    return li;
  }

  function render() {
    const boards = store.get('boards');
    if (!Array.isArray(boards)) return;
    const live = store.get('streaming') === true;
    // A board whose entry reads the same keeps its element (and the focus on its link).
    const shown = new Map([...$('boards').children].map((li) => [li.dataset.board, li]));
    $('boards').replaceChildren(...boards.map((board) => {
      const li = entry(board, live);
      const old = shown.get(board.id);
      return old?.isEqualNode(li) ? old : li;
    }));
    say($('boards-status'), boards.length ? '' : t('noBoards'));
  }

  store.subscribe('boards', render);
  store.subscribe('streaming', render);
}
