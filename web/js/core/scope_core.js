// The numbers behind the spectrum: frame ingest, smoothing, floors, easing and the shaping of
// the drawn line. No DOM here; every per-point array is allocated once.
import { BINS, OPTION_DEFAULTS, clampInt, levelToDb, scaleKOf, smoothWeight } from './scope_options.js';
import { nthValue, shiftLine, shiftTimes, slidingExtreme } from './line_ops.js';
import { detectMap } from './level_maps.js';
import { fillDips } from './dip_fill.js';

export * from './scope_options.js';
export * from './line_ops.js';
export * from './level_maps.js';

const ENV_WINDOW_HZ = [0, 250, 600, 1000, 1500];
const ENV_DECAY_DB_S = [0, 30, 15, 10, 6];
const FILL_FRACTION = [0, 0.25, 0.5, 0.75];
const FILL_MODES = new Set(['LSB', 'USB', 'AM', 'AM-N', '']);
const SETTLE_FRAMES = 24;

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
    for (let i = 0; i < BINS; i++) db[i] = levelToDb(lv[i]);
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
    if (fill > 0 && FILL_MODES.has(mode || '')) {
      fillDips(this.filled, this.lastActive, this.binHz(), FILL_FRACTION[fill], now, this);
    }
    return this.filled;
  }

  // The peak-hold line as drawn: detect-mapped, not enveloped.
  peakLine() {
    const det = clampInt(this.opts.detect, 0, 3, 2);
    const F = this.traceFloor;
    for (let i = 0; i < BINS; i++) this.peakPlot[i] = detectMap(this.pk[i], F, det);
    return this.peakPlot;
  }
}
