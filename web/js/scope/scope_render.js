// Draws the scope view: the spectrum pane (flat or carpet), the frequency scale and the
// waterfall, from the frames it is handed. It runs in a worker on off-screen canvases, or in the
// page on the canvases themselves where the browser has no off-screen canvas: no DOM here,
// everything it must know of the page arrives through the commands at the end of this file.
import {
  BINS, ScopeCore, OPTION_DEFAULTS, detectMap, groupMax, perPixelMax, resampleRow, colorIndices,
} from '../core/scope_core.js';
import { palette32, signalSet } from './palettes.js';
import { majorStep, minorDivisions } from '../core/scale_strip.js';
import {
  SUB, TraceLayer, lineBuckets, columnSpans, lineAtColumns, solidRows, fadeRows, stripRects, largestShift,
} from './trace_raster.js';
import { FramePace } from '../core/frame_pace.js';
import { paintSky } from './backgrounds.js';
import { newCanvas } from '../ui/surface.js';
import { kHz, scaleLabel } from '../core/fmt.js';
import { PLAN, PLAN_COLORS, DIGI } from '../core/band_plan.js';

export const SCALE_H = 30;
const HISTORY = 160;
const CARPET_SECONDS = 4;
const TIME_SLOT_MS = 15000;
const TRACE_STRIP = 64;

const two = (n) => String(n).padStart(2, '0');
const utcText = (ms) => {
  const d = new Date(ms);
  return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + ':' + two(d.getUTCSeconds());
};

// Merges option values into opts, keeping the clamped ones in range; gives the keys that changed.
export function mergeOptions(opts, partial) {
  const changed = new Set();
  if (!partial) return changed;
  for (const [k, v] of Object.entries(partial)) {
    if (v === undefined || !(k in OPTION_DEFAULTS)) continue;
    if (opts[k] !== v) changed.add(k);
    opts[k] = v;
  }
  opts.speed = Math.min(6, Math.max(1, Math.round(opts.speed) || 1));
  opts.def = Math.min(4, Math.max(1, Math.round(opts.def) || 1));
  return changed;
}

// The header fields of a frame record, without its levels: what travels beside them.
export function frameHeader(f) {
  const { levels, ...head } = f;
  return head;
}

// The command that carries one frame record to the renderer, and what it can hand over
// without a copy: the buffer under the levels (878-byte socket messages carry them at 28).
export function packFrame(frame, mode) {
  const lv = frame.levels;
  let buf;
  let offset = 0;
  if (lv instanceof Uint8Array && lv.buffer instanceof ArrayBuffer && lv.length >= BINS) {
    buf = lv.buffer;
    offset = lv.byteOffset;
  } else {
    const copy = new Uint8Array(BINS);
    if (lv) copy.set(Array.from(lv).slice(0, BINS));
    buf = copy.buffer;
  }
  return { msg: { t: 'frame', frame: frameHeader(frame), buf, offset, mode }, transfer: [buf] };
}

export class ScopeRenderer {
  // canvases: {spec, scale, wf}; onSummary(summary) is called after every frame with what the
  // page's tuning needs of it (see summary()).
  constructor(canvases, onSummary = () => {}) {
    this.cv = canvases;
    this.onSummary = onSummary;
    this.spare = [];
    this.core = new ScopeCore();
    this.opts = this.core.opts;
    this.markers = {};
    this.hover = null;
    this.page = { skin: '', bodyClass: '', cut: 0 };
    this.mode = '';
    this.pal = palette32(this.opts.palette);
    this.colors = signalSet(this.opts.sigColor);
    // dirty: everything is drawn again; wfDirty: the waterfall has new rows; specDirty: a new
    // frame may have moved the spectrum, which is drawn where it moved by a pixel or more.
    this.dirty = true;
    this.wfDirty = true;
    this.specDirty = true;
    this.visible = true;
    this.pace = new FramePace(0);
    this.lastAnim = performance.now();
    this.lastDraw = this.lastAnim;
    this.sigSince = 0;
    this.lastSigKey = '';
    this.lastSlot = null;
    this.history = Array.from({ length: HISTORY }, () => ({ line: new Float32Array(BINS), at: -Infinity }));
    this.histHead = 0;
    this.drawV = new Float32Array(BINS);
    this.drawX = new Float32Array(BINS);
    this.pxV = new Float32Array(BINS);
    this.pxX = new Float32Array(BINS);
    this.bgCache = null;
    this.bgTimer = null;
    // Starts the animation loop again after it slept (runLoop sets it).
    this.wake = () => {};
    this.decor = null;
    this.wf = { buf: null, ctx: null, w: 0, h: 0, head: 0, row: null, idx: null, img: null, img32: null,
      prev: null, next: null, job: null };
    this.sizes = { w: 0, specH: 0, wfH: 0, dpr: 1 };
    this.counts = { framesIn: 0, framesDrawn: 0, draws: 0, ticks: 0 };
    this.drawnIn = 0;
    this.sctx = canvases.spec.getContext('2d');
    this.scctx = canvases.scale.getContext('2d');
    this.wctx = canvases.wf.getContext('2d');
  }

  get low() { return this.core.low; }
  get high() { return this.core.high; }
  binHz() { return this.core.binHz(); }
  xOf(f, w) { return ((f - this.low) / (this.high - this.low)) * w; }

  // ---- what the page sends ----

  setOptions(partial) {
    const changed = mergeOptions(this.opts, partial);
    if (changed.has('palette')) this.pal = palette32(this.opts.palette);
    if (changed.has('sigColor')) { this.colors = signalSet(this.opts.sigColor); this.grads = null; }
    if (changed.has('bg')) this.bgCache = null;
    if (changed.has('scaleK')) this.clearHistory();
    this.dirty = true;
  }

  setFallback(centre, span) {
    this.core.setFallback(centre, span);
    this.dirty = true;
  }

  setMarkers(m) {
    this.markers = m || {};
    this.dirty = true;
  }

  // {x, target, sig} of the pointer in CSS pixels, or null.
  setHover(hv) {
    this.hover = hv || null;
    this.dirty = true;
  }

  // The page's skin, which the grid and the background follow.
  setPage(p) {
    this.page = { ...this.page, ...p };
    this.scaleKey = null;
    this.dirty = true;
  }

  // The page shown or hidden: nothing is drawn while it is hidden.
  setVisible(v) {
    this.visible = v !== false;
    this.dirty = true;
  }

  // At most that many images a second (0: every animation frame).
  setFrameCap(cap) {
    this.pace.setCap(cap);
  }

