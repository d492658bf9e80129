// The page's main module: the socket, the operator's display settings, the VFO area, the side
// panel, the header strip, and the wiring between the store and the displays. Importing it does
// nothing; start() builds the page, in order, once.
import {
  state, page, on, update, set, send, act, saveUI, setSocket,
  rxKey, otherKey, rxFreq, rxMode, otherFreq, otherMode, versionChanged,
} from './core/store.js';
import * as store from './core/store.js';
import { FreqDisplay } from './ui/freq.js';
import { fmt0, widthHz, widthText, passband, spanText, stepText, STEPS } from './core/fmt.js';
import { buildRack, buildBandMode, bindVfoKeys } from './ui/controls.js';
import { h } from './ui/dom.js';
import {
  UI_DEFAULTS, mergeUI, migrateUI, SIDE_SLIDERS, stepOf, viewOf, scaleKOf, scopeOptions, zoomTo, wheelStep,
} from './core/ui_settings.js';
import { LED_COLORS, SIG_COLORS, BACKGROUNDS, PALETTES, ledColorOf, bgOf } from './ui/looks.js';
import { parseFrame } from './core/frame.js';
import { frameCapOf } from './core/frame_pace.js';
import { CALLSIGN, CALLBOOK_URL, GREYLINE_URL } from './ui/site.js';
import { mountScope } from './scope/scope.js';
import { mountMeter } from './meter/meter.js';
import { applySkin, choose, mountSkins } from './ui/skin_view.js';
import { mountNotices } from './ui/notices.js';
import { mountMeasurements } from './scope/measure.js';
import { handleKey, stopOnEscape } from './ui/keyboard.js';

const $ = (id) => document.getElementById(id);

const DEFAULT_SPANS = [1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000];
const FAMILY_LABELS = [['center', 'Centrée'], ['fix', 'Fixe'], ['cursor', 'Curseur']];

let quitting = false;
let helloSeen = false;

// ---- stage fitted to the window ----------------------------------------------------------

// The panel's smallest text is 12 px. Below 1600 px of window it would be drawn under 10 px, so
// the stage is laid out narrower instead of shrinking further (app.css folds it from the same
// width), down to the 1536 px that the folded panel needs; smaller windows scale that.
const STAGE_WIDTHS = [1536, 1920];
const MIN_SCALE = 10 / 12;

function fitStage() {
  const stage = $('stage');
  const width = Math.min(STAGE_WIDTHS[1], Math.max(STAGE_WIDTHS[0], window.innerWidth / MIN_SCALE));
  const scale = window.innerWidth / width;
  stage.style.transform = `scale(${scale})`;
  stage.style.width = width + 'px';
  stage.style.height = window.innerHeight / scale + 'px';
}
function fitToWindow() {
  fitStage();
  for (const ms of [0, 250, 800]) setTimeout(fitStage, ms);
  window.addEventListener('resize', fitStage);
}

// ---- toast -------------------------------------------------------------------------------

let toastEl = null;
let toastTimer = null;
export function toast(text, ms = 2600) {
  if (!toastEl) {
    toastEl = h('div', { class: 'toast', role: 'status' });
    document.body.append(toastEl);
  }
  toastEl.textContent = text;
  toastEl.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toastEl.classList.remove('show'), ms);
}

// ---- spectrum and meters -------------------------------------------------------------------

const spans = () => page.tables?.spans || DEFAULT_SPANS;

// The span shown and zoomed from is the one the radio's frames carry: the radio's own knob
// changes it too. A span just asked for stands until the frames follow it, or for a while.
const SPAN_FOLLOW_MS = 2000;
let frameSpan; // span index of the last frame
let askedSpan = null; // { n, at }

function spanIndex() {
  if (askedSpan && (askedSpan.n === frameSpan || performance.now() - askedSpan.at > SPAN_FOLLOW_MS)) askedSpan = null;
  return askedSpan ? askedSpan.n : frameSpan ?? state.scopeSpan ?? 6;
}

function zoom(d) {
  const from = spanIndex();
  const n = zoomTo(from, d);
  if (n === undefined) return;
  askedSpan = { n, at: performance.now() };
  set('scopeSpan', n);
  showSpan();
}

