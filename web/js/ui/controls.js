// Every radio control of the page: the rack's four units, the band and mode keys, the VFO keys.
import {
  state, page, on, set, act, update, emit, listen, rxMode, rxModeKey, rxFreq,
} from '../core/store.js';
import { fmt0, widthTable, widthHz, widthText, fixedWidth } from '../core/fmt.js';
import { language } from '../core/lang.js';
import { t, tx } from '../core/texts.js';
import { h } from './dom.js';
import { bindText } from './texts_view.js';
import { filterPicture } from './filter_picture.js';

// ---- pure helpers ---------------------------------------------------------------------

// Lit band: the first band but GEN holding f (both ends included), else GEN for any f > 0.
export function bandFor(f, bands) {
  if (!bands) return undefined;
  const hit = bands.find((b) => b.label !== 'GEN' && b.low <= f && f <= b.high);
  if (hit) return hit.label;
  return f > 0 ? 'GEN' : undefined;
}

// Delay faders move over the positions of `delays`; the radio speaks milliseconds.
export function nearestIndex(table, ms) {
  let best = 0;
  for (let i = 1; i < table.length; i++) {
    if (Math.abs(table[i] - ms) < Math.abs(table[best] - ms)) best = i;
  }
  return best;
}

export const signedHz = (v) => (v > 0 ? '+' : '') + fmt0(v) + ' Hz';
export const percent255 = (v) => Math.round((v / 255) * 100) + ' %';
export const hzText = (v) => fmt0(v) + ' Hz';
export const agcMatch = (v, opt) => (opt === 4 ? v >= 4 : v === opt);

// The modulation source menu's values (MOD SOURCE = MIC / AUTO).
export const MOD_SOURCES = [
  { label: tx('rack.mic'), value: '0', title: tx('rack.micTitle') },
  { label: tx('rack.data'), value: '3', title: tx('rack.dataTitle') },
];

// ---- control kinds ---------------------------------------------------------------------------

function light(el, lit) {
  el.classList.toggle('lit', !!lit);
  el.setAttribute('aria-pressed', lit ? 'true' : 'false');
}

export function toggleKey(key, label, title, cls) {
  const el = h('button', { type: 'button', class: 'key' + (cls ? ' ' + cls : ''), title, text: label,
    dataset: { key }, onclick: () => set(key, !state[key]) });
  light(el, false);
  on(key, (s) => light(el, s[key]));
  return el;
}

export function actionKey(label, name, title, args, cls) {
  return h('button', { type: 'button', class: 'key' + (cls ? ' ' + cls : ''), title, text: label,
    dataset: { action: name }, onclick: () => act(name, args || {}) });
}

// A slider that the radio's echoes never pull from under the operator's hand.
let dragged = null;
let releaseWatched = false;
function trackDrag(slider) {
  slider.addEventListener('pointerdown', () => { dragged = slider; });
  // Watched from the first slider on, not at import, so loading this module does nothing.
  if (releaseWatched) return;
  releaseWatched = true;
  const release = () => { dragged = null; };
  window.addEventListener('pointerup', release);
  window.addEventListener('pointercancel', release);
}

function onWheelSteps(slider, steps, move) {
  slider.addEventListener('wheel', (e) => {
    e.preventDefault();
    // with Shift held, browsers turn the vertical wheel into a horizontal one
    const delta = e.deltaY || e.deltaX;
    if (slider.disabled || !delta) return;
    const step = Number(slider.step) || 1;
    const n = steps(e) * (delta < 0 ? 1 : -1);
    const v = Math.min(Number(slider.max), Math.max(Number(slider.min), Number(slider.value) + n * step));
    slider.value = v;
    move();
  }, { passive: false });
}

// The ends of a radio setting's slider, as the program's hello gives them.
const rangeOf = (key) => page.tables?.ranges?.[key] || [0, 100];

