// Signal recognition for tuning by pointing: snap steps, CW peaks, SSB carriers from the edge
// of the signal, AM carriers, and the wheel and drag rules. No DOM here.
import { BINS, slidingExtreme, nthValue, edgeGapOf } from './scope_core.js';

const SNAP_STEPS = [1, 5, 10, 50, 100, 500, 1000, 5000];
const GAP_TOLERANCES_HZ = [900, 450, 120];

export function snapStep(hzPerPx) {
  return SNAP_STEPS.find((s) => s >= hzPerPx) ?? 5000;
}

export const snap = (f, n) => Math.round(f / n) * n;

// Round figures near a station's carrier: whole kHz, else half kHz, else 100 Hz.
export function niceRound(f) {
  const k = Math.round(f / 1000) * 1000;
  if (Math.abs(f - k) <= 350) return k;
  const h = Math.round(f / 500) * 500;
  if (Math.abs(f - h) <= 150) return h;
  return Math.round(f / 100) * 100;
}

// One wheel notch from rx: a full step when on the grid, else the next grid line that way.
export function wheelTarget(rx, step, dir) {
  if (rx % step === 0) return rx + dir * step;
  return dir > 0 ? Math.ceil(rx / step) * step : Math.floor(rx / step) * step;
}

// Dragging: in the "center" family the spectrum follows the hand, elsewhere the marker does.
export function dragFreq(family, start, dx, hzPerPx) {
  const f = family === 'center' ? start - dx * hzPerPx : start + dx * hzPerPx;
  return snap(f, snapStep(hzPerPx));
}

const isCw = (mode) => typeof mode === 'string' && mode.startsWith('CW');

// Reads the display's lines; `core` is a ScopeCore.
export class Recognizer {
  constructor(core) {
    this.core = core;
    this.edgeEnv = new Float32Array(BINS);
    this.tmp = new Float32Array(BINS);
    this.scratch = new Float32Array(BINS);
    this.queue = new Int32Array(BINS);
    this.lastSig = null;
  }

  indexOf(f) {
    const c = this.core;
    return (f - c.low) / c.binHz();
  }

  // Strongest avg point within `reach` Hz of f, if more than 6 dB above the floor.
  strongest(f, reach) {
    const c = this.core;
    const bin = c.binHz();
    if (!(bin > 0)) return null;
    const lo = Math.max(0, Math.ceil((f - reach - c.low) / bin));
    const hi = Math.min(BINS - 1, Math.floor((f + reach - c.low) / bin));
    let best = -1;
    for (let i = lo; i <= hi; i++) if (best < 0 || c.avg[i] > c.avg[best]) best = i;
    if (best < 0 || c.avg[best] - c.floor <= 6) return null;
    return c.low + best * bin;
  }

  // Frequency to tune to for a click at f; sets lastSig to the signal found, if any.
  tuneTarget(f, hzPerPx, alt, mode) {
    const c = this.core;
    const n = snapStep(hzPerPx);
    const plain = snap(f, n);
    this.lastSig = null;
    if (alt || !c.hasData) return plain;
    if (isCw(mode)) {
      const p = this.strongest(f, 8 * hzPerPx);
      if (p === null) return plain;
      const t = snap(p, n);
      this.lastSig = { lo: t - 120, hi: t + 120 };
      return t;
    }
    if (!c.opts.smart) return plain;
    if (mode === 'LSB' || mode === 'USB') {
      const dir = mode === 'LSB' ? 1 : -1;
      const edge = this.ssbEdge(f, dir);
      if (edge === null) return plain;
      return niceRound(edge + dir * edgeGapOf(c.opts.edgeGap));
    }
    if (mode === 'AM' || mode === 'AM-N') {
      const p = this.strongest(f, 2500);
      if (p === null) return plain;
      const t = niceRound(p);
      this.lastSig = { lo: t - 3000, hi: t + 3000 };
      return t;
    }
    return plain;
  }

  // max(avg, pk - 3) closed over 150 Hz: the outline of signals, bridging syllable gaps.
  buildEdgeEnv() {
    const c = this.core;
    const s = c.binHz();
    const env = this.edgeEnv;
    for (let i = 0; i < BINS; i++) env[i] = Math.max(c.avg[i], c.pk[i] - 3);
    if (!(s > 0)) return env;
    const r = Math.max(1, Math.round(150 / s / 2));
    slidingExtreme(env, r, this.tmp, this.queue, true);
    slidingExtreme(this.tmp, r, env, this.queue, false);
    return env;
  }

  // Edge of the SSB signal near f on the carrier's side (dir +1 for LSB, -1 for USB), or null.
  ssbEdge(f, dir) {
    const c = this.core;
    const s = c.binHz();
    if (!(s > 0) || s > 400 || f < c.low || f > c.high) return null;
    const env = this.buildEdgeEnv();
    const a = nthValue(env, 255, this.scratch);
    const fi = (f - c.low) / s;
    const span3k = 3000 / s;
    let top = -Infinity;
    for (let i = Math.max(0, Math.ceil(fi - span3k)); i <= Math.min(BINS - 1, Math.floor(fi + span3k)); i++) {
      if (env[i] > top) top = env[i];
    }
    if (top - a < 8) return null;
    const h = a + Math.max(5, 0.4 * (top - a));
    const i0 = Math.round(fi);
    const reach = Math.floor(1200 / s);
    let start = -1;
    for (let d = 0; d <= reach && start < 0; d++) {
      if (i0 - d >= 0 && i0 - d < BINS && env[i0 - d] >= h) start = i0 - d;
      else if (i0 + d < BINS && i0 + d >= 0 && env[i0 + d] >= h) start = i0 + d;
    }
    if (start < 0) return null;
    const maxWalk = 4200 / s;
    for (const tolHz of GAP_TOLERANCES_HZ) {
      const tol = Math.round(tolHz / s);
      const up = this.walk(start, 1, h, tol, maxWalk);
      const down = this.walk(start, -1, h, tol, maxWalk);
      if (up < 0 || down < 0) continue;
      const width = (up - down + 1) * s;
      if (width > 3600) continue;
      if (width < 1000) return null;
      this.lastSig = { lo: c.low + down * s, hi: c.low + up * s };
      const p = dir > 0 ? up : down;
      const q = p + dir;
      let edge = p;
      if (q >= 0 && q < BINS && env[p] > env[q]) {
        edge = p + (dir * (env[p] - h)) / (env[p] - env[q]);
      }
      return c.low + edge * s;
    }
    return null;
  }

  // Last point at or above h walking from start toward step, or -1 when the walk runs too far.
  walk(start, step, h, tol, maxWalk) {
    const env = this.edgeEnv;
    let last = start;
    let below = 0;
    for (let i = start + step; i >= 0 && i < BINS; i += step) {
      if (Math.abs(i - start) > maxWalk) return -1;
      if (env[i] >= h) { last = i; below = 0; } else if (++below > tol) break;
    }
    return last;
  }

  // Distance from the carrier f to the edge of the signal beside it, for calibrating edgeGap.
  measureGap(f, dir) {
    const edge = this.ssbEdge(f - 1000 * dir, dir);
    if (edge === null) return null;
    const g = dir * (f - edge);
    return g >= -150 && g <= 800 ? g : null;
  }
}