  // Text drawn before the panel font had loaded is drawn again with it.
  fontsChanged() {
    this.scaleKey = null;
    this.base = null;
    this.dirty = true;
    this.wake();
  }

  clearHistory() {
    this.core.clearHistory();
    this.clearPictures();
  }

  clearPictures() {
    this.wf.prev = null;
    this.wf.job = null;
    if (this.wf.ctx) { this.wf.ctx.fillStyle = '#000'; this.wf.ctx.fillRect(0, 0, this.wf.w, this.wf.h); }
    for (const h of this.history) h.at = -Infinity;
    this.dirty = true;
  }

  // frame: a frame record whose levels are the 850 bytes; mode: the receive mode now.
  pushFrame(frame, mode, now = performance.now()) {
    if (mode !== undefined) this.mode = mode;
    this.finishRowJob();
    const r = this.core.ingest(frame, now);
    if (r.cleared) this.clearPictures();
    else if (r.shiftFrac) this.shiftWaterfall(r.shiftFrac);
    this.queueRow(now);
    const h = this.history[this.histHead];
    h.line.set(this.core.disp);
    h.at = now;
    this.histHead = (this.histHead + 1) % HISTORY;
    this.counts.framesIn++;
    this.specDirty = true;
    this.wfDirty = true;
    this.onSummary(this.summary());
  }

  // Line buffers of earlier summaries that the page has read and handed back: [db, avg, pk,
  // shape] each. Reusing them keeps a dozen summaries a second from allocating 14 KB each,
  // which would bring the browser's full garbage collection round every half minute.
  takeSpare(buffers) {
    if (Array.isArray(buffers) && buffers.length === 4 && buffers.every((b) => b instanceof ArrayBuffer
      && b.byteLength === BINS * 4)) this.spare.push(buffers.map((b) => new Float32Array(b)));
  }

  // What the interactive half reads: the frame, the floors and copies of the lines (the shaped
  // line as last drawn).
  summary() {
    const c = this.core;
    const [db, avg, pk, shape] = this.spare.pop() || [0, 1, 2, 3].map(() => new Float32Array(BINS));
    db.set(c.db);
    avg.set(c.avg);
    pk.set(c.pk);
    shape.set(c.shape);
    return {
      frame: frameHeader(c.frame),
      hasData: c.hasData,
      floor: c.floor,
      traceFloor: c.traceFloor,
      db, avg, pk, shape,
    };
  }

  // Pixels of one canvas (spec, scale or wf) as the page would read them.
  readPixels(id, x = 0, y = 0, w, h) {
    const cv = this.cv[id];
    if (!cv) return null;
    const ctx = { spec: this.sctx, scale: this.scctx, wf: this.wctx }[id];
    const img = ctx.getImageData(x, y, w ?? cv.width, h ?? cv.height);
    return { width: cv.width, height: cv.height, data: img.data };
  }

  stats() { return { ...this.counts }; }

  // ---- sizes ----

  // sizes: the canvases' pixel sizes {w, specH, wfH, dpr}.
  setSizes({ w, specH, wfH, dpr }) {
    const s = this.sizes;
    if (s.w === w && s.specH === specH && s.wfH === wfH && s.dpr === dpr) return;
    Object.assign(s, { w, specH, wfH, dpr });
    const scH = Math.round(SCALE_H * dpr);
    this.cv.spec.width = w; this.cv.spec.height = Math.max(1, specH);
    this.cv.scale.width = w; this.cv.scale.height = scH;
    this.cv.wf.width = w; this.cv.wf.height = Math.max(1, wfH);
    this.grads = null;
    this.decor = null;
    this.scaleKey = null;
    this.resizeWaterfall(w, Math.max(1, wfH));
    // A new background waits until the size has been still for 300 ms.
    clearTimeout(this.bgTimer);
    this.bgTimer = setTimeout(() => { this.bgCache = null; this.dirty = true; this.wake(); }, 300);
    this.dirty = true;
  }

  resizeWaterfall(w, h) {
    const wf = this.wf;
    if (wf.w === w && wf.h === h && wf.buf) return;
    wf.buf = newCanvas(w, h);
    wf.ctx = wf.buf.getContext('2d');
    wf.ctx.fillStyle = '#000';
    wf.ctx.fillRect(0, 0, w, h);
    wf.w = w;
    wf.h = h;
    wf.head = 0;
    wf.img = wf.ctx.createImageData(w, 1);
    wf.img32 = new Uint32Array(wf.img.data.buffer);
    wf.row = new Float32Array(w);
    wf.idx = new Uint8Array(w);
    wf.prev = null;
    wf.prevBuf = new Float32Array(w);
    wf.next = new Float32Array(w);
    wf.job = null;
  }

  // ---- waterfall rows ----

  queueRow(now) {
    const wf = this.wf;
    if (!wf.buf) return;
    resampleRow(this.core.db, wf.w, wf.next);
    if (!wf.prev) { wf.prevBuf.set(wf.next); wf.prev = wf.prevBuf; }
    const n = this.opts.speed;
    wf.job = { n, k: 0, start: now, span: Math.max(20, 0.9 * this.core.frameDt) };
    this.advanceRowJob(now);
  }

  advanceRowJob(now) {
    const job = this.wf.job;
    if (!job) return;
    while (job.k < job.n && now >= job.start + (job.k * job.span) / job.n) this.writeRow(++job.k / job.n);
    if (job.k >= job.n) this.completeRowJob(now);
  }

  finishRowJob() {
    const job = this.wf.job;
    if (!job) return;
    while (job.k < job.n) this.writeRow(++job.k / job.n);
    this.completeRowJob(performance.now());
  }

  completeRowJob(now) {
    const wf = this.wf;
    wf.prev.set(wf.next);
    wf.job = null;
    const slot = Math.floor(Date.now() / TIME_SLOT_MS);
    if (this.lastSlot !== null && slot !== this.lastSlot) this.timeMark(slot * TIME_SLOT_MS);
    this.lastSlot = slot;
    this.wfDirty = true;
  }

  writeRow(t) {
    const wf = this.wf;
    const { row, prev, next, w } = wf;
    for (let x = 0; x < w; x++) row[x] = prev[x] + (next[x] - prev[x]) * t;
    colorIndices(row, w, this.core.floor, this.opts, wf.idx);
    const pal = this.pal;
    const out = wf.img32;
    for (let x = 0; x < w; x++) out[x] = pal[wf.idx[x]];
    wf.head = (wf.head - 1 + wf.h) % wf.h;
    wf.ctx.putImageData(wf.img, 0, wf.head);
    this.wfDirty = true;
  }

