// The numbers behind the spectrum: frame ingest, smoothing, floors, easing and the shaping of
// the drawn line. No DOM here; every per-point array is allocated once.

export const BINS = 850;
export const SCALE_FT710 = 850 / 790;

const SMOOTH_WEIGHTS = [1, 0.5, 0.35, 0.25, 0.18, 0.13, 0.1, 0.075, 0.055, 0.04];
const ENV_WINDOW_HZ = [0, 250, 600, 1000, 1500];
const ENV_DECAY_DB_S = [0, 30, 15, 10, 6];
const DETECT = [null, [0.6, 2, 0.9], [0.35, 3, 0.8], [0.15, 4, 0.7]];
const FILL_FRACTION = [0, 0.25, 0.5, 0.75];
const FILL_MODES = new Set(['LSB', 'USB', 'AM', 'AM-N', '']);
const ACTIVE_MS = 2500;
const SETTLE_FRAMES = 24;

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

const clampInt = (v, lo, hi, dflt) => {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : dflt;
};

export const smoothWeight = (s) => (Number.isInteger(s) && s >= 0 && s <= 9 ? SMOOTH_WEIGHTS[s] : 0.1);
export const scaleKOf = (k) => (typeof k === 'number' && k > 0.8 && k < 1.3 ? k : 1);
export const edgeGapOf = (g) => (typeof g === 'number' && g >= 0 && g <= 800 ? g : 250);
export const levelToDb = (level) => 0.5 * level - 140;

// The k-th smallest value of src (k from 0), using scratch (same length) for the sort.
export function nthValue(src, k, scratch) {
  scratch.set(src);
  scratch.sort();
  return scratch[k];
}

// out[i] = max (or min) of src over [i - r, i + r], in linear time with a monotonic index queue.
export function slidingExtreme(src, r, out, queue, wantMax) {
  const n = src.length;
  let head = 0;
  let tail = 0;
  let next = 0;
  for (let i = 0; i < n; i++) {
    const hi = Math.min(n - 1, i + r);
    for (; next <= hi; next++) {
      const v = src[next];
      while (tail > head && (wantMax ? src[queue[tail - 1]] <= v : src[queue[tail - 1]] >= v)) tail--;
      queue[tail++] = next;
    }
    while (queue[head] < i - r) head++;
    out[i] = src[queue[head]];
  }
  return out;
}

// out[i] = max of src over [i - a, i + b] ∩ [from, to] for i in [from, to]; -Infinity when empty.
// a or b may be negative (a window entirely on one side).
export function windowMax(src, from, to, a, b, out, queue) {
  let head = 0;
  let tail = 0;
  let next = from;
  for (let i = from; i <= to; i++) {
    const hi = Math.min(to, i + b);
    for (; next <= hi; next++) {
      const v = src[next];
      while (tail > head && src[queue[tail - 1]] <= v) tail--;
      queue[tail++] = next;
    }
    const lo = Math.max(from, i - a);
    while (head < tail && queue[head] < lo) head++;
    out[i] = head < tail && lo <= hi ? src[queue[head]] : -Infinity;
  }
  return out;
}

// The weak-signal curve: flattens the first 3 dB above the floor, steepens the next 6.
export function detectMap(v, floor, level) {
  const p = DETECT[level];
  if (!p) return v;
  const [k, g, s] = p;
  const e = v - floor;
  if (e <= 3) return floor + e * k;
  if (e <= 9) return floor + 3 * k + (e - 3) * g;
  return floor + 3 * k + 6 * g + (e - 9) * s;
}

// Shifts arr by m points (new[i] = old[i + m]); the vacated end repeats the nearest kept point.
export function shiftLine(arr, m) {
  const n = arr.length;
  if (m === 0) return;
  if (Math.abs(m) >= n) { arr.fill(-140); return; }
  if (m > 0) {
    arr.copyWithin(0, m);
    arr.fill(arr[n - 1 - m], n - m);
  } else {
    arr.copyWithin(-m, 0, n + m);
    arr.fill(arr[-m], 0, -m);
  }
}

// Groups of n points shown as their maximum at the group's centre (index units).
// Returns the number of groups written to outV / outX.
export function groupMax(src, n, outV, outX) {
  const len = src.length;
  let g = 0;
  for (let s = 0; s < len; s += n) {
    const e = Math.min(len, s + n);
    let m = src[s];
    for (let i = s + 1; i < e; i++) if (src[i] > m) m = src[i];
    outV[g] = m;
    outX[g] = (s + e - 1) / 2;
    g++;
  }
  return g;
}