const spectrumHooks = {
  tuneRx: (f) => { if (!state.lock) set(rxKey(), f); },
  tuneOther: (f) => set(otherKey(), f),
  zoom,
  step: () => page.ui.step,
  isCw: () => rxMode().startsWith('CW'),
  rxMode,
  otherMode,
};

// The spectrum and meter modules answer with an object of optional operations.
let spectrum = {};
let meter = {};

function scopeOpt(opts) {
  spectrum.setOptions?.(opts);
}

function applyScale() {
  scopeOpt({ scaleK: scaleKOf(page.ui, !!page.conn.demo) });
}

// ---- frequency displays and VFO area -------------------------------------------------------

let mainDisplay;
let subDisplay;

function mountDisplays() {
  spectrum = mountScope($('scopeView'), store, spectrumHooks) || {};
  meter = mountMeter($('meterBox'), store) || {};
  mainDisplay = new FreqDisplay($('freqMain'), {
    unit: true,
    onChange: (f) => { if (!state.lock) set(rxKey(), f); },
  });
  subDisplay = new FreqDisplay($('freqSub'), { onChange: (f) => set(otherKey(), f) });
  $('freqSub').classList.add('sub');
}

function followVfos() {
  on(['freqA', 'freqB', 'vfo'], () => {
    mainDisplay.set(rxFreq());
    subDisplay.set(otherFreq());
    $('vfoMainName').textContent = state.vfo === 1 ? 'VFO B' : 'VFO A';
    $('vfoSubName').textContent = state.vfo === 1 ? 'VFO A' : 'VFO B';
  });

  on(['modeA', 'modeB', 'vfo', 'widthIdx'], () => {
    const m = rxMode();
    $('modeMain').textContent = m || '—';
    $('modeSub').textContent = otherMode() || '—';
    $('widthMain').textContent = m ? widthText(widthHz(m, state.widthIdx)) : '—';
    $('widthSub').textContent = '';
  });

  on(['clarRx', 'clarTx', 'clarOffset'], (s) => {
    const tag = $('clarMain');
    const parts = [s.clarRx && 'RIT', s.clarTx && 'XIT'].filter(Boolean);
    tag.hidden = parts.length === 0;
    if (!parts.length) return;
    const off = s.clarOffset || 0;
    tag.textContent = parts.join(' + ') + ' ' + (off > 0 ? '+' : '') + fmt0(off) + ' Hz';
  });

  on(['tx', 'split', 'vfo'], (s) => {
    const txing = !!s.tx && s.tx !== 0;
    $('txBadge').hidden = !txing;
    document.body.classList.toggle('transmitting', txing);
    const main = $('mainFlag');
    const mainTx = txing && !s.split;
    main.textContent = mainTx ? 'TX' : 'ON';
    main.className = 'flag ' + (mainTx ? 'tx txing' : 'onm');
    const sub = $('subFlag');
    sub.hidden = !s.split;
    sub.className = 'flag tx' + (txing && s.split ? ' txing' : '');
  });

  on('lock', (s) => { $('lockFlag').hidden = !s.lock; });

  // Markers and fallback window of the spectrum.
  on(['freqA', 'freqB', 'vfo', 'modeA', 'modeB', 'widthIdx', 'shift', 'split', 'clarRx', 'clarTx', 'clarOffset', 'scopeSpan'],
    () => drawMarkers());
}

function drawMarkers() {
  const f = rxFreq();
  if (!f) return;
  const [lo, hi] = passband(f, rxMode(), state.widthIdx, state.shift, state.clarRx ? state.clarOffset : 0);
  let tx = null;
  if (state.split) tx = otherFreq();
  else if (state.clarTx) tx = f + (state.clarOffset || 0);
  const other = otherFreq() || null;
  spectrum.setMarkers?.({ rx: f, lo, hi, tx, other, split: !!state.split });
  const width = spans()[state.scopeSpan ?? 6] ?? 100000;
  spectrum.setWindow?.(f, width);
}

// ---- zoom slider and scope window selector --------------------------------------------------

let zoomSlider;
let zoomOut;
let familySel;

