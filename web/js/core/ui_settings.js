// The operator's display settings: defaults, the migrations of stored records, and the
// side-panel sliders with their labels. No DOM here.
import { STEPS } from './fmt.js';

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

const words = (list) => (v) => list[v] ?? String(v);

// Side-panel sliders, in panel order; `group` starts a heading.
export const SIDE_SLIDERS = [
  { key: 'reliefLvl', name: 'Relief 3D', min: 0, max: 5, step: 1,
    title: 'Épaisseur des signaux, éclairés par le haut à gauche (non : à plat). Le trait ne bouge pas : la lecture et le clic restent exacts',
    label: words(['off', 'light', 'medium', 'marked', 'strong', 'very strong']) },
  { key: 'smooth', name: 'Moyenne', min: 0, max: 9, step: 1,
    title: 'Moyenne des balayages : plus elle est forte, plus le bruit de fond est plat',
    label: (v) => (v === 0 ? 'off' : String(v)) },
  { key: 'range', name: 'Échelle', min: 30, max: 100, step: 5,
    title: 'Hauteur de l\'écran en dB : plus petite, les signaux montent plus haut',
    label: (v) => v + ' dB' },
  { key: 'floorPos', name: 'Plancher', min: 0, max: 20, step: 1,
    title: 'Place du bruit de fond au-dessus du bas de l\'écran (0 : le bruit est coupé, la ligne est plate)',
    label: (v) => v + ' dB' },
  { key: 'def', name: 'Définition', min: 1, max: 4, step: 1,
    title: 'Nombre de points de la courbe : moins de points, courbe plus lisible (on garde le plus fort de chaque groupe)',
    label: words({ 1: '850 pts', 2: '425 pts', 3: '283 pts', 4: '213 pts' }) },
  { key: 'envelope', name: 'Lissage', min: 0, max: 4, step: 1,
    title: 'Garde le milieu des signaux plein : le sommet est maintenu entre les syllabes et ses creux sont comblés, sans déplacer les bords. Aux réglages forts, deux stations très proches peuvent se rejoindre à l\'écran',
    label: words(['off', 'light', 'medium', 'strong', 'very strong']) },
  { key: 'fill', name: 'Creux', min: 0, max: 3, step: 1,
    title: 'Creux à l\'intérieur d\'un signal (réglages audio de l\'opérateur) : leur profondeur est réduite de 25, 50 ou 75 %. Les bords et les sommets du signal ne bougent pas',
    label: words(['off', '−25 %', '−50 %', '−75 %']) },
  { key: 'detect', name: 'Détection', min: 0, max: 3, step: 1,
    title: 'Aplatit le bruit de fond et fait ressortir les signaux faibles dès qu\'ils dépassent le bruit',
    label: words(['off', 'light', 'medium', 'strong']) },
  { key: 'speed', name: 'Vitesse', min: 1, max: 6, step: 1, group: 'Waterfall',
    title: 'Défilement du waterfall',
    label: (v) => '×' + v },
  { key: 'contrast', name: 'Contraste', min: 0, max: 100, step: 1,
    title: 'Contraste du waterfall',
    label: (v) => String(v) },
  { key: 'bright', name: 'Lumière', min: -30, max: 30, step: 1,
    title: 'Luminosité du waterfall',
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
