// What the header chips and the notice over the spectrum tell the operator about the CAT
// link and the scope, and the check of the radio's SCOPE CTR menu.
// The *View functions are plain rules; mountNotices draws them into the page.
import { state, page, send, act, set, setUI, on, onUI, emit, listen } from '../core/store.js';
import { decimals } from '../core/fmt.js';
import { language } from '../core/lang.js';
import { t, defaultLang } from '../core/texts.js';
import { connError } from '../core/program_texts.js';

const STALE_CHECK_MS = 1000;

export function catChipView(conn) {
  const c = conn || {};
  let led = '';
  if (c.alive) led = 'ok';
  else if (c.connected) led = 'warn';
  else if (c.error) led = 'err';
  let text = t('hdr.catOff');
  if (c.demo) text = t(c.alive ? 'hdr.catVirtual' : 'hdr.catStarting');
  else if (c.alive) text = t('hdr.catAlive', { port: c.port, baud: c.baud });
  else if (c.connected) text = t('hdr.catSilent', { port: c.port });
  else if (c.error) text = t('hdr.catError');
  return { led, text, title: c.error ? connError(c) : t('hdr.catTitle'), demo: !!c.demo };
}

export const fpsText = (fps) => decimals(Number(fps) || 0, 1);

export function scopeChipView(scope) {
  const running = scope?.state === 'running';
  return {
    led: running ? 'ok' : '',
    text: running ? t('hdr.scopeRate', { fps: fpsText(scope.fps) }) : t('hdr.scopeOff'),
    title: t('hdr.scopeTitle'),
    fixed: running, // the figure ticks over: its box keeps its size (app.css)
  };
}

// Each notice's title, hint and keys as text ids.
const NOTICES = {
  ctr: {
    title: 'notice.ctrTitle',
    hint: 'notice.ctrHint',
    buttons: [{ text: 'notice.ctrSet', primary: true, action: 'scopectr-set' },
      { text: 'notice.ignore', action: 'ignore' }],
  },
  link: {
    title: 'notice.linkTitle',
    hint: 'notice.linkHint',
    buttons: [{ text: 'notice.connection', primary: true, action: 'connection' },
      { text: 'notice.demo', action: 'demo' }],
  },
  stale: { title: 'notice.staleTitle', hint: 'notice.staleHint', buttons: [] },
  stopped: {
    title: 'notice.stoppedTitle',
    hint: 'notice.stoppedHint',
    buttons: [{ text: 'notice.scopeStart', primary: true, action: 'scope-start' }],
  },
  // What the operator can fix when the scope runs without frames, by the program's fault code.
  noLibrary: {
    title: 'notice.libTitle',
    hint: 'notice.libHint',
    buttons: [{ text: 'notice.settings', primary: true, action: 'settings' }],
  },
  bridgeDenied: { title: 'notice.deniedTitle', hint: 'notice.deniedHint', buttons: [] },
};
const FAULTS = new Set(['noLibrary', 'bridgeDenied']);

// Where the program looked for the bridge library, in its order: a bare name is the
// system's own search; `lib` is the path set in the settings.
export function searchedText(list, lib) {
  const where = (path) => {
    if (!/[/\\]/.test(path)) return t('notice.systemSearch', { path });
    return t(path === lib ? 'notice.settingsPath' : 'notice.programFolder', { path });
  };
  const all = Array.isArray(list) ? list.filter((p) => typeof p === 'string' && p) : [];
  return all.length ? t('notice.lookedFor', { list: all.map(where).join(', ') }) : '';
}

// A notice's words in the page's language; lang: the language of the words on the default page.
function worded(kind, detail = '') {
  const n = NOTICES[kind];
  return {
    kind,
    title: t(n.title),
    hint: t(n.hint),
    detail,
    buttons: n.buttons.map((b) => ({ ...b, text: t(b.text) })),
    lang: defaultLang(n.title),
  };
}

// The notice to show over the spectrum, first matching case, or null. lib: the configured
// library path.
export function noticeView({ conn, scope, stale, reading, ctrIgnore, lib }) {
  const running = scope?.state === 'running';
  if (running && FAULTS.has(scope.fault)) {
    return worded(scope.fault, scope.fault === 'noLibrary' ? searchedText(scope.searched, lib) : '');
  }
  if (running && !stale) return reading === '0' && !ctrIgnore ? worded('ctr') : null;
  if (!conn?.connected && !conn?.demo && !running) return worded('link');
  return worded(running ? 'stale' : 'stopped');
}