// Fewer pixels than groups: each pixel keeps the maximum of the groups that fall into it.
// Returns the number of points written.
export function perPixelMax(v, x, count, pixels, outV, outX) {
  if (pixels >= count) return count;
  let o = -1;
  let cur = -1;
  for (let i = 0; i < count; i++) {
    const px = Math.min(pixels - 1, Math.floor(((x[i] + 0.5) / BINS) * pixels));
    if (px !== cur) {
      o++;
      cur = px;
      outV[o] = v[i];
      outX[o] = ((px + 0.5) / pixels) * BINS - 0.5;
    } else if (v[i] > outV[o]) outV[o] = v[i];
  }
  return o + 1;
}

// One dB line resampled to a row of `width` pixels: linear interpolation when the row is at
// least as wide as the line, else the maximum of the points falling into each pixel.
export function resampleRow(src, width, out) {
  const n = src.length;
  if (width >= n) {
    const k = (n - 1) / Math.max(1, width - 1);
    for (let x = 0; x < width; x++) {
      const p = x * k;
      const i = Math.min(n - 2, Math.floor(p));
      const f = p - i;
      out[x] = src[i] + (src[i + 1] - src[i]) * f;
    }
    return out;
  }
  out.fill(-Infinity, 0, width);
  for (let i = 0; i < n; i++) {
    const x = Math.floor((i * width) / n);
    if (src[i] > out[x]) out[x] = src[i];
  }
  return out;
}

// Waterfall colour indices for one row of dB values; `rand` gives uniform numbers in [0, 1).
export function colorIndices(row, width, floor, opts, out, rand = Math.random) {
  const a = floor - 6 - opts.bright;
  const b = a + 90 - 0.65 * opts.contrast;
  const k = 255 / (b - a);
  const hot = floor + 8;
  const uHot = (hot - a) * k;
  let sparkle = 0;
  for (let x = 0; x < width; x++) {
    const v = row[x];
    let u = (v - a) * k;
    if (x % 25 === 0) { const r = rand(); sparkle = Math.floor(70 * r * r); }
    if (v > hot) {
      if (opts.sigBoost) u = uHot + (u - uHot) * 2.2;
      u = Math.trunc(u) + 10 + sparkle;
    } else {
      u = Math.trunc(u);
    }
    out[x] = u < 0 ? 0 : u > 255 ? 255 : u;
  }
  return out;
}

// One spectrum: the arrays and floors that the display draws from and the tuning reads.
export class ScopeCore {
  constructor(opts = {}) {
    const f = () => new Float32Array(BINS);
    this.db = f();
    this.prevDb = f();
    this.avg = f();
    this.disp = f();
    this.pk = f();
    this.hold = f();
    this.env = f();
    this.shape = f();
    this.plot = f();
    this.filled = f();
    this.peakPlot = f();
    this.tmp = f();
    this.lastActive = new Float64Array(BINS).fill(-Infinity);
    this.scratch = f();
    this.queue = new Int32Array(BINS);
    this.leftMax = f();
    this.rightMax = f();
    this.active = new Uint8Array(BINS);
    this.runs = new Int32Array(BINS * 2);
    this.gV = f();
    this.gX = f();
    this.opts = { ...OPTION_DEFAULTS, ...opts };
    this.floor = -105;
    this.traceFloor = -100;
    this.frameDt = 89;
    this.hasData = false;
    this.settle = SETTLE_FRAMES;
    this.frame = null;
    this.fallback = { low: 7024000, high: 7124000 };
    this.prevAt = null;
    this.lastWidth = null;
    this.lastLow = null;
  }

  get low() { return this.frame ? this.frame.low : this.fallback.low; }
  get high() { return this.frame ? this.frame.high : this.fallback.high; }
  binHz() { return (this.high - this.low) / (BINS - 1); }
  freqAt(i) { return this.low + i * this.binHz(); }

  setFallback(centre, span) {
    this.fallback = { low: centre - span / 2, high: centre + span / 2 };
  }

  stale(now) {
    return !this.frame || now - this.frame.at > 2500;
  }

  clearHistory() {
    this.hasData = false;
    this.settle = SETTLE_FRAMES;
    this.lastActive.fill(-Infinity);
  }