function buildScopeSelectors() {
  zoomSlider = h('input', { type: 'range', id: 'zoom', min: 0, max: 9, step: 1, value: 6,
    title: 'Largeur de la fenêtre du scope (span du poste). Ctrl + molette sur le spectre.', 'aria-label': 'Zoom' });
  zoomOut = h('span', { id: 'zoomOut', class: 'out', text: spanText(spans()[6]) });
  zoomSlider.addEventListener('input', () => {
    const n = Number(zoomSlider.value);
    askedSpan = { n, at: performance.now() };
    zoomOut.textContent = spanText(spans()[n]);
    set('scopeSpan', n);
  });
  zoomSlider.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (!e.deltaY) return;
    const v = Math.min(9, Math.max(0, Number(zoomSlider.value) + (e.deltaY < 0 ? 1 : -1)));
    if (v === Number(zoomSlider.value)) return;
    zoomSlider.value = v;
    zoomSlider.dispatchEvent(new Event('input'));
  }, { passive: false });
  on('scopeSpan', (s) => {
    // Asked for here or by another page: shown until the frames say otherwise.
    if (typeof s.scopeSpan === 'number' && s.scopeSpan !== askedSpan?.n) askedSpan = { n: s.scopeSpan, at: performance.now() };
    showSpan();
  });

  familySel = h('select', { id: 'scopeFamily', title: 'Fenêtre du scope du poste' },
    FAMILY_LABELS.map(([v, t]) => h('option', { value: v, text: t })));
  familySel.addEventListener('change', () => set('scopeFamily', familySel.value));
}

function showSpan() {
  const n = spanIndex();
  if (Number(zoomSlider.value) !== n) zoomSlider.value = n;
  const text = spanText(spans()[n]);
  if (zoomOut.textContent !== text) zoomOut.textContent = text;
}

// ---- side panel ---------------------------------------------------------------------------

const sliderEls = {};

function sideSlider(d) {
  const input = h('input', { type: 'range', id: d.key, min: d.min, max: d.max, step: d.step, title: d.title,
    'aria-label': d.name });
  const out = h('span', { id: d.key + 'Out', class: 'out' });
  const move = () => {
    const v = Number(input.value);
    page.ui[d.key] = v;
    out.textContent = d.label(v);
    scopeOpt({ [d.key]: v });
    saveUI();
  };
  input.addEventListener('input', move);
  input.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (!e.deltaY) return;
    input.value = wheelStep(d, Number(input.value), e.deltaY < 0);
    move();
  }, { passive: false });
  sliderEls[d.key] = { input, out, d };
  return h('div', { class: 'sp-row', title: d.title },
    h('div', { class: 'sp-label' }, h('span', { text: d.name }), out), input);
}

function sideToggle(id, label, title, apply) {
  return h('button', { type: 'button', id, class: 'key small', text: label, title, onclick: apply });
}

// "auto" has no colour of its own: its swatch shows a few of the skins' choices.
const AUTO_SWATCH = 'linear-gradient(135deg, #468cff 0 34%, #2dd787 34% 67%, #5acdf5 67%)';

function buildSidePanel() {
  const side = $('side');
  const views = [['spec', 'Spectre', 'Le spectre seul, sur toute la hauteur'],
    ['wf', 'Waterfall', 'Le waterfall seul, sur toute la hauteur (pratique en CW)'],
    ['both', 'Les deux', 'Le spectre au-dessus du waterfall']].map(([v, t, title]) =>
    h('button', { type: 'button', id: v === 'spec' ? 'viewSpec' : v === 'wf' ? 'viewWf' : 'viewBoth',
      class: 'key small view', text: t, title, dataset: { view: v }, onclick: () => {
        page.ui.view = v;
        applyView();
        saveUI();
      } }));
  const bgSide = h('select', { id: 'bgSide', title: 'Fond du spectre' },
    BACKGROUNDS.map(([v, t]) => h('option', { value: v, text: t })));
  bgSide.addEventListener('change', () => { page.ui.bg = bgSide.value; applyUI(); saveUI(); });
  const swatches = h('div', { id: 'sigSw', class: 'swatches', role: 'group', 'aria-label': 'Couleur des signaux' },
    SIG_COLORS.map((c) => h('button', { type: 'button', class: 'sw', title: c.title,
      'aria-label': c.title, style: `--sw:${c.color || AUTO_SWATCH}`, dataset: { sig: c.value },
      onclick: () => choose({ sigColor: c.value }) })));
  const palette = h('select', { id: 'palette', title: 'Couleurs du waterfall' },
    PALETTES.map(([v, t]) => h('option', { value: v, text: t })));
  palette.addEventListener('change', () => { page.ui.palette = palette.value; applyUI(); saveUI(); });
  const boost = h('input', { type: 'checkbox', id: 'sigBoost' });
  boost.addEventListener('change', () => { page.ui.sigBoost = boost.checked; applyUI(); saveUI(); });
  const first = SIDE_SLIDERS.filter((d) => !d.group && SIDE_SLIDERS.indexOf(d) < SIDE_SLIDERS.findIndex((x) => x.group));
  const rest = SIDE_SLIDERS.slice(first.length);
  side.append(
    h('div', { class: 'views' }, views),
    h('div', { class: 'sp-row' }, h('div', { class: 'sp-label' }, h('span', { text: 'Zoom' }), zoomOut), zoomSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: 'Spectre' }),
      sideToggle('autoLvl', 'Auto', 'Niveaux automatiques : suivent le bruit de fond', () => {
        page.ui.auto = true; applyUI(); saveUI();
      }),
      sideToggle('peakHold', 'Crête', 'Maintien des crêtes', () => {
        page.ui.peak = !page.ui.peak; applyUI(); saveUI();
      })),
    bgSide,
    swatches,
    ...first.map(sideSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: 'Waterfall' })),
    ...rest.map(sideSlider),
    familySel,
    palette,
    h('label', { class: 'check' }, boost, ' Boost du signal'),
  );
}

