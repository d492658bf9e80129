// The tools dialog: frequency memories, the program's log and the CAT console.
import { page, send, set, setUI, listen, rxKey, rxFreq, rxMode } from '../core/store.js';
import {
  MEM_NAME_MAX, MEM_EMPTY, storeMemory, deleteMemory, memoryLine, recallSets, LOG_MAX, CONSOLE_MAX,
  pushCapped, trafficText, atBottom, COPIED,
} from './dialog_rules.js';
import { h, shell, key } from './dialog_kit.js';
import { bindText } from '../ui/texts_view.js';
import { tx } from '../core/texts.js';

const TABS = [['mem', 'tools.memories'], ['log', 'tools.log'], ['console', 'tools.console']];
const COPIED_MS = 1200;

// The memories: a name field, the store key and the list, a click on a line recalls it.
function memoriesPane() {
  const memName = h('input', { type: 'text', id: 'memName', placeholder: tx('tools.memName'), 'aria-label': tx('tools.memNameLabel'),
    maxlength: MEM_NAME_MAX, spellcheck: 'false', autocomplete: 'off' });
  const memList = h('ul', { id: 'memList', class: 'mem-list' });

  const sendMemories = () => send({ t: 'memories', data: page.memories });

  function drawMemories() {
    const list = Array.isArray(page.memories) ? page.memories : [];
    if (!list.length) {
      memList.replaceChildren(h('li', { class: 'mem-empty', text: tx(MEM_EMPTY) }));
      return;
    }
    memList.replaceChildren(...list.map((rec, i) => {
      const l = memoryLine(rec);
      return h('li', { class: 'mem-line', title: tx('tools.recall'), tabindex: '0', role: 'button',
        onclick: () => recall(rec),
        onkeydown: (e) => { if (e.key === 'Enter' && e.target === e.currentTarget) recall(rec); } },
      h('span', { class: 'mem-name', text: l.name }),
      h('span', { class: 'mem-freq', text: l.freq }),
      h('span', { class: 'mem-mode', text: l.mode }),
      h('button', { type: 'button', class: 'mem-del', text: '✕', title: tx('tools.delete'), 'aria-label': tx('tools.delete'),
        onclick: (e) => {
          e.stopPropagation();
          page.memories = deleteMemory(page.memories, i);
          drawMemories();
          sendMemories();
        } }));
    }));
  }

  function recall(rec) {
    for (const [k, v] of recallSets(rec, rxKey(), 'modeSet')) set(k, v);
  }

  function storeCurrent() {
    const list = storeMemory(Array.isArray(page.memories) ? page.memories : [], memName.value, rxFreq(), rxMode());
    if (!list) return;
    page.memories = list;
    memName.value = '';
    drawMemories();
    sendMemories();
  }
  memName.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); storeCurrent(); } });

  const pane = h('div', { class: 'pane', dataset: { pane: 'mem' } },
    h('div', { class: 'mem-add' }, memName, key('memStore', tx('tools.store'), storeCurrent)),
    memList);
  // The frequencies are written the language's way.
  listen('language', drawMemories);
  return { pane, draw: drawMemories };
}

// The program's log, following its end unless scrolled back.
function logPane() {
  const view = h('div', { id: 'logView', class: 'textview' });
  const pane = h('div', { class: 'pane', dataset: { pane: 'log' } }, view);

  function append(lines) {
    const follow = atBottom(view.scrollTop, view.clientHeight, view.scrollHeight);
    view.append(...lines.map((l) => h('div', { text: l })));
    while (view.childElementCount > LOG_MAX) view.firstElementChild.remove();
    if (follow) view.scrollTop = view.scrollHeight;
  }
  return { pane, view, append };
}