  // Takes one frame record; returns what the waterfall must do: {cleared, shiftFrac}.
  ingest(frame, now) {
    const o = this.opts;
    const k = scaleKOf(o.scaleK);
    const rec = { ...frame, navLow: frame.low, navHigh: frame.high, at: now };
    const c = (frame.low + frame.high) / 2;
    const half = ((frame.high - frame.low) / 2) * k;
    rec.low = c - half;
    rec.high = c + half;
    const width = rec.high - rec.low;
    if (this.prevAt !== null) this.frameDt = 0.9 * this.frameDt + 0.1 * Math.min(250, now - this.prevAt);
    this.prevAt = now;

    const result = { cleared: false, shiftFrac: 0 };
    if (this.lastWidth !== null) {
      if (Math.abs(width - this.lastWidth) > 1) {
        this.clearHistory();
        result.cleared = true;
      } else if (rec.low !== this.lastLow) {
        const dLow = rec.low - this.lastLow;
        const m = Math.round(dLow / (width / (BINS - 1)));
        if (Math.abs(m) >= BINS) {
          this.clearHistory();
          result.cleared = true;
        } else if (this.hasData) {
          for (const a of [this.avg, this.disp, this.pk, this.prevDb, this.hold]) shiftLine(a, m);
          shiftTimes(this.lastActive, m);
          result.shiftFrac = -dLow / width;
        }
      }
    }
    this.lastWidth = width;
    this.lastLow = rec.low;
    this.frame = rec;

    const { db, prevDb, avg, pk } = this;
    const lv = frame.levels;
    for (let i = 0; i < BINS; i++) db[i] = 0.5 * lv[i] - 140;
    const u = smoothWeight(o.smooth);
    const mm = Math.max(0, 0.6 - u);
    const first = !this.hasData;
    if (first) {
      avg.set(db); pk.set(db); prevDb.set(db); this.disp.set(db); this.hold.set(db);
    }
    const F = this.traceFloor;
    for (let i = 0; i < BINS; i++) {
      const d = db[i];
      const p = prevDb[i];
      const lo = d < p ? d : p;
      const hi = d < p ? p : d;
      let a = avg[i];
      if (u < 1 && lo - a > 18) a += 0.6 * (lo - a);
      else if (u < 1 && hi < a - 2.5 && a - F > 2) a += 0.65 * (hi - a);
      else {
        const x = (d > a && lo > a ? lo : a) - F;
        const b = x <= 8 ? 0 : x >= 20 ? 1 : (x - 8) / 12;
        a += (d - a) * (u + mm * b);
      }
      avg[i] = a;
      pk[i] = Math.max(pk[i] - 0.35, a);
    }
    prevDb.set(db);

    if (o.auto || first) {
      const g = nthValue(db, 170, this.scratch);
      const jump = !first && g - this.floor > 12;
      if (jump) { avg.set(db); pk.set(db); }
      const settling = this.settle > 0;
      if (settling) this.settle--;
      const w1 = settling ? 0.4 : 0.85;
      const w2 = settling ? 0.5 : 0.9;
      const x = nthValue(avg, 255, this.scratch);
      if (first || jump) {
        this.floor = g;
        this.traceFloor = x;
      } else {
        this.floor = this.floor * w1 + g * (1 - w1);
        this.traceFloor = this.traceFloor * w2 + x * (1 - w2);
      }
    }
    this.hasData = true;
    return result;
  }

  // Moves the drawn line toward the smoothed one; true while anything still moves.
  ease(dtMs) {
    const dt = Math.min(100, Math.max(0, dtMs));
    const s = 1 - Math.exp(-dt / 30);
    const { disp, avg } = this;
    let moving = false;
    for (let i = 0; i < BINS; i++) {
      const d = avg[i] - disp[i];
      if (Math.abs(d) < 0.05) disp[i] = avg[i];
      else { disp[i] += s * d; moving = true; }
    }
    return moving;
  }

