// The spectrum's size and the view's options: their defaults and the checks that keep a stored
// or received value in range.

export const BINS = 850;
export const SCALE_FT710 = 850 / 790;

const SMOOTH_WEIGHTS = [1, 0.5, 0.35, 0.25, 0.18, 0.13, 0.1, 0.075, 0.055, 0.04];

export const OPTION_DEFAULTS = Object.freeze({
  palette: 'classique',
  contrast: 40,
  bright: 0,
  smooth: 6,
  speed: 2,
  auto: true,
  peak: false,
  range: 50,
  floorPos: 6,
  def: 1,
  bg: 'sky',
  envelope: 2,
  scaleK: SCALE_FT710,
  smart: true,
  detect: 2,
  fill: 2,
  edgeGap: 250,
  sigColor: 'bleu',
  reliefLvl: 3,
  sigBoost: false,
  reticle: false,
});

export const clampInt = (v, lo, hi, dflt) => {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : dflt;
};

export const smoothWeight = (s) => (Number.isInteger(s) && s >= 0 && s <= 9 ? SMOOTH_WEIGHTS[s] : 0.1);
export const scaleKOf = (k) => (typeof k === 'number' && k > 0.8 && k < 1.3 ? k : 1);
export const edgeGapOf = (g) => (typeof g === 'number' && g >= 0 && g <= 800 ? g : 250);
export const levelToDb = (level) => 0.5 * level - 140;
