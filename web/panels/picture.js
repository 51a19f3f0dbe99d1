// Pictures: drawn light by light (with the pen, the eraser, lines, rectangles and text in the
// agent's font), or made from a .tvk file or an image lit where it is bright enough; then added
// to the show as an item, or put back into the item whose picture is being edited. The drawing
// itself is picture-model.js; this panel only turns pointers and buttons into its edits.
//
// A file that cannot be read is not taken: the picture stays as it was and the note says so.

import { drawLights, hexFromBytes, LightBoard, Rows, snapToDevicePixels } from '../board.js';
import { agentLimits, finder, say } from '../panel.js';
import { decodeImage, imageColumns, isTvkFile } from '../picture.js';
import { fontFromAnswer, PictureModel } from '../picture-model.js';

// The CSS pixels of a light in the editor: big enough for a finger.
const CellPixels = 18;

export function mount(root, { api, t, store }) {
  const $ = finder(root);
  const canvas = $('picture-canvas');
  const preview = new LightBoard($('picture-preview'));
  let model = PictureModel.blank(Number($('picture-width').value));
  let source = null;  // the image a file gave, converted again as the threshold moves
  let editing = null;  // {label, put(data)}: the item whose picture this is
  let font = null;  // the agent's, asked for once it is needed
  let limitsAsked = null;
  let cursor = [0, 0];  // the light the keys draw at

  // The widest picture the agent takes, once its limits are known.
  function most() {
    // Without them (the agent out of reach), the picture is as wide as asked: the agent says
    // so when it is sent.
    limitsAsked ??= agentLimits({ api, store }).then((limits) => {
      model.most = limits.pictureColumns;
      $('picture-width').max = String(limits.pictureColumns);
      return limits.pictureColumns;
    }, () => {
      limitsAsked = null;
      return model.most;
    });
    return limitsAsked;
  }

  // ---- drawing the picture -------------------------------------------------------------------
  function render() {
    const ratio = window.devicePixelRatio || 1;
    const pitch = Math.max(2, Math.round(CellPixels * ratio));
    const gap = Math.max(1, Math.round(pitch / 9));
    canvas.width = pitch * model.width;
    canvas.height = pitch * Rows;
    canvas.style.width = `${canvas.width / ratio}px`;
    canvas.style.height = `${canvas.height / ratio}px`;
    const context = canvas.getContext('2d');
    context.fillStyle = '#120b08';
    context.fillRect(0, 0, canvas.width, canvas.height);
    drawLights(context, model.columns, [[0, model.width - 1]],
      { pitch, light: pitch - gap, gap, round: false });
    if (document.activeElement === canvas) {
      // Where the keys draw: a frame round that light.
      const [x, y] = cursor;
      context.strokeStyle = '#7dd3fc';
      context.lineWidth = Math.max(1, gap);
      context.strokeRect(x * pitch + gap / 2, y * pitch + gap / 2, pitch - gap, pitch - gap);
    }
    canvas.setAttribute('aria-label', t('pictureCanvas', { n: model.width }));
    snapToDevicePixels(canvas, ratio);
  }

  // After every edit: the picture drawn, its strip as on the board, the buttons.
  function changed() {
    cursor = [Math.min(cursor[0], Math.max(0, model.width - 1)), cursor[1]];
    render();
    const hex = hexFromBytes(model.columns);
    canvas.dataset.columns = hex;
    $('picture-preview').dataset.columns = hex;
    preview.resize(model.width);
    preview.show(model.columns);
    store.set('picture', model.columns);
    $('picture-undo').disabled = !model.canUndo;
    $('picture-redo').disabled = !model.canRedo;
    $('add-picture').disabled = model.width === 0;
    $('picture-width').value = String(model.width);
  }

  function edit(change) {
    change();
    changed();
  }

  // ---- pointers: mouse, pen and touch alike -------------------------------------------------
  const tool = () => root.querySelector('input[name="picture-tool"]:checked').value;
  let stroke = null;  // {tool, from: [x, y], last: [x, y], on}

  function cellAt(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) / box.width) * model.width);
    const y = Math.floor(((event.clientY - box.top) / box.height) * Rows);
    return [Math.max(0, Math.min(model.width - 1, x)), Math.max(0, Math.min(Rows - 1, y))];
  }

  function drawTo([x, y]) {
    const { from, last, on } = stroke;
    if (stroke.tool === 'pen' || stroke.tool === 'eraser') {
      model.line(last[0], last[1], x, y, on);
    } else {
      model.restart();
      if (stroke.tool === 'line') model.line(from[0], from[1], x, y, on);
      else model.rect(from[0], from[1], x, y, on, $('picture-filled').checked);
    }
    stroke.last = [x, y];
    changed();
  }

  canvas.addEventListener('pointerdown', async (event) => {
    if (event.button !== 0 || model.width === 0) return;
    event.preventDefault();
    const cell = cellAt(event);
    if (tool() === 'text') {
      await stampAt(cell[0]);
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    stroke = { tool: tool(), from: cell, last: cell, on: tool() !== 'eraser' };
    model.begin();
    drawTo(cell);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!stroke) return;
    const cell = cellAt(event);
    if (cell[0] !== stroke.last[0] || cell[1] !== stroke.last[1]) drawTo(cell);
  });
  for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    canvas.addEventListener(name, () => {
      if (!stroke) return;
      stroke = null;
      model.end();
      changed();
    });
  }

  // ---- keys: the arrows move a frame from light to light, Space or Enter uses the tool there
  canvas.addEventListener('focus', render);
  canvas.addEventListener('blur', render);
  canvas.addEventListener('keydown', async (event) => {
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (event.key in moves) {
      event.preventDefault();
      const [dx, dy] = moves[event.key];
      cursor = [Math.max(0, Math.min(model.width - 1, cursor[0] + dx)), Math.max(0, Math.min(Rows - 1, cursor[1] + dy))];
      render();
      return;
    }
    if (event.key !== ' ' && event.key !== 'Enter') return;
    event.preventDefault();
    const [x, y] = cursor;
    if (tool() === 'text') await stampAt(x);
    else edit(() => model.set(x, y, tool() === 'eraser' ? false : !model.lit(x, y)));
  });

  // ---- text in the agent's font -------------------------------------------------------------
  async function agentFont() {
    // The agent answers with an ETag: the browser keeps the font and asks whether it changed.
    font ??= api.getJson('/api/font', 'no-cache').then(fontFromAnswer);
    font.catch(() => { font = null; });
    return font;
  }

  async function stampAt(column) {
    const text = $('stamp-text').value;
    if (!text) {
      say($('picture-status'), t('pictureTextHint'));
      $('stamp-text').focus();
      return;
    }
    try {
      const face = await agentFont();
      edit(() => model.stamp(text, column, face));
    } catch (error) {
      say($('picture-status'), t('pictureNoFont', { m: error.message }), 'bad');
    }
  }

  $('stamp-append').addEventListener('click', async () => {
    const text = $('stamp-text').value;
    if (!text) {
      say($('picture-status'), t('pictureTextHint'));
      return;
    }
    try {
      const face = await agentFont();
      await most();
      edit(() => model.appendText(text, face));
    } catch (error) {
      say($('picture-status'), t('pictureNoFont', { m: error.message }), 'bad');
    }
  });

  // ---- the buttons ----------------------------------------------------------------------------
  $('picture-undo').addEventListener('click', () => edit(() => model.undo()));
  $('picture-redo').addEventListener('click', () => edit(() => model.redo()));
  $('picture-invert').addEventListener('click', () => edit(() => model.invert()));
  for (const button of root.querySelectorAll('[data-shift]')) {
    const [dx, dy] = button.dataset.shift.split(',').map(Number);
    button.addEventListener('click', () => edit(() => model.shift(dx, dy)));
  }
  $('picture-trim').addEventListener('click', () => edit(() => model.trim()));
  $('picture-set-width').addEventListener('click', async () => {
    await most();
    edit(() => model.setWidth(Number($('picture-width').value) || 1));
  });
  $('picture-new').addEventListener('click', async () => {
    await most();
    source = null;
    stopEditing();
    model = PictureModel.blank(Number($('picture-width').value) || 60, model.most);
    changed();
    say($('picture-status'), '');
  });

  // Undo and redo by the keyboard while the picture has the focus (or a control of the panel
  // that takes no text).
  root.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.target.matches('input[type="text"], input[type="number"]')) return;
    const key = event.key.toLowerCase();
    if (key === 'z' || key === 'y') {
      event.preventDefault();
      edit(() => (key === 'y' || event.shiftKey ? model.redo() : model.undo()));
    }
  });

  // ---- files ----------------------------------------------------------------------------------
  // Puts `columns` in the picture as one edit (undo brings the picture before back).
  function take(columns) {
    edit(() => model.replace(columns));
    say($('picture-status'), t('pictureReady', { n: model.width }));
  }

  function convert() {
    if (source) take(imageColumns(source, store.get('threshold'), model.most));
  }

  $('picture-file').addEventListener('change', async () => {
    const file = $('picture-file').files[0];
    if (!file) return;
    const notTaken = (why) => say($('picture-status'), t('pictureNotTaken', { name: file.name, why }), 'bad');
    try {
      await most();
      if (isTvkFile(file)) {
        const bytes = new Uint8Array(await file.arrayBuffer()).subarray(0, model.most);
        if (bytes.length === 0) {
          notTaken(t('pictureEmptyFile'));
          return;
        }
        source = null;
        take(bytes);
      } else {
        source = await decodeImage(file);
        convert();
      }
    } catch {
      notTaken(t('pictureUnreadable'));
    } finally {
      $('picture-file').value = '';
    }
  });

  const threshold = $('threshold');
  store.set('threshold', Number(threshold.value));
  threshold.addEventListener('input', () => {
    store.set('threshold', Number(threshold.value));
    $('threshold-value').textContent = threshold.value;
    convert();
  });

  // ---- into the show --------------------------------------------------------------------------
  $('add-picture').addEventListener('click', () => {
    if (model.width === 0) return;
    store.get('editor').add({
      data: model.toData(), effect: model.width > 180 ? 'scroll' : 'static', seconds: 5,
    });
    say($('picture-status'), t('pictureAdded'), 'good');
  });

  function stopEditing() {
    editing = null;
    $('picture-editing').hidden = true;
    $('picture-put').hidden = true;
  }

  // An item's "Draw…" button: its picture comes here, and goes back with "Put back".
  store.subscribe('pictureEdit', async (request) => {
    await most();
    editing = request;
    source = null;
    model = PictureModel.fromData(request.data, model.most);
    if (model.width === 0) model = PictureModel.blank(Number($('picture-width').value) || 60, model.most);
    changed();
    const put = t('picturePut', { item: request.label });
    $('picture-put').textContent = put;
    $('picture-put').hidden = false;
    $('picture-editing').textContent = t('pictureEditing', { item: request.label, put });
    $('picture-editing').hidden = false;
    say($('picture-status'), '');
    root.scrollIntoView({ block: 'start' });
    canvas.focus?.();
  });

  $('picture-put').addEventListener('click', () => {
    if (!editing) return;
    const { label } = editing;
    if (editing.put(model.toData())) say($('picture-status'), t('picturePutDone', { item: label }), 'good');
    else say($('picture-status'), t('pictureItemGone'), 'bad');
    stopEditing();
  });

  canvas.tabIndex = 0;
  changed();
  $('picture-undo').disabled = true;
  $('picture-redo').disabled = true;
}
