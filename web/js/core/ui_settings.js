// The operator's display settings: defaults, the migrations of stored records, and the
// side-panel sliders with their labels. No DOM here.
import { STEPS } from './fmt.js';
import { t, tx } from './texts.js';

export const SKIN_INTRO = 26;

export const UI_DEFAULTS = Object.freeze({
  skinIntro: SKIN_INTRO,
  reliefLvl: 0,
  skin: 'dalleso',
  sigColor: 'bleu',
  smColor: 'orange',
  keys: 'blue',
  breath: false,
  bg: 'solar',
  palette: 'classique',
  sigBoost: false,
  contrast: 72,
  bright: -8,
  smooth: 9,
  range: 45,
  floorPos: 1,
  def: 1,
  envelope: 0,
  scaleK: 850 / 790,
  smart: true,
  ledColor: 'bleu',
  view: 'spec',
  detect: 2,
  fill: 2,
  speed: 1,
  auto: true,
  peak: false,
  step: 100,
  rackHidden: false,
  language: '',
  tab: 'mem',
  frameCap: 0,
});

// Defaults overlaid with the stored record; unknown stored keys are kept and saved back.
export function mergeUI(stored) {
  const rec = { ...UI_DEFAULTS };
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) Object.assign(rec, stored);
  return rec;
}

// Brings an older record up to date in place; true when it must be saved.
export function migrateUI(rec) {
  let save = false;
  if (rec.palette === 'hdsdr') rec.palette = 'classique';
  if (rec.skin === 'shiphex') rec.skin = 'ship';
  if (rec.skinIntro !== SKIN_INTRO) {
    rec.skin = 'shipbridge';
    rec.skinIntro = SKIN_INTRO;
    save = true;
  }
  if (typeof rec.v !== 'number' || rec.v < 2) {
    rec.def = 1;
    rec.v = 2;
    save = true;
  }
  return save;
}

export const stepOf = (v) => (STEPS.includes(v) ? v : 100);
export const viewOf = (v) => (v === 'wf' || v === 'both' ? v : 'spec');

// Words of a slider's positions, from the text table; other values as numbers.
const words = (ids) => (v) => (Object.hasOwn(ids, v) ? t(ids[v]) : String(v));
const LEVELS = ['slider.off', 'slider.light', 'slider.medium', 'slider.strong', 'slider.veryStrong'];
const points = (n) => t('slider.points', { n });

// Side-panel sliders, in panel order; `group` starts a heading.
export const SIDE_SLIDERS = [
  { key: 'reliefLvl', name: tx('slider.relief'), min: 0, max: 5, step: 1, title: tx('slider.reliefTitle'),
    label: words(['slider.off', 'slider.light', 'slider.medium', 'slider.marked', 'slider.strong', 'slider.veryStrong']) },
  { key: 'smooth', name: tx('slider.smooth'), min: 0, max: 9, step: 1, title: tx('slider.smoothTitle'),
    label: (v) => (v === 0 ? t('slider.off') : String(v)) },
  { key: 'range', name: tx('slider.range'), min: 30, max: 100, step: 5, title: tx('slider.rangeTitle'),
    label: (v) => v + ' dB' },
  { key: 'floorPos', name: tx('slider.floor'), min: 0, max: 20, step: 1, title: tx('slider.floorTitle'),
    label: (v) => v + ' dB' },
  { key: 'def', name: tx('slider.def'), min: 1, max: 4, step: 1, title: tx('slider.defTitle'),
    label: (v) => ({ 1: points(850), 2: points(425), 3: points(283), 4: points(213) })[v] ?? String(v) },
  { key: 'envelope', name: tx('slider.envelope'), min: 0, max: 4, step: 1, title: tx('slider.envelopeTitle'),
    label: words(LEVELS) },
  { key: 'fill', name: tx('slider.fill'), min: 0, max: 3, step: 1, title: tx('slider.fillTitle'),
    label: (v) => (v === 0 ? t('slider.off') : ['', '−25 %', '−50 %', '−75 %'][v] ?? String(v)) },
  { key: 'detect', name: tx('slider.detect'), min: 0, max: 3, step: 1, title: tx('slider.detectTitle'),
    label: words(['slider.off', 'slider.light', 'slider.medium', 'slider.strong']) },
  { key: 'speed', name: tx('slider.speed'), min: 1, max: 6, step: 1, group: 'Waterfall', title: tx('slider.speedTitle'),
    label: (v) => '×' + v },
  { key: 'contrast', name: tx('slider.contrast'), min: 0, max: 100, step: 1, title: tx('slider.contrastTitle'),
    label: (v) => String(v) },
  { key: 'bright', name: tx('slider.bright'), min: -30, max: 30, step: 1, title: tx('slider.brightTitle'),
    label: (v) => (v > 0 ? '+' + v : String(v)) },
];

// One wheel notch over a side-panel slider: one step of that slider, up is more.
export function wheelStep(slider, value, up) {
  const v = value + (up ? slider.step : -slider.step);
  return Math.min(slider.max, Math.max(slider.min, v));
}

// Width of the 850 spectrum points relative to the radio's span.
export function scaleKOf(ui, demo) {
  if (demo) return 1;
  const k = ui?.scaleK;
  return typeof k === 'number' && k > 0.8 && k < 1.3 ? k : 850 / 790;
}

// Options handed to the spectrum display from the settings record.
export function scopeOptions(ui) {
  return {
    palette: ui.palette,
    contrast: ui.contrast,
    bright: ui.bright,
    smooth: ui.smooth,
    range: ui.range,
    floorPos: ui.floorPos,
    def: ui.def,
    envelope: ui.envelope,
    detect: ui.detect,
    fill: ui.fill,
    edgeGap: ui.edgeGap ?? 250,
    sigBoost: ui.sigBoost,
    smart: ui.smart !== false,
    speed: ui.speed,
    auto: ui.auto,
    peak: ui.peak,
    bg: ui.bg || 'solar',
    reliefLvl: ui.reliefLvl ?? 3,
  };
}

// Span index after zooming by d steps, or undefined when it stays put.
export function zoomTo(current, d) {
  const from = typeof current === 'number' ? current : 6;
  const n = Math.min(9, Math.max(0, from + d));
  return n === current ? undefined : n;
}