  // The line to draw, after envelope, detect curve and dip filling (before grouping).
  // dtSec: time since the previous drawing; mode: the receive mode name.
  shapeLine(dtSec, mode, now) {
    const o = this.opts;
    const F = this.traceFloor;
    const lvl = clampInt(o.envelope, 0, 4, 2);
    const { disp, hold, shape, env } = this;
    if (lvl === 0) {
      shape.set(disp);
    } else {
      const decay = ENV_DECAY_DB_S[lvl] * Math.min(0.25, Math.max(0, dtSec));
      for (let i = 0; i < BINS; i++) hold[i] = Math.max(disp[i], hold[i] - decay);
      const bin = this.binHz();
      const r = bin > 0 ? Math.round(ENV_WINDOW_HZ[lvl] / bin / 2) : 0;
      if (r >= 1) {
        slidingExtreme(hold, r, this.tmp, this.queue, true);
        slidingExtreme(this.tmp, r, env, this.queue, false);
      } else env.set(hold);
      for (let i = 0; i < BINS; i++) {
        const h = env[i] - F;
        const b = h <= 6 ? 0 : h >= 12 ? 1 : (h - 6) / 6;
        shape[i] = disp[i] + (env[i] - disp[i]) * b;
      }
    }
    const det = clampInt(o.detect, 0, 3, 2);
    const plot = this.plot;
    for (let i = 0; i < BINS; i++) plot[i] = detectMap(shape[i], F, det);
    const th = detectMap(F + 6, F, det);
    const act = this.lastActive;
    for (let i = 0; i < BINS; i++) if (plot[i] > th) act[i] = now;
    const fill = clampInt(o.fill, 0, 3, 2);
    this.filled.set(plot);
    if (fill > 0 && FILL_MODES.has(mode || '')) this.fillDips(FILL_FRACTION[fill], now);
    return this.filled;
  }

  // The peak-hold line as drawn: detect-mapped, not enveloped.
  peakLine() {
    const det = clampInt(this.opts.detect, 0, 3, 2);
    const F = this.traceFloor;
    for (let i = 0; i < BINS; i++) this.peakPlot[i] = detectMap(this.pk[i], F, det);
    return this.peakPlot;
  }

  fillDips(frac, now) {
    const bin = this.binHz();
    if (!(bin > 0)) return;
    const gapPts = Math.max(1, Math.round(900 / bin));
    const maxPts = Math.max(3, Math.round(3200 / bin));
    const minRun = Math.max(2, Math.round(200 / bin));
    const reach = Math.max(1, Math.round(1500 / bin));
    const act = this.active;
    for (let i = 0; i < BINS; i++) act[i] = now - this.lastActive[i] <= ACTIVE_MS ? 1 : 0;
    // Runs of active points, bridging up to two inactive ones.
    const runs = this.runs;
    let nr = 0;
    let i = 0;
    while (i < BINS) {
      if (!act[i]) { i++; continue; }
      const s = i;
      let e = i;
      let j = i + 1;
      while (j < BINS) {
        if (act[j]) { e = j; j++; continue; }
        if (j + 1 < BINS && act[j + 1]) { e = j + 1; j += 2; continue; }
        if (j + 2 < BINS && !act[j + 1] && act[j + 2]) { e = j + 2; j += 3; continue; }
        break;
      }
      runs[nr * 2] = s;
      runs[nr * 2 + 1] = e;
      nr++;
      i = e + 1;
    }
    const v = this.filled;
    let r = 0;
    while (r < nr) {
      const gs = runs[r * 2];
      let ge = runs[r * 2 + 1];
      let q = r;
      while (q + 1 < nr) {
        const ps = runs[q * 2];
        const pe = runs[q * 2 + 1];
        const ns = runs[(q + 1) * 2];
        const ne = runs[(q + 1) * 2 + 1];
        if (ns - pe - 1 > gapPts || ne - gs + 1 > maxPts || pe - ps + 1 < minRun || ne - ns + 1 < minRun) break;
        ge = ne;
        q++;
      }
      if (ge - gs + 1 >= 3) {
        windowMax(v, gs, ge, reach, -1, this.leftMax, this.queue);
        windowMax(v, gs, ge, -1, reach, this.rightMax, this.queue);
        for (let p = gs; p <= ge; p++) {
          const L = this.leftMax[p];
          const R = this.rightMax[p];
          const lowSide = L < R ? L : R;
          if (v[p] < lowSide) this.tmp[p] = v[p] + frac * (lowSide - v[p]);
          else this.tmp[p] = v[p];
        }
        for (let p = gs; p <= ge; p++) v[p] = this.tmp[p];
      }
      r = q + 1;
    }
  }
}

function shiftTimes(arr, m) {
  const n = arr.length;
  if (m > 0) { arr.copyWithin(0, m); arr.fill(arr[n - 1 - m], n - m); }
  else if (m < 0) { arr.copyWithin(-m, 0, n + m); arr.fill(arr[-m], 0, -m); }
}