function applyView() {
  const v = viewOf(page.ui.view);
  $('scopeView').dataset.view = v;
  for (const b of document.querySelectorAll('#side .view')) {
    const lit = b.dataset.view === v;
    b.classList.toggle('lit', lit);
    b.setAttribute('aria-pressed', String(lit));
  }
  spectrum.resize?.();
}

// ---- digit colours, S-meter dots and skin hooks ---------------------------------------------

function buildLedColors() {
  $('ledColors').replaceChildren(...LED_COLORS.map((c) => h('button', { type: 'button', class: 'led-btn',
    title: 'Chiffres en ' + c.name, 'aria-label': 'Chiffres en ' + c.name, style: `--c:${c.color}`,
    dataset: { led: c.value }, onclick: () => { page.ui.ledColor = c.value; applyLed(); saveUI(); } })));
}

function applyLed() {
  const v = ledColorOf(page.ui.ledColor);
  document.body.dataset.led = v;
  for (const b of $('ledColors').querySelectorAll('.led-btn')) b.setAttribute('aria-pressed', String(b.dataset.led === v));
}

function bindSmDots() {
  for (const dot of $('smDots').querySelectorAll('.dot')) {
    dot.addEventListener('click', () => {
      page.ui.smColor = dot.dataset.color;
      applySmColor();
      saveUI();
    });
  }
}

function applySmColor() {
  const c = page.ui.smColor === 'bleu' ? 'bleu' : 'orange';
  document.body.dataset.smcolor = c;
  for (const d of $('smDots').querySelectorAll('.dot')) d.setAttribute('aria-pressed', String(d.dataset.color === c));
  meter.redraw?.();
}

// ---- applying the settings record -----------------------------------------------------------

function applyUI() {
  const ui = page.ui;
  for (const { input, out, d } of Object.values(sliderEls)) {
    const v = typeof ui[d.key] === 'number' ? ui[d.key] : UI_DEFAULTS[d.key];
    input.value = v;
    out.textContent = d.label(v);
  }
  const lit = (id, on) => { $(id).classList.toggle('lit', !!on); $(id).setAttribute('aria-pressed', String(!!on)); };
  lit('autoLvl', ui.auto);
  lit('peakHold', ui.peak);
  $('palette').value = PALETTES.some(([v]) => v === ui.palette) ? ui.palette : 'classique';
  $('sigBoost').checked = !!ui.sigBoost;

  ui.step = stepOf(ui.step);
  $('step').value = String(ui.step);

  document.body.classList.toggle('rack-hidden', !!ui.rackHidden);
  $('btnRack').setAttribute('aria-pressed', String(!!ui.rackHidden));
  $('btnRack').classList.toggle('lit', !!ui.rackHidden);

  scopeOpt(scopeOptions(ui));
  applyFrameCap();

  $('bgSide').value = bgOf(ui.bg);
  const bgSettings = document.getElementById('set-bg');
  if (bgSettings) bgSettings.value = bgOf(ui.bg);
  applyLed();
  applySkin();
  applyView();
}

