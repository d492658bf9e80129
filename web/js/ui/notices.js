// What the header chips and the notice over the spectrum tell the operator about the CAT
// link and the scope, and the check of the radio's SCOPE CTR menu.
// The *View functions are plain rules; mountNotices draws them into the page.
import { state, page, send, act, set, setUI, on, onUI, emit, listen } from '../core/store.js';

const STALE_CHECK_MS = 1000;

export function catChipView(conn) {
  const c = conn || {};
  let led = '';
  if (c.alive) led = 'ok';
  else if (c.connected) led = 'warn';
  else if (c.error) led = 'err';
  let text = 'CAT déconnecté';
  if (c.demo) text = c.alive ? 'CAT : poste virtuel' : 'CAT : démarrage';
  else if (c.alive) text = 'CAT ' + c.port + ', ' + c.baud + ' bauds';
  else if (c.connected) text = 'CAT ' + c.port + ' : le poste ne répond pas';
  else if (c.error) text = 'CAT : erreur';
  return { led, text, title: c.error || 'Liaison CAT avec le poste', demo: !!c.demo };
}

export const fpsText = (fps) => (Number(fps) || 0).toFixed(1).replace('.', ',');

export function scopeChipView(scope) {
  const running = scope?.state === 'running';
  return {
    led: running ? 'ok' : '',
    text: running ? 'Scope ' + fpsText(scope.fps) + ' img/s' : 'Scope arrêté',
    title: 'Spectre du poste (pont USB FT4222)',
    fixed: running, // the figure ticks over: its box keeps its size (app.css)
  };
}

const NOTICES = {
  ctr: {
    title: 'Le scope du poste est centré sur le filtre',
    hint: 'Menu SCOPE CTR = FILTER : en BLU, le spectre arrive décalé d\'environ 1,5 kHz par rapport à la porteuse, et les fréquences lues ici seraient fausses d\'autant. 710 Tavrin2 a besoin de CARRIER POINT (menu DISPLAY SETTING → SCOPE → SCOPE CTR).',
    buttons: [{ text: 'Centrer sur la porteuse', primary: true, action: 'scopectr-set' },
      { text: 'Ignorer', action: 'ignore' }],
  },
  link: {
    title: 'Reliez le FT-710 pour commencer',
    hint: 'Branchez le câble USB du poste, puis choisissez son port COM. Le spectre arrive par le même câble. Pour découvrir le logiciel sans poste, lancez le mode démo.',
    buttons: [{ text: 'Connexion…', primary: true, action: 'connection' },
      { text: 'Mode démo', action: 'demo' }],
  },
  stale: {
    title: 'Le scope ne transmet plus',
    hint: 'Aucune trame depuis quelques secondes.',
    buttons: [],
  },
  stopped: {
    title: 'Scope arrêté',
    hint: 'Le spectre vient du port USB du poste (puce FT4222). Il faut le menu SCU-LAN10 sur ON et la bibliothèque LibFT4222 de FTDI.',
    buttons: [{ text: 'Démarrer le scope', primary: true, action: 'scope-start' }],
  },
};

// Where the program looked for the bridge library, in its order: a bare name is the
// system's own search; `lib` is the path set in the settings.
export function searchedText(list, lib) {
  const where = (p) => {
    if (!/[/\\]/.test(p)) return p + ' (system search)';
    return p + (p === lib ? ' (path in Settings)' : ' (program folder)');
  };
  const all = Array.isArray(list) ? list.filter((p) => typeof p === 'string' && p) : [];
  return all.length ? 'Looked for: ' + all.map(where).join(', ') + '.' : '';
}

// What the operator can fix when the scope runs without frames, by the program's fault code.
const FAULTS = {
  noLibrary: (scope, lib) => ({
    title: 'Scope library LibFT4222 not found',
    hint: 'Install FTDI\'s LibFT4222: libft4222.so on Linux, LibFT4222-64.dll on Windows. '
      + 'Put it beside the program or in the system\'s library folders, or give its path in Settings.',
    detail: searchedText(scope.searched, lib),
    buttons: [{ text: 'Settings…', primary: true, action: 'settings' }],
  }),
  bridgeDenied: () => ({
    title: 'Scope bridge access denied',
    hint: 'The FT4222 bridge (USB 0403:601c) refused this user. On Linux, install the udev rule '
      + 'for 0403:601c with TAG+="uaccess" (the Debian package installs it), then unplug and '
      + 'replug the radio\'s USB cable; or run the program as a user allowed to use the device.',
    detail: '',
    buttons: [],
  }),
};

// The notice to show over the spectrum, first matching case, or null. lib: the configured
// library path.
export function noticeView({ conn, scope, stale, reading, ctrIgnore, lib }) {
  const running = scope?.state === 'running';
  const fault = running && Object.hasOwn(FAULTS, scope.fault) ? FAULTS[scope.fault] : null;
  if (fault) return { kind: scope.fault, ...fault(scope, lib) };
  if (running && !stale) {
    return reading === '0' && !ctrIgnore ? { kind: 'ctr', ...NOTICES.ctr } : null;
  }
  if (!conn?.connected && !conn?.demo && !running) return { kind: 'link', ...NOTICES.link };
  if (running) return { kind: 'stale', ...NOTICES.stale };
  return { kind: 'stopped', ...NOTICES.stopped };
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
