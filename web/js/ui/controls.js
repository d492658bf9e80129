// Every radio control of the page: the rack's four units, the band and mode keys, the VFO keys.
import {
  state, page, on, set, act, update, emit, rxMode, rxModeKey, rxFreq,
} from '../core/store.js';
import { fmt0, widthTable, widthHz, widthText, fixedWidth } from '../core/fmt.js';
import { h } from './dom.js';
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
  { label: 'Micro', value: '0', title: 'Micro du poste — phonie (MOD SOURCE = MIC)' },
  { label: 'Data', value: '3', title: 'Data / FT8 — audio USB (MOD SOURCE = AUTO)' },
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
  if (d.reset !== undefined) title = title ? title + ' — double-click: reset' : 'double-click: reset';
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
  return row;
}

export function segRow(label, key, options, title, match = (v, opt) => v === opt) {
  const keys = options.map(([value, text, t]) =>
    h('button', { type: 'button', class: 'key', text, title: t, onclick: () => set(key, value) }));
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
    key: 'widthIdx', name: 'Width', min: 1, max: 23, title: 'IF filter width (WIDTH)', deps: ['modeA', 'modeB', 'vfo'],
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
  const shift = fader({ key: 'shift', name: 'Shift', step: 20, fmt: signedHz,
    reset: 0, title: 'Passband shift (IF SHIFT)' });
  body.append(
    h('div', { class: 'filter-top' }, h('div', { class: 'filter-rows' }, width, shift), filterPicture()),
    fader({ key: 'nbLevel', title: 'Noise blanker level', toggle: { key: 'nb', label: 'NB', title: 'Noise blanker' } }),
    fader({ key: 'dnrLevel', title: 'DNR level', toggle: { key: 'dnr', label: 'DNR', title: 'Digital noise reduction' } }),
    fader({ key: 'notchFreq', step: 10, fmt: hzText, title: 'Notch frequency',
      toggle: { key: 'notch', label: 'Notch', title: 'Manual notch' } }),
    fader({ key: 'contourFreq', step: 10, fmt: hzText, title: 'Contour frequency',
      toggle: { key: 'contour', label: 'Contour', title: 'Contour' } }),
    fader({ key: 'apfFreq', step: 10, fmt: signedHz, reset: 0, title: 'APF shift',
      toggle: { key: 'apf', label: 'APF', title: 'Audio peak filter (CW)' } }),
  );
  // The auto notch sits in the heading line, so the unit is no taller than its neighbours.
  const heading = document.querySelector('#unitFilter .heading');
  heading?.querySelector('.key')?.remove();
  heading?.append(toggleKey('dnf', 'DNF', 'Auto notch', 'small head-key'));
}

function clarifierRow() {
  const slider = h('input', { type: 'range', min: -2000, max: 2000, step: 10, value: 0,
    'aria-label': 'Clarifier offset', title: 'RIT/XIT offset — double-click: reset' });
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
  on('clarOffset', (s) => {
    const v = s.clarOffset || 0;
    out.textContent = signedHz(v);
    if (dragged !== slider) slider.value = v;
  });
  return h('div', { class: 'fader clar' },
    h('div', { class: 'pair' },
      toggleKey('clarRx', 'RIT', 'Clarifier on receive', 'fk'),
      toggleKey('clarTx', 'XIT', 'Clarifier on transmit', 'fk')),
    slider, out);
}