// The operator's cap on the images a second of the spectrum and the S-meter.
function applyFrameCap() {
  const cap = frameCapOf(page.ui.frameCap);
  spectrum.setFrameCap?.(cap);
  meter.setFrameCap?.(cap);
}

// ---- step selector and header strip ----------------------------------------------------------

function lookUpCall() {
  const call = $('qrzCall').value.toUpperCase().replace(/[^A-Z0-9/]/g, '');
  $('qrzCall').value = call;
  if (call) window.open(CALLBOOK_URL + '/db/' + call, '_blank', 'noopener,noreferrer');
}

function bindHeader() {
  $('step').append(...STEPS.map((s) => h('option', { value: s, text: stepText(s) })));
  $('step').addEventListener('change', () => {
    page.ui.step = Number($('step').value);
    saveUI();
  });

  $('btnRack').addEventListener('click', () => {
    page.ui.rackHidden = !page.ui.rackHidden;
    applyUI();
    saveUI();
  });

  $('ownerCall').textContent = CALLSIGN;

  $('btnQrz').addEventListener('click', lookUpCall);
  $('qrzCall').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); lookUpCall(); } });
  $('btnGrey').addEventListener('click', () => window.open(GREYLINE_URL, '_blank', 'noopener,noreferrer'));

  $('btnQuit').addEventListener('click', () => {
    quitting = true;
    send({ t: 'quit' });
    $('offline1').textContent = '710 Tavrin2 est fermé. Le poste est en réception.';
    $('offline2').textContent = 'Vous pouvez fermer cette fenêtre.';
    $('offline').hidden = false;
    setTimeout(() => window.close(), 400);
  });
}

// ---- dialogs, status notices, calibrations and keyboard ----------------------------------------

// Stand-ins until the dialogs module has loaded; they share its module instance afterwards.
const dialogs = {
  isDialogOpen: () => false,
  openDialog: () => false,
  closeTopDialog: () => false,
  dialogTraffic: () => {},
  dialogHello: () => {},
  dialogLog: () => {},
};
function loadDialogs() {
  import('./dialogs/dialogs.js').then((m) => {
    Object.assign(dialogs, m);
    m.initDialogs();
    if (helloSeen) m.dialogHello(logLines); // a hello that came first
  }).catch(() => {});
}

let notices;
let measurements;

function mountHelpers() {
  notices = mountNotices({
    spectrum,
    openDialog: (name) => dialogs.openDialog(name),
  });
  measurements = mountMeasurements({
    spectrum,
    toast,
    applyScale,
    scaleField: () => document.getElementById('set-scale'),
  });
}

const keyCtx = {
  transmitting: () => !!state.tx,
  stopTx: () => { set('tx', 0); act('cwStop'); act('voiceStop'); },
  dialogOpen: () => dialogs.isDialogOpen(),
  closeTopDialog: () => dialogs.closeTopDialog(),
  locked: () => !!state.lock,
  rxFreq,
  step: () => page.ui.step,
  tune: (f) => set(rxKey(), f),
  setStep: (s) => {
    page.ui.step = s;
    $('step').value = String(s);
    saveUI();
    toast('Pas : ' + stepText(s));
  },
  act,
  zoom,
  calibrateClick: () => measurements.calibrateClick(),
};
function bindKeys() {
  // Unkeying sees Escape before anything else on the page can stop it.
  window.addEventListener('keydown', (e) => stopOnEscape(e, keyCtx), true);
  document.addEventListener('keydown', (e) => {
    if (!e.defaultPrevented && handleKey(e, keyCtx)) e.preventDefault();
  });
  // Leaving the page while keyed by the page's own TX: unkey at once, unthrottled.
  window.addEventListener('beforeunload', () => {
    if (state.tx === 1) send({ t: 'set', k: 'tx', v: 0 });
  });
}

// ---- incoming messages --------------------------------------------------------------------------