  timeMark(ms) {
    const wf = this.wf;
    const c = wf.ctx;
    const dpr = this.sizes.dpr;
    const y = wf.head;
    c.fillStyle = 'rgba(255,255,255,0.13)';
    c.fillRect(0, y, wf.w, Math.max(1, Math.round(dpr)));
    const text = utcText(ms);
    c.font = `${11 * dpr}px Panel, sans-serif`;
    const tw = c.measureText(text).width + 8 * dpr;
    const th = 14 * dpr;
    // Near the ring's end the label is written twice, once each side of the wrap: the copy
    // to the screen puts the two pieces back together.
    c.textBaseline = 'top';
    for (const top of y + th <= wf.h ? [y] : [y, y - wf.h]) {
      c.fillStyle = 'rgba(0,0,0,0.6)';
      c.fillRect(2 * dpr, top + 1, tw, th);
      c.fillStyle = '#c8d3e3';
      c.fillText(text, 6 * dpr, top + 2 * dpr);
    }
  }

  shiftWaterfall(frac) {
    const wf = this.wf;
    if (!wf.buf) return;
    const dx = Math.round(frac * wf.w);
    if (!dx) return;
    const c = wf.ctx;
    c.save();
    c.globalCompositeOperation = 'copy';
    c.drawImage(wf.buf, dx, 0);
    c.restore();
    c.fillStyle = '#000';
    if (dx > 0) c.fillRect(0, 0, dx, wf.h); else c.fillRect(wf.w + dx, 0, -dx, wf.h);
    if (wf.prev) {
      const p = wf.prev;
      if (dx > 0) { p.copyWithin(dx, 0, wf.w - dx); p.fill(p[dx], 0, dx); }
      else { p.copyWithin(0, -dx); p.fill(p[wf.w + dx - 1], wf.w + dx); }
    }
  }

  // ---- animation ----

  // True while there is more to show at the next frames: the loop stops otherwise, since an
  // animation frame asked for in vain still costs the browser a composited frame.
  animate(t) {
    this.counts.ticks++;
    // A frame skipped (hidden page, frame cap) leaves the easing to catch up at the next one.
    if (!this.visible) return false;
    if (!this.pace.due(t)) return true;
    // A frame after a sleep eases by the whole time slept (up to the cap), as if awake.
    const dt = Math.min(100, Math.max(0, t - this.lastAnim));
    this.lastAnim = t;
    // Easing moves the spectrum only, where it moved; a new row the waterfall; the reticle's
    // animation and everything else (markers, hover, sizes, options) the whole view.
    const eased = this.core.hasData && this.core.ease(dt);
    this.advanceRowJob(performance.now());
    const sig = this.sigAnimating(t);
    const all = this.dirty || sig;
    const more = (eased && this.sizes.specH > 0) || sig || !!this.wf.job;
    if (!all && !eased && !this.specDirty && !this.wfDirty) return more;
    this.dirty = false;
    this.draw(t, all);
    return more;
  }

  sigAnimating(t) {
    const s = this.hover?.sig && this.opts.reticle ? this.hover.sig : null;
    const key = s ? s.lo + ':' + s.hi : '';
    if (key !== this.lastSigKey) { this.lastSigKey = key; this.sigSince = t; }
    return !!s && t - this.sigSince < 260;
  }

  // all: false when only the spectrum moved or the waterfall has new rows: the rest is left as it is.
  draw(t, all = true) {
    const now = performance.now();
    const dtSec = (now - this.lastDraw) / 1000;
    this.lastDraw = now;
    this.counts.draws++;
    if (this.drawnIn !== this.counts.framesIn) { this.drawnIn = this.counts.framesIn; this.counts.framesDrawn++; }
    if (this.sizes.specH > 0) this.drawSpectrum(dtSec, now, t, all);
    this.drawScale();
    if ((all || this.wfDirty) && this.sizes.wfH > 0) this.drawWaterfall();
    this.specDirty = false;
    this.wfDirty = false;
  }

  // The shaped line reduced to what the canvas can show: drawV/drawX (index units), count.
  reduce(src, w) {
    const n = this.opts.def;
    let count = groupMax(src, n, this.drawV, this.drawX);
    if (w < count) {
      count = perPixelMax(this.drawV, this.drawX, count, w, this.pxV, this.pxX);
      this.drawV.set(this.pxV.subarray(0, count));
      this.drawX.set(this.pxX.subarray(0, count));
    }
    return count;
  }

  window() {
    const bottom = this.core.traceFloor - this.opts.floorPos;
    return { bottom, top: bottom + this.opts.range };
  }

