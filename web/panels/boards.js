// The other boards the broker knows, each with a link to its console.

import { describeItem, finder, poller, say, whenAuthorized } from '../panel.js';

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

  function entry(board) {
    const li = document.createElement('li');
    li.className = board.online ? 'online' : 'offline';
    li.dataset.board = board.id;
    const name = document.createElement('strong');
    name.textContent = board.id;
    const status = document.createElement('span');
    status.textContent = `${board.online ? t('online') : t('offline')}, ${describeItem(board.item, t)}`;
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

  const refresh = poller({ api, store }, '/api/boards', 5000, (boards) => {
    $('boards').replaceChildren(...boards.map(entry));
    say($('boards-status'), boards.length ? '' : t('noBoards'));
  }, (error) => say($('boards-status'), error instanceof api.Refused ? t('noBoardList') : t('failed'), 'bad'));

  whenAuthorized(store, refresh);
}