// The CAT console: the traffic drawn once a frame, pause and copy keys, a command line.
function consolePane() {
  const view = h('div', { id: 'catView', class: 'textview console' });
  const catCmd = h('input', { type: 'text', id: 'catCmd', placeholder: tx('tools.catCmd'),
    'aria-label': tx('tools.catCmdLabel'), spellcheck: 'false', autocomplete: 'off' });
  let paused = false;
  const waiting = []; // [dir, text] lines not yet drawn
  let frameAsked = false;

  const pauseKey = key('catPause', tx('tools.pause'), () => {
    paused = !paused;
    bindText(pauseKey, tx(paused ? 'tools.resume' : 'tools.pause'));
    pauseKey.classList.toggle('lit', paused);
    pauseKey.setAttribute('aria-pressed', String(paused));
    if (!paused) flush();
  });

  function flush() {
    frameAsked = false;
    // Lines that arrived just before the pause wait for the resume with the view still.
    if (paused || !waiting.length) return;
    const follow = atBottom(view.scrollTop, view.clientHeight, view.scrollHeight);
    const lines = waiting.splice(0);
    view.append(...lines.map(([dir, text]) =>
      h('div', { class: dir === 'tx' ? 'tx' : 'rx', text: trafficText(dir, text) })));
    while (view.childElementCount > CONSOLE_MAX) view.firstElementChild.remove();
    if (follow) view.scrollTop = view.scrollHeight;
  }

  function traffic(dir, text) {
    if (paused || typeof text !== 'string') return;
    pushCapped(waiting, [[dir, text]], CONSOLE_MAX);
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(flush);
    }
  }

  function sendCommand() {
    const c = catCmd.value.trim();
    if (!c) return;
    send({ t: 'raw', c });
    catCmd.value = '';
  }
  catCmd.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); sendCommand(); } });

  const pane = h('div', { class: 'pane', dataset: { pane: 'console' } }, view,
    h('div', { class: 'cat-line' }, catCmd, pauseKey, copyKey(view), key('catSend', tx('tools.send'), sendCommand)));
  return { pane, view, traffic, focus: () => catCmd.focus() };
}

// Copies the console's lines; where the clipboard is refused, selects them for a manual copy.
function copyKey(view) {
  let copiedTimer = null;
  const k = key('catCopy', tx('tools.copy'), async () => {
    const text = [...view.children].map((d) => d.textContent).join('\n');
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      const range = document.createRange();
      range.selectNodeContents(view);
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      return;
    }
    bindText(k, tx(COPIED));
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => bindText(k, tx('tools.copy')), COPIED_MS);
  });
  return k;
}

export function createToolsDialog(frame) {
  let tab = 'mem';
  const memories = memoriesPane();
  const log = logPane();
  const cat = consolePane();

  const tabKeys = TABS.map(([v, name]) => h('button', { type: 'button', role: 'tab', id: 'tab-' + v, class: 'tab',
    text: tx(name), dataset: { tab: v }, onclick: () => choose(v) }));
  const panes = [memories.pane, log.pane, cat.pane];

  const monitoring = () => frame.isOpen() && tab === 'console';

  function show(t) {
    tab = TABS.some(([v]) => v === t) ? t : 'mem';
    for (const b of tabKeys) {
      const on = b.dataset.tab === tab;
      b.classList.toggle('lit', on);
      b.setAttribute('aria-selected', String(on));
    }
    for (const p of panes) p.hidden = p.dataset.pane !== tab;
  }

  function choose(t) {
    show(t);
    setUI('tab', tab);
    send({ t: 'monitor', on: monitoring() });
    if (tab === 'console') cat.focus();
  }

  const el = shell('dlgTools', tx('tools.title'),
    [h('div', { class: 'tabs', role: 'tablist' }, tabKeys), ...panes],
    [key('toolsClose', tx('dlg.close'), () => frame.close(), { primary: true })], { wide: true });
  show('mem');
  memories.draw();

  return {
    el,
    onOpen: (arg) => {
      if (arg !== undefined && arg !== tab && TABS.some(([v]) => v === arg)) {
        setUI('tab', arg);
      }
      show(page.ui?.tab);
    },
    afterOpen: () => {
      if (tab === 'console') send({ t: 'monitor', on: true });
      for (const v of [log.view, cat.view]) v.scrollTop = v.scrollHeight;
    },
    onClose: () => send({ t: 'monitor', on: false }),
    // A hello: the stored tab, the memories and the log from the server's copy.
    hello: (logs) => {
      show(page.ui?.tab);
      memories.draw();
      log.view.replaceChildren();
      log.append(logs.filter((l) => typeof l === 'string').slice(-LOG_MAX));
      if (monitoring()) send({ t: 'monitor', on: true }); // a restarted server starts without
    },
    log: (line) => { if (typeof line === 'string') log.append([line]); },
    traffic: cat.traffic,
  };
}