function onHello(m) {
  if (versionChanged(page.version, m.version)) {
    location.reload();
    return;
  }
  page.tables = m.tables || null;
  page.cfg = m.config || {};
  page.conn = m.conn || {};
  page.scope = m.scope || {};
  page.version = m.version || '';
  page.ui = mergeUI(m.ui);
  if (migrateUI(page.ui)) saveUI();
  page.memories = Array.isArray(m.memories) ? m.memories : [];
  page.rigctl = m.rigctl || {};
  page.flrig = m.flrig || {};
  page.vcat = m.vcat || {};
  logLines.length = 0;
  for (const l of Array.isArray(m.logs) ? m.logs : []) appendLog(l);
  if (!helloSeen) {
    helloSeen = true;
    buildRack();
    buildBandMode();
  }
  const snap = m.state && typeof m.state === 'object' ? m.state : {};
  update(snap);
  if (!('sDb' in snap)) meter.rest?.();
  if (!('freqA' in snap)) { mainDisplay.set(0); subDisplay.set(0); }
  applyUI();
  applyScale();
  notices.onHello();
  dialogs.dialogHello(logLines);
  drawMarkers();
  setTimeout(() => send({ t: 'scope', a: 'start' }), 600);
}

const handlers = {
  hello: onHello,
  upd: (m) => update(m.d),
  conn: (m) => {
    page.conn = m.d || {};
    if (!page.conn.alive) meter.rest?.();
    applyScale();
    notices.onConn();
    store.emit('conn');
  },
  scopestat: (m) => { page.scope = m.d || {}; notices.onScopestat(); },
  traffic: (m) => dialogs.dialogTraffic(m.dir, m.m),
  rigctl: (m) => { page.rigctl = m.d || {}; store.emit('rigctl'); },
  flrig: (m) => { page.flrig = m.d || {}; store.emit('flrig'); },
  vcat: (m) => { page.vcat = m.d || {}; store.emit('vcat'); },
  log: (m) => { appendLog(m.l); dialogs.dialogLog(m.l); },
  ports: (m) => store.emit('ports', m.list),
  detect: (m) => store.emit('detect', m.result),
  detecting: (m) => store.emit('detect', { progress: m.d || {} }),
};

// The application log, kept for the log view of the tools dialog.
const LOG_LINES = 400;
export const logLines = [];
function appendLog(line) {
  if (typeof line !== 'string') return;
  logLines.push(line);
  if (logLines.length > LOG_LINES) logLines.shift();
}

function onFrame(buf) {
  const f = parseFrame(buf);
  if (!f) return;
  spectrum.frame?.(f);
  notices.onFrame();
  if (f.span <= 9 && f.span !== frameSpan) { frameSpan = f.span; showSpan(); }
  else if (askedSpan) showSpan();
  if (familySel.value !== f.family) familySel.value = f.family;
}

// ---- socket ------------------------------------------------------------------------------------

// The program's address carries the page's key ("?k="); a reload keeps it, and the socket
// shows it to be let in.
function connect() {
  const pageKey = new URLSearchParams(location.search).get('k') || '';
  const ws = new WebSocket('ws://' + location.host + '/ws?v=3&k=' + encodeURIComponent(pageKey));
  ws.binaryType = 'arraybuffer';
  ws.onopen = () => {
    setSocket(ws);
    if (!quitting) $('offline').hidden = true;
  };
  ws.onclose = () => {
    setSocket(null);
    if (quitting) return;
    $('offline').hidden = false;
    setTimeout(connect, 1000);
  };
  ws.onmessage = (e) => {
    if (typeof e.data !== 'string') { onFrame(e.data); return; }
    let m;
    try { m = JSON.parse(e.data); } catch { return; }
    const handle = m && typeof m === 'object' ? handlers[m.t] : undefined;
    if (handle && Object.hasOwn(handlers, m.t)) handle(m);
  };
}

// ---- start ---------------------------------------------------------------------------------------

let started = false;

// Builds the page on the document index.html has laid out, then opens the socket.
export function start() {
  if (started) return;
  started = true;
  page.ui = { ...UI_DEFAULTS };
  fitToWindow();
  mountDisplays();
  followVfos();
  buildScopeSelectors();
  bindSmDots();
  bindHeader();
  loadDialogs();
  mountHelpers();
  bindKeys();
  buildLedColors();
  buildSidePanel();
  mountSkins({
    redrawMeter: () => meter.redraw?.(),
    scope: scopeOpt,
    resizeScope: () => spectrum.resize?.(),
    applyBg: () => applyUI(),
  });
  bindVfoKeys();
  applyUI();
  store.listen('scale-changed', applyScale);
  store.listen('smart-changed', () => scopeOpt({ smart: page.ui.smart !== false }));
  store.listen('framecap-changed', applyFrameCap);
  connect();
}