  // all: the whole pane is drawn; else the flat view draws only the strips where the trace
  // moved, and nothing when it moved by less than a pixel since it was last drawn.
  drawSpectrum(dtSec, now, t, all = true) {
    const ctx = this.sctx;
    const { w, specH: h, dpr } = this.sizes;
    const core = this.core;
    const carpet = this.opts.reliefLvl >= 1 && this.opts.reliefLvl <= 5 && core.hasData;
    if (carpet) {
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, w, h);
      const line = core.shapeLine(dtSec, this.mode, now);
      this.drawCarpet(ctx, w, h, dpr, line, now);
      this.finishPane(ctx, w, h, dpr, t);
      return;
    }
    const win = this.window();
    const base = this.baseLayer(w, h, dpr, win);
    const whole = all || this.shownBase !== base.drawn || !core.hasData;
    const L = this.traceLayer(w, h);
    if (core.hasData) {
      const r = this.plotTrace(w, h, core.shapeLine(dtSec, this.mode, now), win);
      if (!whole && !this.traceMoved(r)) return;
      this.rasterTrace(L.layer, w, h, dpr, r, win);
      this.keepShown(r);
    } else if (!L.empty) {
      L.layer.clear();
      L.ctx.clearRect(0, 0, w, h);
      L.empty = true;
    }
    if (whole) {
      ctx.drawImage(base.cv, 0, 0);
      this.shownBase = base.drawn;
      if (core.hasData) this.showTrace(ctx, L);
      this.finishPane(ctx, w, h, dpr, t);
      return;
    }
    // Only the strips that changed: the background, the trace and the markers again there.
    const rects = this.putTrace(L);
    if (!rects.length) return;
    ctx.save();
    ctx.beginPath();
    for (const [x, y, rw, rh] of rects) ctx.rect(x, y, rw, rh);
    ctx.clip();
    ctx.drawImage(base.cv, 0, 0);
    for (const [x, y, rw, rh] of rects) ctx.drawImage(L.cv, x, y, rw, rh, x, y, rw, rh);
    this.finishPane(ctx, w, h, dpr, t);
    ctx.restore();
  }

  finishPane(ctx, w, h, dpr, t) {
    this.drawMarkers(ctx, w, h, dpr, false, t);
    this.cutCorners(ctx, w, h, true, false);
  }

  // A skin with cut corners has them cleared on the canvases that reach them (the spectrum at
  // the top, the waterfall at the bottom, the scale where the other is hidden), so that what
  // lies behind the view shows there. Clipping the live canvases in the page instead costs the
  // compositor a masked redraw of the whole view on every frame.
  cutCorners(ctx, w, h, top, bottom) {
    const c = this.page.cut * this.sizes.dpr;
    if (!(c > 0) || !(top || bottom)) return;
    ctx.save();
    ctx.globalCompositeOperation = 'destination-out';
    ctx.beginPath();
    const corner = (x, y, dx, dy) => { ctx.moveTo(x, y); ctx.lineTo(x + dx * c, y); ctx.lineTo(x, y + dy * c); ctx.closePath(); };
    if (top) { corner(0, 0, 1, 1); corner(w, 0, -1, 1); }
    if (bottom) { corner(0, h, 1, -1); corner(w, h, -1, -1); }
    ctx.fill();
    ctx.restore();
  }

  // The trace of the flat view is painted in script into a layer of its own (a canvas holding
  // the picture of a TraceLayer), updated in strips over the rows that changed.
  traceLayer(w, h) {
    let L = this.trace;
    if (!L || L.w !== w || L.h !== h) {
      const cv = newCanvas(w, h);
      const layer = new TraceLayer(w, h);
      layer.clear();
      const img = new ImageData(new Uint8ClampedArray(layer.px.buffer), w, h);
      L = this.trace = { w, h, cv, ctx: cv.getContext('2d'), layer, img, empty: true };
    }
    return L;
  }

  // The layer's changed strips put on its canvas; gives them as [x, y, w, h].
  // Every strip is put before any is drawn: a put after the layer has been drawn from makes
  // the browser copy the whole layer first, once per strip.
  putTrace(L) {
    const rects = stripRects(L.layer, TRACE_STRIP);
    for (const [x, y, rw, rh] of rects) L.ctx.putImageData(L.img, 0, 0, x, y, rw, rh);
    return rects;
  }

  showTrace(ctx, L) {
    const { w, h, layer } = L;
    this.putTrace(L);
    for (let x0 = 0; x0 < w; x0 += TRACE_STRIP) {
      const x1 = Math.min(w, x0 + TRACE_STRIP);
      let top = h;
      for (let c = x0; c < x1; c++) if (layer.top[c] < top) top = layer.top[c];
      if (top < h) ctx.drawImage(L.cv, x0, top, x1 - x0, h - top, x0, top, x1 - x0, h - top);
    }
    L.empty = false;
  }

  // Background, grid and passband, repainted only when they would move by a pixel: the window
  // follows the trace floor, so it is taken to the nearest pixel here.
  baseLayer(w, h, dpr, win) {
    const q = (win.top - win.bottom) / h;
    const bottom = Math.round(win.bottom / q) * q;
    const wq = { bottom, top: bottom + (win.top - win.bottom) };
    const m = this.markers;
    const pg = this.page;
    const key = [w, h, dpr, this.opts.bg, bottom, wq.top, this.opts.detect, this.low, this.high, m.lo, m.hi,
      pg.bodyClass, pg.skin].join('|');
    let L = this.base;
    if (L && L.key === key && L.bg === this.bgCache) return L;
    if (!L || L.w !== w || L.h !== h) {
      const cv = newCanvas(w, h);
      L = this.base = { w, h, cv, ctx: cv.getContext('2d') };
    }
    const ctx = L.ctx;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w, h);
    if (this.opts.bg !== 'none') this.drawBackground(ctx, w, h, dpr);
    this.drawGrid(ctx, w, h, dpr, wq);
    this.drawPassband(ctx, w, h, dpr);
    L.key = key;
    L.bg = this.bgCache;
    L.drawn = this.baseDrawn = (this.baseDrawn || 0) + 1;
    return L;
  }

  drawBackground(ctx, w, h, dpr) {
    const key = this.opts.bg;
    // After a resize the old picture is stretched until the size has been still for 300 ms.
    if (!this.bgCache || this.bgCache.key !== key) {
      this.bgCache = { key, cv: paintSky(key, w, h, dpr, h * 0.7) };
    }
    ctx.drawImage(this.bgCache.cv, 0, 0, w, h);
  }

  yOf(v, win, h) {
    return h - ((v - win.bottom) / (win.top - win.bottom)) * h;
  }

  drawGrid(ctx, w, h, dpr, win) {
    const modern = this.page.skin === 'modern';
    ctx.strokeStyle = modern ? 'rgba(60,120,210,.42)' : '#0f2244';
    ctx.lineWidth = Math.max(1, dpr);
    ctx.beginPath();
    const first = Math.ceil(win.bottom / 10) * 10;
    for (let v = first; v <= win.top; v += 10) {
      const y = Math.round(this.yOf(v, win, h)) + 0.5;
      ctx.moveTo(0, y); ctx.lineTo(w, y);
    }
    const span = this.high - this.low;
    const step = majorStep(span, w / dpr);
    for (let f = Math.ceil(this.low / step) * step; f <= this.high; f += step) {
      const x = Math.round(this.xOf(f, w)) + 0.5;
      ctx.moveTo(x, 0); ctx.lineTo(x, h);
    }
    ctx.stroke();
    // The instrument's floor and 6 dB lines stay with the detect curve on; only the labels go.
    if (this.opts.bg === 'instrument') this.drawInstrumentLines(ctx, w, h, dpr, win);
    if (this.opts.detect > 0) return;
    ctx.font = `${11 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'middle';
    for (let v = first; v <= win.top; v += 10) {
      const y = this.yOf(v, win, h);
      if (y < 8 * dpr || y > h - 8 * dpr) continue;
      const text = v + ' dB';
      const tw = ctx.measureText(text).width;
      ctx.fillStyle = 'rgba(2,5,12,.75)';
      ctx.fillRect(3 * dpr, y - 7 * dpr, tw + 6 * dpr, 14 * dpr);
      ctx.fillStyle = '#5d7db0';
      ctx.fillText(text, 6 * dpr, y);
    }
  }

  drawInstrumentLines(ctx, w, h, dpr, win) {
    const F = this.core.traceFloor;
    const det = this.opts.detect;
    ctx.strokeStyle = 'rgba(120,170,230,.35)';
    ctx.lineWidth = dpr;
    ctx.font = `${10 * dpr}px Panel, sans-serif`;
    ctx.textAlign = 'right';
    for (let k = 0; k <= 15; k++) {
      const y = this.yOf(detectMap(F + 6 * k, F, det), win, h);
      if (y < 0) break;
      ctx.setLineDash(k === 0 ? [] : [4 * dpr, 4 * dpr]);
      ctx.beginPath(); ctx.moveTo(0, y); ctx.lineTo(w, y); ctx.stroke();
      if (k % 2 === 1) { ctx.fillStyle = '#8fb0d8'; ctx.fillText('+' + 6 * k + ' dB', w - 4 * dpr, y - 3 * dpr); }
    }
    ctx.setLineDash([]);
    ctx.textAlign = 'left';
  }

  drawPassband(ctx, w, h, dpr) {
    const { lo, hi } = this.markers;
    if (typeof lo !== 'number' || typeof hi !== 'number') return;
    const x0 = this.xOf(lo, w);
    const x1 = this.xOf(hi, w);
    ctx.fillStyle = 'rgba(150, 172, 214, 0.16)';
    ctx.fillRect(x0, 0, x1 - x0, h);
    ctx.fillStyle = 'rgba(185, 205, 240, 0.55)';
    ctx.fillRect(Math.round(x0), 0, dpr, h);
    ctx.fillRect(Math.round(x1), 0, dpr, h);
  }

  gradients(ctx, h) {
    if (this.grads && this.grads.h === h) return this.grads;
    const c = this.colors;
    const fill = ctx.createLinearGradient(0, 0, 0, h);
    [0, 0.35, 0.7, 1].forEach((p, i) => fill.addColorStop(p, c.fill[i]));
    const line = ctx.createLinearGradient(0, 0, 0, h);
    [0, 0.45, 1].forEach((p, i) => line.addColorStop(p, c.line[i]));
    this.grads = { h, fill, line, glow: `rgba(${c.glow.join(',')},0.55)` };
    return this.grads;
  }

  // Row colours of the trace's gradients, read back from the canvas so they are its own.
  rowColors(h) {
    if (this.rows && this.rows.h === h && this.rows.colors === this.colors) return this.rows;
    const c = this.colors;
    const cv = newCanvas(1, h);
    const g = cv.getContext('2d', { willReadFrequently: true });
    const read = (stops, colors) => {
      const grad = g.createLinearGradient(0, 0, 0, h);
      stops.forEach((p, i) => grad.addColorStop(p, colors[i]));
      g.clearRect(0, 0, 1, h);
      g.fillStyle = grad;
      g.fillRect(0, 0, 1, h);
      return new Uint8ClampedArray(g.getImageData(0, 0, 1, h).data);
    };
    this.rows = {
      h,
      colors: c,
      fill: read([0, 0.35, 0.7, 1], c.fill),
      line: read([0, 0.45, 1], c.line),
      glow: solidRows(h, c.glow[0], c.glow[1], c.glow[2], Math.round(0.55 * 255)),
      fade: new Uint8ClampedArray(h * 4),
      fadeKey: '',
    };
    return this.rows;
  }

  rasterScratch(w) {
    let r = this.rs;
    if (!r || r.w !== w) {
      const stroke = () => ({ top: new Float32Array(w), bot: new Float32Array(w), r: 0, rows: null, alpha: 1, clip: 0 });
      r = this.rs = { w, xs: new Float32Array(BINS), ys: new Float32Array(BINS), pxs: new Float32Array(BINS),
        pys: new Float32Array(BINS), count: 0, pcount: 0, shown: null, qMin: new Float32Array(w * SUB),
        qMax: new Float32Array(w * SUB), yAt: new Float32Array(w), pool: Array.from({ length: 5 }, stroke), strokes: [] };
    }
    return r;
  }

  // The reduced line (drawV/drawX) in pixels.
  toPixels(count, win, w, h, xs, ys) {
    const xk = w / (BINS - 1);
    const yk = h / (win.top - win.bottom);
    for (let i = 0; i < count; i++) {
      xs[i] = this.drawX[i] * xk;
      ys[i] = h - (this.drawV[i] - win.bottom) * yk;
    }
  }

  // One stroke of the line now in r.qMin/qMax: half-thickness half, row colours rows.
  addStroke(r, w, half, rows, alpha, clip) {
    const s = r.pool[r.strokes.length];
    columnSpans(r.qMin, r.qMax, w, Math.max(0.5, half), s.top, s.bot);
    s.r = half;
    s.rows = rows;
    s.alpha = alpha;
    s.clip = clip;
    r.strokes.push(s);
  }

  // The line to draw (and the peak line, when held) in pixels, in the scratch it gives.
  plotTrace(w, h, line, win) {
    const r = this.rasterScratch(w);
    r.pcount = 0;
    if (this.opts.peak) {
      r.pcount = this.reduce(this.core.peakLine(), w);
      this.toPixels(r.pcount, win, w, h, r.pxs, r.pys);
    }
    r.count = this.reduce(line, w);
    this.toPixels(r.count, win, w, h, r.xs, r.ys);
    return r;
  }

  // Whether a point of the lines moved by a pixel or more since they were last drawn: the
  // easing creeps toward each new frame, its last steps too small to show.
  traceMoved(r) {
    const s = r.shown;
    if (!s || s.count !== r.count || s.pcount !== r.pcount) return true;
    return largestShift(r.ys, s.ys, r.count) >= 1 || largestShift(r.xs, s.xs, r.count) >= 1
      || largestShift(r.pys, s.pys, r.pcount) >= 1 || largestShift(r.pxs, s.pxs, r.pcount) >= 1;
  }

  keepShown(r) {
    const s = r.shown || (r.shown = { count: 0, pcount: 0, ...Object.fromEntries(['xs', 'ys', 'pxs', 'pys']
      .map((k) => [k, new Float32Array(BINS)])) });
    for (const k of ['xs', 'ys', 'pxs', 'pys']) s[k].set(r[k]);
    s.count = r.count;
    s.pcount = r.pcount;
  }

  rasterTrace(layer, w, h, dpr, r, win) {
    const core = this.core;
    const rows = this.rowColors(h);
    r.strokes.length = 0;
    if (r.pcount) {
      lineBuckets(r.pxs, r.pys, r.pcount, w, r.qMin, r.qMax);
      if (!this.peakRows || this.peakRows.length !== h * 4) this.peakRows = solidRows(h, 255, 140, 90, 191);
      this.addStroke(r, w, dpr / 2, this.peakRows, 1, h);
    }
    const count = r.count;
    lineAtColumns(r.xs, r.ys, count, w, r.yAt);
    lineBuckets(r.xs, r.ys, count, w, r.qMin, r.qMax);
    // A glow (a wide faint band under the line), then the line itself.
    this.addStroke(r, w, (1.4 + 3) * dpr / 2, rows.glow, 0.4, h);
    this.addStroke(r, w, 0.7 * dpr, rows.line, 1, h);
    // Strong parts again in white, fading out toward 15 dB above the floor.
    const F = core.traceFloor;
    const yTop = this.yOf(detectMap(F + 21, F, this.opts.detect), win, h);
    const yFade = this.yOf(detectMap(F + 15, F, this.opts.detect), win, h);
    if (yFade > 4 * dpr) {
      const y0 = Math.round(Math.max(0, yTop));
      const y1 = Math.max(y0 + 1, Math.round(yFade));
      const key = y0 + ':' + y1;
      if (rows.fadeKey !== key) { fadeRows(h, y0, y1, rows.fade); rows.fadeKey = key; }
      // Its glow fades with it: cut off at the fade's end it would leave a square shoulder.
      this.addStroke(r, w, (1.7 + 6) * dpr / 2, rows.fade, 0.4 * 0.9, yFade);
      this.addStroke(r, w, 0.85 * dpr, rows.fade, 1, yFade);
    }
    layer.paint(r.yAt, rows.fill, r.strokes, 1);
  }

  // ---- carpet view ----

  drawDecor(ctx, w, h, dpr, horizon, front) {
    if (!this.decor || this.decor.w !== w || this.decor.h !== h) {
      const cv = newCanvas(w, h);
      const c = cv.getContext('2d');
      const g = c.createLinearGradient(0, horizon, 0, h);
      g.addColorStop(0, '#02040a'); g.addColorStop(1, '#0a1424');
      c.fillStyle = '#010207'; c.fillRect(0, 0, w, h);
      c.fillStyle = g; c.fillRect(0, horizon, w, h - horizon);
      c.strokeStyle = 'rgba(70,120,200,.18)';
      c.lineWidth = dpr;
      const cx = w / 2;
      c.beginPath();
      for (let i = -10; i <= 10; i++) { c.moveTo(cx + i * w * 0.0225, horizon); c.lineTo(cx + i * w * 0.05, front); }
      for (let k = 0; k <= 8; k++) {
        const s = 1 / (1 + (k / 8) * 1.3);
        const y = horizon + (front - horizon) * s;
        const half = (0.45 + 0.55 * s) * w / 2;
        c.moveTo(cx - half, y); c.lineTo(cx + half, y);
      }
      c.stroke();
      // tiled side walls
      c.strokeStyle = 'rgba(90,110,150,.16)';
      for (const side of [-1, 1]) {
        const xf = cx + side * w / 2;
        const xh = cx + side * w * 0.225;
        c.beginPath();
        for (let k = 0; k <= 6; k++) {
          const t = k / 6;
          c.moveTo(xf + (xh - xf) * t, front - (front - horizon) * t - h * 0.5 * (1 - t));
          c.lineTo(xf + (xh - xf) * t, front - (front - horizon) * t);
        }
        c.stroke();
      }
      this.decor = { w, h, cv };
    }
    ctx.drawImage(this.decor.cv, 0, 0);
  }

  drawCarpet(ctx, w, h, dpr, line, now) {
    const lvl = this.opts.reliefLvl;
    const horizon = 0.44 * h;
    const front = 0.985 * h;
    this.drawDecor(ctx, w, h, dpr, horizon, front);
    const cp = 0.4 + 0.18 * lvl;
    const win = this.window();
    const range = win.top - win.bottom;
    const thr = (this.opts.floorPos + 7) / this.opts.range;
    const peakFrac = Math.min(0.8, 0.63 + 0.03 * lvl);
    const cset = this.colors.fillRGB;
    const dark = cset[3];
    const bright = cset[0];
    const BUCKETS = 6;
    for (let back = HISTORY; back >= 1; back--) {
      const hrec = this.history[(this.histHead - back + HISTORY) % HISTORY];
      const a = (now - hrec.at) / 1000;
      if (!(a >= 0 && a <= CARPET_SECONDS)) continue;
      const alpha = Math.exp(-a / 1.4);
      if (alpha < 0.03) continue;
      const sc = 1 / (1 + (a / CARPET_SECONDS) * cp);
      const base = horizon + (front - horizon) * sc;
      const lw = (0.45 + 0.55 * sc) * w;
      const x0 = (w - lw) / 2;
      const peakH = sc * peakFrac * h;
      const count = this.reduce(hrec.line, Math.round(lw / Math.max(1, 2 * dpr)));
      const bw = Math.max(1, (lw / count) * 0.7);
      const boost = 1.55 * (0.4 + 0.6 * sc);
      ctx.globalAlpha = alpha;
      for (let b = 0; b < BUCKETS; b++) {
        const wv = (b + 0.5) / BUCKETS;
        let r = dark[0] + (bright[0] - dark[0]) * wv;
        let g = dark[1] + (bright[1] - dark[1]) * wv;
        let bl = dark[2] + (bright[2] - dark[2]) * wv;
        if (wv > 0.72) {
          const k = (0.9 * (wv - 0.72)) / 0.28;
          r += (255 - r) * k; g += (255 - g) * k; bl += (255 - bl) * k;
        }
        ctx.fillStyle = `rgb(${Math.min(255, r * boost) | 0},${Math.min(255, g * boost) | 0},${Math.min(255, bl * boost) | 0})`;
        ctx.beginPath();
        for (let i = 0; i < count; i++) {
          const hf = Math.min(1, (this.drawV[i] - win.bottom) / range);
          if (hf < thr) continue;
          const ww = thr < 1 ? (hf - thr) / (1 - thr) : 1;
          if (Math.min(BUCKETS - 1, Math.floor(ww * BUCKETS)) !== b) continue;
          const bh = Math.pow(hf, 0.6) * peakH;
          ctx.rect(x0 + (this.drawX[i] / (BINS - 1)) * lw, base - bh, bw, bh);
        }
        ctx.fill();
      }
    }
    ctx.globalAlpha = 1;
    // The current line in front, between the front baseline and 12 % from the top.
    const count = this.reduce(line, w);
    const g = this.gradients(ctx, h);
    const top = 0.12 * h;
    const yk = (front - top) / range;
    const X = this.drawX;
    const V = this.drawV;
    const xk = w / (BINS - 1);
    const path = (close) => {
      ctx.beginPath();
      if (close) ctx.moveTo(X[0] * xk, front);
      for (let i = 0; i < count; i++) {
        const y = front - Math.max(0, Math.min(range, V[i] - win.bottom)) * yk;
        if (i === 0 && !close) ctx.moveTo(X[i] * xk, y); else ctx.lineTo(X[i] * xk, y);
      }
      if (close) { ctx.lineTo(X[count - 1] * xk, front); ctx.closePath(); }
    };
    path(true);
    ctx.fillStyle = g.fill;
    ctx.fill();
    path(false);
    this.glowStroke(ctx, g.glow, g.line, 1.4 * dpr, 6 * dpr);
  }

  // A line with a soft glow. Canvas shadows are blurred on the main thread when the canvas is
  // not GPU-backed; one wide translucent stroke gives most of the look at a fraction of the cost.
  glowStroke(ctx, glow, style, width, blur) {
    ctx.save();
    ctx.strokeStyle = glow;
    ctx.globalAlpha = 0.4;
    ctx.lineWidth = width + blur / 2;
    ctx.stroke();
    ctx.globalAlpha = 1;
    ctx.strokeStyle = style;
    ctx.lineWidth = width;
    ctx.stroke();
    ctx.restore();
  }

  // ---- markers, scale, waterfall ----

  vline(ctx, x, h, color, width, dash) {
    ctx.strokeStyle = color;
    ctx.lineWidth = width;
    ctx.setLineDash(dash || []);
    ctx.beginPath();
    ctx.moveTo(x, 0);
    ctx.lineTo(x, h);
    ctx.stroke();
  }

  drawMarkers(ctx, w, h, dpr, wf, t) {
    const m = this.markers;
    const X = (f) => Math.round(this.xOf(f, w)) + 0.5;
    ctx.save();
    if (wf && typeof m.lo === 'number' && typeof m.hi === 'number') {
      this.vline(ctx, X(m.lo), h, 'rgba(185, 205, 240, 0.32)', dpr);
      this.vline(ctx, X(m.hi), h, 'rgba(185, 205, 240, 0.32)', dpr);
    }
    if (m.other && !m.split) this.vline(ctx, X(m.other), h, 'rgba(160, 175, 200, 0.45)', dpr, [3 * dpr, 4 * dpr]);
    if (m.tx) this.vline(ctx, X(m.tx), h, wf ? 'rgba(255, 157, 46, 0.7)' : '#ff9d2e', 1.4 * dpr, [6 * dpr, 3 * dpr]);
    if (m.rx) this.vline(ctx, X(m.rx), h, wf ? 'rgba(255, 43, 43, 0.75)' : '#ff2b2b', (wf ? 1 : 1.4) * dpr);
    const hv = this.hover;
    if (hv) {
      this.vline(ctx, Math.round(hv.x * dpr) + 0.5, h, 'rgba(255,255,255,0.35)', dpr);
      if (!wf && hv.target !== undefined) this.vline(ctx, X(hv.target), h, '#ffb000', dpr, [6 * dpr, 4 * dpr]);
      if (!wf && hv.sig && this.opts.reticle) this.drawReticle(ctx, w, h, dpr, hv, t);
    }
    ctx.restore();
  }

  drawReticle(ctx, w, h, dpr, hv, t) {
    const p = Math.min(1, Math.max(0, (t - this.sigSince) / 200));
    const e = 1 - Math.pow(1 - p, 3);
    let x0 = this.xOf(hv.sig.lo, w);
    let x1 = this.xOf(hv.sig.hi, w);
    if (x1 - x0 < 10 * dpr) { const c = (x0 + x1) / 2; x0 = c - 5 * dpr; x1 = c + 5 * dpr; }
    const win = this.window();
    let top = h;
    const lo = Math.max(0, Math.floor((hv.sig.lo - this.low) / this.binHz()));
    const hi = Math.min(BINS - 1, Math.ceil((hv.sig.hi - this.low) / this.binHz()));
    for (let i = lo; i <= hi; i++) top = Math.min(top, this.yOf(this.core.filled[i], win, h));
    top = Math.min(0.8 * h, Math.max(18 * dpr, top - 6 * dpr));
    const bottom = Math.min(h - 2 * dpr, this.yOf(this.core.traceFloor, win, h) + 10 * dpr);
    const gap = (40 - 34 * e) * dpr;
    const arm = 10 * dpr;
    ctx.setLineDash([]);
    ctx.strokeStyle = `rgba(90,255,175,${0.35 + 0.6 * e})`;
    ctx.lineWidth = 2 * dpr;
    ctx.shadowColor = 'rgba(90,255,175,.8)';
    ctx.shadowBlur = 8 * dpr;
    const L = x0 - gap;
    const R = x1 + gap;
    const T = top - gap;
    const B = bottom + gap;
    ctx.beginPath();
    ctx.moveTo(L, T + arm); ctx.lineTo(L, T); ctx.lineTo(L + arm, T);
    ctx.moveTo(R - arm, T); ctx.lineTo(R, T); ctx.lineTo(R, T + arm);
    ctx.moveTo(L, B - arm); ctx.lineTo(L, B); ctx.lineTo(L + arm, B);
    ctx.moveTo(R - arm, B); ctx.lineTo(R, B); ctx.lineTo(R, B - arm);
    ctx.stroke();
    if (p > 0.6) {
      ctx.shadowBlur = 0;
      ctx.globalAlpha = (p - 0.6) / 0.4;
      ctx.fillStyle = 'rgb(90,255,175)';
      ctx.font = `${12 * dpr}px Panel, sans-serif`;
      ctx.textAlign = 'center';
      ctx.fillText('◉ ' + kHz(hv.target ?? (hv.sig.lo + hv.sig.hi) / 2), (x0 + x1) / 2, Math.max(12 * dpr, T - 4 * dpr));
      ctx.globalAlpha = 1;
    }
  }

  // The scale changes only with the window, the markers or the size.
  scaleChanged() {
    const m = this.markers;
    const k = this.scaleKey || (this.scaleKey = new Float64Array(7));
    const exact = this.core.frame ? (this.core.frame.exact ? 1 : 0) : 1;
    const now = [this.low, this.high, m.rx || 0, m.tx || 0, exact, this.sizes.w, this.sizes.dpr];
    let changed = false;
    for (let i = 0; i < 7; i++) if (k[i] !== now[i]) { k[i] = now[i]; changed = true; }
    return changed;
  }

  drawScale() {
    if (!this.scaleChanged()) return;
    const ctx = this.scctx;
    const { w, dpr } = this.sizes;
    const h = Math.round(SCALE_H * dpr);
    ctx.fillStyle = '#060a11';
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = '#1a2a44';
    ctx.fillRect(0, 0, w, dpr);
    const low = this.low;
    const high = this.high;
    const span = high - low;
    const step = majorStep(span, w / dpr);
    const minor = step / minorDivisions(step);
    ctx.fillStyle = '#4d6488';
    for (let f = Math.ceil(low / minor) * minor; f <= high; f += minor) {
      ctx.fillRect(Math.round(this.xOf(f, w)), dpr, dpr, 3 * dpr);
    }
    ctx.font = `${12 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    for (let f = Math.ceil(low / step) * step; f <= high; f += step) {
      const x = Math.round(this.xOf(f, w));
      ctx.fillStyle = '#8aa3c8';
      ctx.fillRect(x, dpr, dpr, 6 * dpr);
      const text = scaleLabel(f, step);
      const tw = ctx.measureText(text).width;
      ctx.fillStyle = '#c9d6ea';
      ctx.fillText(text, Math.min(w - tw - 2 * dpr, Math.max(2 * dpr, x - tw / 2)), 8 * dpr);
    }
    // band plan at the bottom, digital-mode marks above it
    const bandY = h - 4 * dpr;
    ctx.fillStyle = '#14171c';
    ctx.fillRect(0, bandY, w, 4 * dpr);
    for (const s of PLAN) {
      if (s.high < low || s.low > high) continue;
      ctx.fillStyle = PLAN_COLORS[s.kind] || '#14171c';
      const x0 = Math.max(0, this.xOf(s.low, w));
      ctx.fillRect(x0, bandY, Math.min(w, this.xOf(s.high, w)) - x0, 4 * dpr);
    }
    ctx.font = `${9 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'bottom';
    for (const d of DIGI) {
      if (d.f + 3000 < low || d.f > high) continue;
      const x0 = this.xOf(d.f, w);
      const x1 = this.xOf(d.f + 3000, w);
      ctx.fillStyle = 'rgba(214, 140, 255, 0.85)';
      ctx.fillRect(x0, bandY - 2 * dpr, Math.max(dpr, x1 - x0), 2 * dpr);
      if (x1 - x0 > 16 * dpr || span <= 200000) {
        ctx.fillStyle = '#d9a8f5';
        ctx.fillText(d.mode, x0, bandY - 2 * dpr);
      }
    }
    // transmit and receive triangles
    const m = this.markers;
    const tri = (f, color) => {
      const x = this.xOf(f, w);
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.moveTo(x - 5 * dpr, dpr); ctx.lineTo(x + 5 * dpr, dpr); ctx.lineTo(x, 8 * dpr);
      ctx.closePath();
      ctx.fill();
    };
    if (m.tx) tri(m.tx, '#ff9d2e');
    if (m.rx) tri(m.rx, '#ff2b2b');
    const fr = this.core.frame;
    if (fr && !fr.exact) {
      ctx.font = `${12 * dpr}px Panel, sans-serif`;
      ctx.textAlign = 'right';
      ctx.textBaseline = 'top';
      ctx.fillStyle = '#ffb000';
      ctx.fillText('mode Curseur : position approximative', w - 4 * dpr, 8 * dpr);
      ctx.textAlign = 'left';
    }
    this.cutCorners(ctx, w, h, this.sizes.specH <= 0, this.sizes.wfH <= 0);
  }

  drawWaterfall() {
    const ctx = this.wctx;
    const wf = this.wf;
    const { w, wfH: h, dpr } = this.sizes;
    if (!wf.buf) return;
    // ring buffer: rows head..end at the top, then 0..head
    const first = wf.h - wf.head;
    ctx.drawImage(wf.buf, 0, wf.head, wf.w, first, 0, 0, w, first);
    if (wf.head > 0) ctx.drawImage(wf.buf, 0, 0, wf.w, wf.head, 0, first, w, wf.head);
    this.drawMarkers(ctx, w, h, dpr, true, 0);
    this.cutCorners(ctx, w, h, false, true);
  }

}

// Runs the renderer's animation loop on the given animation-frame function.
// The loop sleeps when a frame leaves nothing more to show; r.wake() (any command, a timer)
// starts it again.
export function runLoop(r, raf) {
  let asked = false;
  const tick = (t) => {
    asked = false;
    let more = true;
    try { more = r.animate(t); } catch { /* one bad frame must not stop the loop */ }
    if (more) r.wake();
  };
  r.wake = () => {
    if (asked) return;
    asked = true;
    raf(tick);
  };
  r.wake();
}

// The commands the page sends, by name; the same in a worker and in the page. A command that
// answers (pixels, stats) gives its answer back.
const COMMANDS = {
  frame: (r, m) => {
    if (m.spare) r.takeSpare(m.spare);
    r.pushFrame({ ...m.frame, levels: new Uint8Array(m.buf, m.offset, BINS) }, m.mode);
  },
  options: (r, m) => r.setOptions(m.v),
  fallback: (r, m) => r.setFallback(m.centre, m.span),
  markers: (r, m) => r.setMarkers(m.v),
  hover: (r, m) => r.setHover(m.v),
  page: (r, m) => r.setPage(m.v),
  sizes: (r, m) => r.setSizes(m.v),
  clear: (r) => r.clearHistory(),
  redraw: (r) => { r.dirty = true; },
  visible: (r, m) => r.setVisible(m.v),
  cap: (r, m) => r.setFrameCap(m.v),
  fonts: (r) => r.fontsChanged(),
  pixels: (r, m) => r.readPixels(m.canvas, m.x, m.y, m.w, m.h),
  stats: (r) => r.stats(),
};

// Only the questions leave the picture as it is.
const QUESTIONS = new Set(['pixels', 'stats']);

export function runCommand(r, m) {
  const fn = Object.hasOwn(COMMANDS, m?.t) ? COMMANDS[m.t] : null;
  if (!fn) return undefined;
  const answer = fn(r, m);
  if (!QUESTIONS.has(m.t)) r.wake();
  return answer;
}