// ctx: spectrum (stale()), openDialog(name).
export function mountNotices(ctx) {
  const $ = (id) => document.getElementById(id);
  let shown = null; // kind of the notice on screen
  let shownDetail = '';
  let probed = false;

  const actions = {
    'scopectr-set': () => emit('scopectr-set'),
    ignore: () => setUI('ctrIgnore', true),
    connection: () => ctx.openDialog('connection'),
    demo: () => send({ t: 'demo' }),
    'scope-start': () => send({ t: 'scope', a: 'start' }),
    settings: () => emit('open-settings'),
  };

  // Chips and notice are rewritten only where they changed: the scope's figures arrive every
  // second, and each write would lay out and repaint the page around them.
  const put = (el, key, value) => { if (el[key] !== value) el[key] = value; };

  function drawChip(chip, text, v) {
    put(chip.querySelector('.led'), 'className', 'led' + (v.led ? ' ' + v.led : ''));
    put(text, 'textContent', v.text);
    put(chip, 'title', v.title);
    put(chip, 'className', 'chip' + (v.fixed ? ' fixed' : ''));
  }

  function drawCat() {
    const v = catChipView(page.conn);
    drawChip($('catChip'), $('catText'), v);
    put($('demoBadge'), 'hidden', !v.demo);
  }

  function drawNotice() {
    const v = noticeView({
      conn: page.conn,
      scope: page.scope,
      stale: !!ctx.spectrum.stale?.(),
      reading: state.scopeCtr,
      ctrIgnore: !!page.ui.ctrIgnore,
      lib: page.cfg?.ft4222Lib,
    });
    const box = $('scopeAlert');
    const kind = v ? v.kind : null;
    put(box, 'hidden', !v);
    // Drawn once per notice: the rate figure that repeats a fault every second changes nothing.
    if (kind === shown && (v?.detail || '') === shownDetail) return;
    shown = kind;
    shownDetail = v?.detail || '';
    box.dataset.kind = shown || '';
    if (!v) return;
    if (language() === '' && v.lang === 'en') box.lang = 'en';
    else box.removeAttribute('lang');
    $('alertTitle').textContent = v.title;
    $('alertHint').textContent = v.hint;
    $('alertDetail').textContent = shownDetail;
    $('alertActions').replaceChildren(...v.buttons.map((b) => {
      const el = document.createElement('button');
      el.type = 'button';
      el.className = 'hbtn' + (b.primary ? ' lit' : '');
      el.textContent = b.text;
      el.dataset.action = b.action;
      el.addEventListener('click', actions[b.action]);
      return el;
    }));
  }

  function drawScope() {
    drawChip($('scopeChip'), $('scopeText'), scopeChipView(page.scope));
    drawNotice();
  }

  // Reads the SCOPE CTR menu once per live link; the engine decodes the answer into the state.
  function probe() {
    if (probed || !page.conn?.alive || page.conn?.demo) return;
    probed = true;
    act('scopeCtrRead');
  }

  on('scopeCtr', drawNotice);
  onUI('ctrIgnore', drawScope);
  listen('language', () => {
    shown = null; // the notice on screen is worded again
    drawCat();
    drawScope();
  });
  listen('scopectr-set', () => set('scopeCtr', '1'));

  $('scopeChip').addEventListener('click', () => emit('open-settings'));

  // A stream that stops sending frames is only seen by looking at the clock.
  setInterval(() => {
    if (page.scope?.state === 'running' && ctx.spectrum.stale?.()) drawScope();
  }, STALE_CHECK_MS);

  return {
    onHello() { probe(); drawCat(); drawScope(); },
    onConn() {
      if (!page.conn?.alive) probed = false;
      probe();
      drawCat();
      drawScope();
    },
    onScopestat: drawScope,
    // Frames flowing again clear a stale notice at once; the scope-centre warning stays.
    onFrame() {
      if (shown && shown !== 'ctr' && page.scope?.state === 'running') drawNotice();
    },
  };
}