function buildRxUnit() {
  const body = unit('unitRx');
  body.append(
    fader({ key: 'af', name: 'Volume', fmt: percent255, title: 'AF gain (AF GAIN)' }),
    fader({ key: 'rf', name: 'RF gain', fmt: percent255, title: 'RF gain (RF GAIN)' }),
    fader({ key: 'sql', name: 'Squelch', title: 'Squelch' }),
    segRow('Preamp', 'preamp', [[0, 'IPO', 'No preamp'], [1, 'AMP 1', '≈ 10 dB'], [2, 'AMP 2', '≈ 20 dB']]),
    segRow('Atten.', 'att', [[0, 'Off'], [1, '6 dB'], [2, '12 dB'], [3, '18 dB']]),
    segRow('AGC', 'agc', [[0, 'Off'], [1, 'Fast', 'Fast'], [2, 'Mid', 'Medium'], [3, 'Slow', 'Slow'],
      [4, 'Auto', 'Automatic, depends on the mode']], 'AGC time constant', agcMatch),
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
  const voice = h('div', { class: 'seg-row voice', title: 'Voice memories (DVS)' },
    h('span', { class: 'name', text: 'Voice' }),
    h('div', { class: 'segs' },
      [1, 2, 3, 4, 5].map((n) => actionKey(String(n), 'voicePlay', 'Play voice memory ' + n, { n })),
      actionKey('■', 'voiceStop', 'Stop voice memory')));
  body.append(
    fader({ key: 'power', name: 'Power', fmt: (v) => v + ' W', title: 'Transmit power' }),
    fader({ key: 'mic', name: 'Mic', title: 'Mic gain' }),
    fader({ key: 'procLevel', title: 'Compressor level', toggle: { key: 'proc', label: 'Proc', title: 'Speech compressor' } }),
    fader({ key: 'voxGain', title: 'VOX gain', toggle: { key: 'vox', label: 'VOX', title: 'VOX' } }),
    delayFader('voxDelay', 'VOX delay', 'VOX drop-out'),
    fader({ key: 'monLevel', title: 'Monitor level', toggle: { key: 'monitor', label: 'Moni.', title: 'Transmit monitor' } }),
    voice,
  );

  // The transmit keys live beside the main frequency, after the digit-colour buttons.
  const tune = actionKey('Tune', 'tune', 'Start the automatic antenna tuner', {}, 'tune big');
  on(['tx', 'tuner'], (s) => light(tune, s.tx === 2 && Number(s.tuner) === 1));
  const atu = toggleKey('tuner', 'ATU', 'Inline antenna tuner', 'big atu');
  const tx = h('button', { type: 'button', class: 'key tx-key', text: 'TX', title: 'Transmit (MOX). Esc to stop.',
    onclick: () => set('tx', state.tx ? 0 : 1) });
  light(tx, false);
  on('tx', (s) => light(tx, s.tx));
  const line = document.getElementById('txLine');
  if (line) {
    const colors = document.getElementById('ledColors');
    line.replaceChildren(...[colors, tune, atu, modSourcePair(), tx].filter(Boolean));
  }
}

function buildCwUnit() {
  const body = unit('unitCw');
  const memKeys = [1, 2, 3, 4, 5].map((n) => {
    const k = actionKey('M' + n, 'cwPlay', 'Memory ' + n + ' empty', { n });
    on('cwMem' + n, (s) => { k.title = s['cwMem' + n] ? 'Play: ' + s['cwMem' + n] : 'Memory ' + n + ' empty'; });
    return k;
  });
  const text = h('input', { type: 'text', maxlength: 50, placeholder: 'Text to send in CW', 'aria-label': 'CW text',
    class: 'cw-text', title: 'Writes the text to the radio\'s memory 5, then sends it' });
  const sendText = () => {
    const t = text.value.trim();
    if (!t) return;
    act('cwSend', { text: t });
    text.value = '';
  };
  text.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); sendText(); } });
  body.append(
    fader({ key: 'keySpeed', name: 'Speed', fmt: (v) => v + ' wpm', title: 'Keyer speed' }),
    fader({ key: 'keyPitch', name: 'Pitch', step: 10, fmt: hzText, title: 'CW pitch' }),
    delayFader('bkDelay', undefined, 'Break-in delay', { key: 'breakIn', label: 'BK-IN', title: 'Break-in' }),
    h('div', { class: 'key-row' },
      toggleKey('keyer', 'Keyer', 'Electronic keyer'),
      actionKey('Zero', 'zeroIn', 'Automatic zero-beat on the CW station (ZERO-IN)'),
      h('button', { type: 'button', class: 'key', text: 'Messages…', title: 'Edit the radio\'s CW messages',
        onclick: () => emit('open-cw') })),
    h('div', { class: 'key-row mem' }, memKeys, actionKey('■', 'cwStop', 'Stop the message')),
    h('div', { class: 'key-row cw-send' }, text,
      h('button', { type: 'button', class: 'key', text: 'Send', title: 'Writes the text to the radio\'s memory 5, then sends it',
        onclick: sendText })),
  );
}

export function buildRack() {
  buildFilterUnit();
  buildRxUnit();
  buildTxUnit();
  buildCwUnit();
}

export function buildBandMode() {
  const bands = page.tables?.bands || [];
  const bandBox = document.getElementById('bands');
  const bandKeys = bands.map((b) => h('button', { type: 'button', class: 'key band', text: b.label,
    title: b.label === 'GEN' ? 'General coverage / 70 MHz' : b.name + ' band',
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

