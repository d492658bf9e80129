// Measures how much wider than the nominal span the radio's 850 points really are: average the
// spectrum at f and at f + n, find the shift between the two by correlation. No DOM here.
import { BINS } from './scope_core.js';
import { decimals } from './fmt.js';
import { t, tx } from './texts.js';

// Why a measurement failed: ids of the text table.
export const MSG_STALE = 'cal.stale';
export const MSG_FAMILY = 'cal.family';
export const MSG_TIMEOUT = 'cal.timeout';
export const MSG_WEAK = 'cal.weak';

// An error worded in the page's language, with its text to word it again in another.
const failure = (id, args) => Object.assign(new Error(t(id, args)), { text: tx(id, args) });

const COLLECT_MS = 9000;
const FRAMES = 10;
const SKIP = 2;

const median = (arr) => {
  const s = Float64Array.from(arr).sort();
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function aboveMedian(line) {
  const m = median(line) + 3;
  return Float64Array.from(line, (v) => Math.max(0, v - m));
}

// Scale factor from the two averaged dB lines, shift n Hz, nominal width e Hz; throws an
// Error with the operator's message when the result cannot be trusted.
export function scaleFromAverages(firstDb, secondDb, n, e) {
  const first = aboveMedian(firstDb);
  const second = aboveMedian(secondDb);
  const u = e / (BINS - 1);
  const lo = Math.floor(n / (1.25 * u));
  const hi = Math.min(BINS - 1, Math.ceil(n / (0.9 * u)));
  const values = [];
  let best = -1;
  let bestVal = -Infinity;
  for (let L = lo; L <= hi; L++) {
    let sum = 0;
    for (let p = L; p < BINS; p++) sum += first[p] * second[p - L];
    const v = sum / (BINS - L);
    values.push(v);
    if (v > bestVal) { bestVal = v; best = L; }
  }
  if (!(bestVal > 0.5) || bestVal < 1.2 * median(values) || best <= lo || best >= hi) throw failure(MSG_WEAK);
  const y0 = values[best - 1 - lo];
  const y1 = values[best - lo];
  const y2 = values[best + 1 - lo];
  const curve = y0 - 2 * y1 + y2;
  let lag = best;
  if (curve < 0) lag += (0.5 * (y0 - y2)) / curve;
  const k = n / (lag * u);
  if (!(k >= 0.95 && k <= 1.2)) {
    throw failure('cal.odd', { pct: () => decimals(k * 100, 1) });
  }
  return k;
}

// Average of FRAMES lines whose vfo is f, after skipping SKIP of them.
function collect(source, f, timers) {
  return new Promise((resolve, reject) => {
    const sum = new Float64Array(BINS);
    let seen = 0;
    const done = (err, v) => {
      timers.clearTimeout(timer);
      source.removeRawListener(listener);
      if (err) reject(err); else resolve(v);
    };
    const listener = (frame, db) => {
      if (frame.vfo !== f) return;
      seen++;
      if (seen <= SKIP) return;
      for (let i = 0; i < BINS; i++) sum[i] += db[i];
      if (seen === SKIP + FRAMES) done(null, sum.map((v) => v / FRAMES));
    };
    const timer = timers.setTimeout(() => done(failure(MSG_TIMEOUT)), COLLECT_MS);
    source.addRawListener(listener);
  });
}

const realTimers = { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (t) => clearTimeout(t) };

// source: stale(), frame (last frame record), addRawListener, removeRawListener.
export async function measureScale(source, setFreq, f, timers = realTimers) {
  if (source.stale()) throw failure(MSG_STALE);
  const fr = source.frame;
  if (!fr || fr.family !== 'center') throw failure(MSG_FAMILY);
  const e = fr.navHigh - fr.navLow;
  const n = Math.max(100, Math.round(e / 4 / 100) * 100);
  const first = await collect(source, f, timers);
  let second;
  try {
    setFreq(f + n);
    second = await collect(source, f + n, timers);
  } finally {
    setFreq(f);
  }
  return scaleFromAverages(first, second, n, e);
}