// d.min and d.max for a slider of positions rather than of the setting's own values.
export function fader(d) {
  const [min, max] = d.min !== undefined ? [d.min, d.max] : rangeOf(d.key);
  const step = d.step ?? 1;
  const format = d.fmt || fmt0;
  const toPos = d.toPos || ((v) => v);
  const fromPos = d.fromPos || ((p) => p);
  let title = d.title;
  if (d.reset !== undefined) title = title ? tx('rack.withReset', { title }) : tx('rack.reset');
  const slider = h('input', { type: 'range', min, max, step, value: min, title,
    'aria-label': d.name || d.toggle?.label });
  const out = h('span', { class: 'out', text: '—' });
  const head = d.toggle ? toggleKey(d.toggle.key, d.toggle.label, d.toggle.title, 'fk')
    : h('span', { class: 'name', text: d.name });
  const row = h('div', { class: 'fader', dataset: { key: d.key } }, head, slider, out);
  const move = () => {
    const v = fromPos(Number(slider.value));
    out.textContent = format(v);
    set(d.key, v);
  };
  slider.addEventListener('input', move);
  trackDrag(slider);
  onWheelSteps(slider, (e) => (e.shiftKey ? 5 : 1), move);
  if (d.reset !== undefined) {
    slider.addEventListener('dblclick', () => { slider.value = toPos(d.reset); move(); });
  }
  const refresh = (s) => {
    d.config?.(slider, row, s);
    const v = s[d.key];
    if (v === undefined) return;
    out.textContent = format(v);
    if (dragged !== slider) slider.value = toPos(v);
  };
  on([d.key, ...(d.deps || [])], refresh);
  listen('language', () => refresh(state));
  return row;
}

export function segRow(label, key, options, title, match = (v, opt) => v === opt) {
  const keys = options.map(([value, text, tip]) =>
    h('button', { type: 'button', class: 'key', text, title: tip, onclick: () => set(key, value) }));
  keys.forEach((k) => light(k, false));
  on(key, (s) => options.forEach(([value], i) => light(keys[i], match(s[key], value))));
  return h('div', { class: 'seg-row', title, dataset: { key } },
    h('span', { class: 'name', text: label }), h('div', { class: 'segs' }, keys));
}

// ---- rack units -------------------------------------------------------------------------

function unit(id) {
  const el = document.getElementById(id);
  const body = el.querySelector('.unit-body') || el;
  body.replaceChildren();
  return body;
}

const delayTable = () => page.tables?.delays || [30, ...Array.from({ length: 33 }, (_, i) => (i + 1) * 100)];

function delayFader(key, name, title, toggle) {
  return fader({
    key, name, title, toggle, min: 0, max: 33,
    toPos: (ms) => nearestIndex(delayTable(), ms),
    fromPos: (p) => delayTable()[p] ?? 0,
    fmt: (ms) => fmt0(ms) + ' ms',
  });
}

function buildFilterUnit() {
  const body = unit('unitFilter');
  const width = fader({
    key: 'widthIdx', name: tx('rack.width'), min: 1, max: 23, title: tx('rack.widthTitle'), deps: ['modeA', 'modeB', 'vfo'],
    fmt: (v) => {
      const mode = rxMode();
      return widthTable(mode) ? widthText(widthHz(mode, v)) : widthText(fixedWidth(mode));
    },
    config: (slider, row) => {
      const table = widthTable(rxMode());
      if (table && table.length > 1) slider.max = table.length - 1;
      const off = !table;
      slider.disabled = off;
      row.classList.toggle('disabled', off);
    },
  });
  const shift = fader({ key: 'shift', name: tx('rack.shift'), step: 20, fmt: signedHz,
    reset: 0, title: tx('rack.shiftTitle') });
  body.append(
    h('div', { class: 'filter-top' }, h('div', { class: 'filter-rows' }, width, shift), filterPicture()),
    fader({ key: 'nbLevel', title: tx('rack.nbLevel'), toggle: { key: 'nb', label: 'NB', title: tx('rack.nb') } }),
    fader({ key: 'dnrLevel', title: tx('rack.dnrLevel'), toggle: { key: 'dnr', label: 'DNR', title: tx('rack.dnr') } }),
    fader({ key: 'notchFreq', step: 10, fmt: hzText, title: tx('rack.notchFreq'),
      toggle: { key: 'notch', label: tx('rack.notch'), title: tx('rack.notchTitle') } }),
    fader({ key: 'contourFreq', step: 10, fmt: hzText, title: tx('rack.contourFreq'),
      toggle: { key: 'contour', label: tx('rack.contour'), title: tx('rack.contour') } }),
    fader({ key: 'apfFreq', step: 10, fmt: signedHz, reset: 0, title: tx('rack.apfShift'),
      toggle: { key: 'apf', label: 'APF', title: tx('rack.apf') } }),
  );
  // The auto notch sits in the heading line, so the unit is no taller than its neighbours.
  const heading = document.querySelector('#unitFilter .heading');
  heading?.querySelector('.key')?.remove();
  heading?.append(toggleKey('dnf', 'DNF', tx('rack.dnf'), 'small head-key'));
}

