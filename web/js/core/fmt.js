// Number, width, span and frequency rules shared by the whole page, numbers written the way of
// the page's language. No DOM here.
import { page } from './store.js';
import { numberMarks } from './lang.js';

const THIN = '\u2009';

export const STEPS = [1, 10, 50, 100, 500, 1000, 2500, 5000, 9000, 10000, 12500, 25000, 100000];

export const MIN_HZ = 30000;
export const MAX_HZ = 75000000;

// Decimal digits come from Intl (decimal rounding, not binary); grouping is ours so every
// engine writes the same separator.
const plain = [0, 1, 2, 3, 4, 5, 6].map(
  (d) => new Intl.NumberFormat('en-US', { useGrouping: false, minimumFractionDigits: d, maximumFractionDigits: d }));

function number(v, decimals) {
  const n = Number(v);
  if (v === null || v === undefined || v === '' || !Number.isFinite(n)) return '—';
  let text = plain[decimals].format(n);
  let sign = '';
  if (text.startsWith('-')) {
    text = text.slice(1);
    if (/[1-9]/.test(text)) sign = '-'; // no "-0"
  }
  const { group, decimal } = numberMarks();
  const [int, frac] = text.split('.');
  const grouped = int.replace(/\B(?=(\d{3})+(?!\d))/g, group);
  return sign + grouped + (frac !== undefined ? decimal + frac : '');
}

export const fmt0 = (v) => number(v, 0);
export const fmt1 = (v) => number(v, 1);
export const fmt2 = (v) => number(v, 2);

// A plain figure with the language's decimal mark and no grouping.
export const decimals = (v, d) => Number(v).toFixed(d).replace('.', numberMarks().decimal);

// Frequencies in kHz group with a thin space where the language groups with a space.
export function kHz(hz, digits = 2) {
  return number(Number(hz) / 1000, digits).replace(/[\u202F\u00A0]/g, THIN) + ' kHz';
}

export function scaleLabel(hz, span) {
  let d = 3;
  if (span >= 1000000) d = 1;
  else if (span >= 100000) d = 2;
  else if (span < 100) d = 5;
  else if (span < 1000) d = 4;
  return decimals(Number(hz) / 1000000, d);
}

const SSB_MODES = ['LSB', 'USB'];
const NARROW_MODES = ['CW-U', 'CW-L', 'RTTY-L', 'RTTY-U', 'DATA-L', 'DATA-U', 'PSK'];
const FIXED_WIDTHS = { 'AM': 9000, 'AM-N': 6000, 'FM': 16000, 'DATA-FM': 16000, 'FM-N': 9000, 'DATA-FM-N': 9000 };
const DEFAULT_WIDTHS = {
  'LSB': 2400, 'USB': 2400, 'DATA-L': 3000, 'DATA-U': 3000,
  'CW-U': 500, 'CW-L': 500, 'RTTY-L': 500, 'RTTY-U': 500, 'PSK': 500,
};

// The list of widths for the mode, [] before the first hello, null when the mode has none.
export function widthTable(mode) {
  if (SSB_MODES.includes(mode)) return page.tables?.widthsSSB || [];
  if (NARROW_MODES.includes(mode)) return page.tables?.widthsNarrow || [];
  return null;
}

export const fixedWidth = (mode) => FIXED_WIDTHS[mode] || 0;
export const defaultWidth = (mode) => DEFAULT_WIDTHS[mode] || fixedWidth(mode);

export function widthHz(mode, idx) {
  const table = widthTable(mode);
  if (!table) return fixedWidth(mode);
  if (typeof idx !== 'number' || !(idx > 0) || idx >= table.length) return defaultWidth(mode);
  return table[Math.trunc(idx)];
}

const dropZero = (s) => (s.endsWith(numberMarks().decimal + '0') ? s.slice(0, -2) : s);

export function widthText(hz) {
  if (!hz) return '—';
  if (hz >= 1000) return dropZero(fmt1(hz / 1000)) + ' kHz';
  return hz + ' Hz';
}

export function spanText(hz) {
  if (!hz) return '—';
  if (hz >= 1000000) return hz / 1000000 + ' MHz';
  return hz / 1000 + ' kHz';
}

export function stepText(hz) {
  if (hz >= 1000) return dropZero(fmt1(hz / 1000)) + ' kHz';
  return hz + ' Hz';
}

// Edges of the receive filter around the dial, as drawn on the spectrum.
export function passband(dial, mode, idx, shift, clar) {
  const w = widthHz(mode, idx) || 2400;
  const s = shift || 0;
  const c = dial + (clar || 0);
  switch (mode) {
    case 'USB': case 'DATA-U': {
      const o = Math.max(w / 2 + 50, 1500) + s;
      return [c + o - w / 2, c + o + w / 2];
    }
    case 'LSB': case 'DATA-L': {
      const o = Math.max(w / 2 + 50, 1500) - s;
      return [c - o - w / 2, c - o + w / 2];
    }
    case 'RTTY-L': case 'RTTY-U': case 'PSK': case 'CW-U': case 'CW-L':
      return [c - w / 2 + s, c + w / 2 + s];
    default:
      return [c - w / 2, c + w / 2];
  }
}

const UNITS = ['mhz', 'khz', 'hz', 'm', 'k'];

// A frequency typed by the operator, in Hz, or undefined.
export function parseFreq(text) {
  let t = String(text ?? '').trim().toLowerCase().replace(/\s+/g, '');
  if (!t) return undefined;
  const unit = UNITS.find((u) => t.endsWith(u)) || '';
  t = t.slice(0, t.length - unit.length);
  if ((t.match(/\./g) || []).length > 1) t = t.replace(/\./g, '');
  t = t.replace(',', '.');
  const n = parseFloat(t);
  if (!Number.isFinite(n) || n <= 0) return undefined;
  let hz;
  if (unit.startsWith('m')) hz = n * 1e6;
  else if (unit.startsWith('k')) hz = n * 1e3;
  else if (unit === 'hz') hz = n;
  else if (n < 100) hz = n * 1e6;
  else if (n < 100000) hz = n * 1e3;
  else hz = n;
  hz = Math.round(hz);
  if (hz < MIN_HZ || hz > MAX_HZ) return undefined;
  return hz;
}
