// The Tarvik web console: the board as it is now, quick messages and commands, the show editor
// with its preview, pictures, and the other boards the broker knows. Each is a panel of its own
// (web/panels); what they share is in one store.

import { lang, t, translate } from './i18n.js';
import * as api from './api.js';
import { createStore } from './store.js';
import * as boards from './panels/boards.js';
import * as header from './panels/header.js';
import * as live from './panels/live.js';
import * as picture from './panels/picture.js';
import * as quick from './panels/quick.js';
import * as show from './panels/show.js';
import * as token from './panels/token.js';

// Also: `state` (the agent's), `show` (the show it plays), `taken` (the path of the last order
// it took from this page), `threshold` (for pictures) and `editor`.
const store = createStore({
  lang, authorized: true, live: null, streaming: false, preview: { frames: [], error: null }, picture: null,
});
// What tests and curious users may look at: the frames drawn, the preview's frames, the editor.
window.tvk = store.view(['live', 'streaming', 'preview', 'picture', 'editor']);

translate();
// The token panel first, so that it hears the first refused token.
const panels = { header, token, live, quick, show, picture, boards };
for (const [name, panel] of Object.entries(panels)) {
  panel.mount(document.querySelector(`[data-panel="${name}"]`), { api, t, store });
}