function clarifierRow() {
  const slider = h('input', { type: 'range', min: -2000, max: 2000, step: 10, value: 0,
    'aria-label': tx('rack.clarOffset'), title: tx('rack.clarTitle') });
  const out = h('span', { class: 'out', text: '—' });
  const move = () => {
    const v = Number(slider.value);
    out.textContent = signedHz(v);
    set('clarOffset', v);
  };
  slider.addEventListener('input', move);
  trackDrag(slider);
  onWheelSteps(slider, () => 1, move);
  slider.addEventListener('dblclick', () => {
    slider.value = 0;
    out.textContent = signedHz(0);
    act('clarClear');
    set('clarOffset', 0);
  });
  const refresh = (s) => {
    const v = s.clarOffset || 0;
    out.textContent = signedHz(v);
    if (dragged !== slider) slider.value = v;
  };
  on('clarOffset', refresh);
  listen('language', () => refresh(state));
  return h('div', { class: 'fader clar' },
    h('div', { class: 'pair' },
      toggleKey('clarRx', 'RIT', tx('rack.rit'), 'fk'),
      toggleKey('clarTx', 'XIT', tx('rack.xit'), 'fk')),
    slider, out);
}

function buildRxUnit() {
  const body = unit('unitRx');
  body.append(
    fader({ key: 'af', name: tx('rack.volume'), fmt: percent255, title: tx('rack.afTitle') }),
    fader({ key: 'rf', name: tx('rack.rf'), fmt: percent255, title: tx('rack.rfTitle') }),
    fader({ key: 'sql', name: tx('rack.squelch'), title: tx('rack.squelch') }),
    segRow(tx('rack.preamp'), 'preamp', [[0, 'IPO', tx('rack.noPreamp')], [1, 'AMP 1', '≈ 10 dB'], [2, 'AMP 2', '≈ 20 dB']]),
    segRow(tx('rack.atten'), 'att', [[0, tx('rack.off')], [1, '6 dB'], [2, '12 dB'], [3, '18 dB']]),
    segRow(tx('rack.agc'), 'agc', [[0, tx('rack.off')], [1, tx('rack.fastKey'), tx('rack.fast')],
      [2, tx('rack.mid'), tx('rack.medium')], [3, tx('rack.slow'), tx('rack.slow')],
      [4, tx('rack.auto'), tx('rack.agcAuto')]], tx('rack.agcTitle'), agcMatch),
    clarifierRow(),
  );
}

function modSourcePair() {
  const keys = MOD_SOURCES.map((m) => h('button', { type: 'button', class: 'key mod', text: m.label, title: m.title,
    onclick: () => set('modSrc', m.value) }));
  const paint = (s) => MOD_SOURCES.forEach((m, i) => light(keys[i], s.modSrc === m.value));
  paint(state);
  on('modSrc', paint);
  return h('div', { class: 'mod-pair' }, keys);
}

function buildTxUnit() {
  const body = unit('unitTx');
  const voice = h('div', { class: 'seg-row voice', title: tx('rack.voiceTitle') },
    h('span', { class: 'name', text: tx('rack.voice') }),
    h('div', { class: 'segs' },
      [1, 2, 3, 4, 5].map((n) => actionKey(String(n), 'voicePlay', tx('rack.voicePlay', { n }), { n })),
      actionKey('■', 'voiceStop', tx('rack.voiceStop'))));
  body.append(
    fader({ key: 'power', name: tx('rack.power'), fmt: (v) => v + ' W', title: tx('rack.powerTitle') }),
    fader({ key: 'mic', name: tx('rack.micGain'), title: tx('rack.micGainTitle') }),
    fader({ key: 'procLevel', title: tx('rack.procLevel'), toggle: { key: 'proc', label: tx('rack.proc'), title: tx('rack.procTitle') } }),
    fader({ key: 'voxGain', title: tx('rack.voxGain'), toggle: { key: 'vox', label: 'VOX', title: 'VOX' } }),
    delayFader('voxDelay', tx('rack.voxDelay'), tx('rack.voxDelayTitle')),
    fader({ key: 'monLevel', title: tx('rack.monLevel'), toggle: { key: 'monitor', label: tx('rack.moni'), title: tx('rack.moniTitle') } }),
    voice,
  );

  // The transmit keys live beside the main frequency, after the digit-colour buttons.
  const tune = actionKey(tx('rack.tune'), 'tune', tx('rack.tuneTitle'), {}, 'tune big');
  on(['tx', 'tuner'], (s) => light(tune, s.tx === 2 && Number(s.tuner) === 1));
  const atu = toggleKey('tuner', 'ATU', tx('rack.atuTitle'), 'big atu');
  const txKey = h('button', { type: 'button', class: 'key tx-key', text: 'TX', title: tx('rack.txTitle'),
    onclick: () => set('tx', state.tx ? 0 : 1) });
  light(txKey, false);
  on('tx', (s) => light(txKey, s.tx));
  const line = document.getElementById('txLine');
  if (line) {
    const colors = document.getElementById('ledColors');
    line.replaceChildren(...[colors, tune, atu, modSourcePair(), txKey].filter(Boolean));
  }
}

function buildCwUnit() {
  const body = unit('unitCw');
  const memKeys = [1, 2, 3, 4, 5].map((n) => {
    const k = actionKey(tx('rack.cwMem', { n }), 'cwPlay', tx('rack.cwMemEmpty', { n }), { n });
    on('cwMem' + n, (s) => {
      const text = s['cwMem' + n];
      bindText(k, text ? tx('rack.cwMemPlay', { text }) : tx('rack.cwMemEmpty', { n }), 'title');
    });
    return k;
  });
  const text = h('input', { type: 'text', maxlength: 50, placeholder: tx('rack.cwText'), 'aria-label': tx('rack.cwTextLabel'),
    class: 'cw-text', title: tx('rack.cwTextTitle') });
  const sendText = () => {
    const t = text.value.trim();
    if (!t) return;
    act('cwSend', { text: t });
    text.value = '';
  };
  text.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); sendText(); } });
  body.append(
    fader({ key: 'keySpeed', name: tx('rack.keySpeed'), fmt: (v) => t('rack.wpm', { v }), title: tx('rack.keySpeedTitle') }),
    fader({ key: 'keyPitch', name: tx('rack.pitch'), step: 10, fmt: hzText, title: tx('rack.pitchTitle') }),
    delayFader('bkDelay', undefined, tx('rack.bkDelay'), { key: 'breakIn', label: 'BK-IN', title: tx('rack.breakIn') }),
    h('div', { class: 'key-row' },
      toggleKey('keyer', tx('rack.keyer'), tx('rack.keyerTitle')),
      actionKey(tx('rack.zero'), 'zeroIn', tx('rack.zeroTitle')),
      h('button', { type: 'button', class: 'key', text: tx('rack.messages'), title: tx('rack.messagesTitle'),
        onclick: () => emit('open-cw') })),
    h('div', { class: 'key-row mem' }, memKeys, actionKey('■', 'cwStop', tx('rack.cwStop'))),
    h('div', { class: 'key-row cw-send' }, text,
      h('button', { type: 'button', class: 'key', text: tx('rack.send'), title: tx('rack.cwTextTitle'),
        onclick: sendText })),
  );
}

export function buildRack() {
  buildFilterUnit();
  buildRxUnit();
  buildTxUnit();
  buildCwUnit();
}

// The program names its bands in French ("petites ondes"); the page has its own words for the
// one that is not a wavelength, and keeps the program's on the page as it always was.
const BAND_NAMES = { MW: 'band.mw' };
const bandName = (b) => (language() && Object.hasOwn(BAND_NAMES, b.label) ? t(BAND_NAMES[b.label]) : b.name);

export function buildBandMode() {
  const bands = page.tables?.bands || [];
  const bandBox = document.getElementById('bands');
  const bandKeys = bands.map((b) => h('button', { type: 'button', class: 'key band', text: b.label,
    title: b.label === 'GEN' ? tx('band.gen') : tx('band.title', { name: () => bandName(b) }),
    dataset: { band: b.label }, onclick: () => act('band', { c: b.label }) }));
  bandBox.replaceChildren(...bandKeys);
  const paintBands = () => {
    const lit = bandFor(rxFreq(), bands);
    bands.forEach((b, i) => light(bandKeys[i], b.label === lit));
  };
  paintBands();
  on(['freqA', 'freqB', 'vfo'], paintBands);

  // The program's modes, in the order of the keys.
  const modes = page.tables?.modes || [];
  const modeBox = document.getElementById('modes');
  const modeKeys = modes.map((m) => h('button', { type: 'button', class: 'key mode', text: m, dataset: { mode: m },
    onclick: () => { set('modeSet', m); update({ [rxModeKey()]: m }); } }));
  modeBox.replaceChildren(...modeKeys);
  const paintModes = () => {
    const m = rxMode();
    modes.forEach((k, i) => light(modeKeys[i], k === m));
  };
  paintModes();
  on(['modeA', 'modeB', 'vfo'], paintModes);
}

export function bindVfoKeys(root = document) {
  for (const el of root.querySelectorAll('[data-act]')) {
    const name = el.dataset.act;
    el.addEventListener('click', () => {
      if (name === 'vfoAB') set('vfo', state.vfo === 1 ? 0 : 1);
      else act(name);
    });
  }
  for (const el of root.querySelectorAll('[data-toggle]')) {
    const key = el.dataset.toggle;
    light(el, false);
    el.addEventListener('click', () => set(key, !state[key]));
    on(key, (s) => light(el, s[key]));
  }
}

