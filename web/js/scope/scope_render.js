// Draws the scope view: the spectrum pane (flat or carpet), the frequency scale and the
// waterfall, from the frames it is handed. It runs in a worker on off-screen canvases, or in the
// page on the canvases themselves where the browser has no off-screen canvas: no DOM here,
// everything it must know of the page arrives through the commands (render_commands.js).
// This class keeps the state the painters read and decides what is drawn when; each part of
// the picture is a painter of its own.
import { BINS, ScopeCore } from '../core/scope_core.js';
import { signalSet } from './palettes.js';
import { FramePace } from '../core/frame_pace.js';
import { setLanguage } from '../core/lang.js';
import { mergeOptions, frameHeader } from './render_commands.js';
import { SCALE_H, ScalePainter } from './scale_painter.js';
import { WaterfallPainter } from './waterfall_painter.js';
import { MarkerPainter } from './marker_painter.js';
import { BackdropPainter } from './backdrop_painter.js';
import { TracePainter } from './trace_painter.js';
import { CarpetPainter } from './carpet_painter.js';
import { ScreenPane } from './screen_pane.js';

export { SCALE_H } from './scale_painter.js';
export { mergeOptions, frameHeader, packFrame, runLoop, runCommand } from './render_commands.js';

export class ScopeRenderer {
  // canvases: {spec, specBody, scale, wf, wfBody} (see ScreenPane); onSummary(summary) is
  // called after every frame with what the page's tuning needs of it (see summary()).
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
    this.colors = signalSet(this.opts.sigColor);
    // dirty: everything is drawn again; specDirty: a new frame may have moved the spectrum,
    // which is drawn where it moved by a pixel or more (the waterfall has its own flag).
    this.dirty = true;
    this.specDirty = true;
    this.visible = true;
    this.pace = new FramePace(0);
    this.lastAnim = performance.now();
    this.lastDraw = this.lastAnim;
    this.bgTimer = null;
    // Starts the animation loop again after it slept (runLoop sets it).
    this.wake = () => {};
    this.sizes = { w: 0, specH: 0, wfH: 0, dpr: 1 };
    this.counts = { framesIn: 0, framesDrawn: 0, draws: 0, ticks: 0 };
    this.drawnIn = 0;
    this.shownBase = 0;
    this.specPane = new ScreenPane(canvases.spec, canvases.specBody, 'top');
    this.wfPane = new ScreenPane(canvases.wf, canvases.wfBody, 'bottom');
    this.scctx = canvases.scale.getContext('2d');
    this.scale = new ScalePainter(this);
    this.waterfall = new WaterfallPainter(this);
    this.marks = new MarkerPainter(this);
    this.backdrop = new BackdropPainter(this);
    this.trace = new TracePainter(this);
    this.carpet = new CarpetPainter(this);
  }

  get low() { return this.core.low; }
  get high() { return this.core.high; }
  binHz() { return this.core.binHz(); }
  xOf(f, w) { return ((f - this.low) / (this.high - this.low)) * w; }

  // The dB window of the spectrum pane: it follows the trace floor.
  window() {
    const bottom = this.core.traceFloor - this.opts.floorPos;
    return { bottom, top: bottom + this.opts.range };
  }

  // ---- what the page sends ----

  setOptions(partial) {
    const changed = mergeOptions(this.opts, partial);
    if (changed.has('palette')) this.waterfall.setPalette(this.opts.palette);
    if (changed.has('sigColor')) { this.colors = signalSet(this.opts.sigColor); this.carpet.grads = null; }
    if (changed.has('bg')) this.backdrop.sky = null;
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
    this.placePanes();
    this.scale.invalidate();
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
    this.scale.invalidate();
    this.backdrop.layer = null;
    this.dirty = true;
    this.wake();
  }

  // The pictures holding words are painted again in the page's language (which a worker keeps
  // for itself).
  languageChanged(lang) {
    setLanguage(lang);
    this.backdrop.sky = null;
    this.fontsChanged();
  }

  clearHistory() {
    this.core.clearHistory();
    this.clearPictures();
  }

  clearPictures() {
    this.waterfall.clear();
    this.carpet.clearHistory();
    this.dirty = true;
  }

  // frame: a frame record whose levels are the 850 bytes; mode: the receive mode now.
  pushFrame(frame, mode, now = performance.now()) {
    if (mode !== undefined) this.mode = mode;
    this.waterfall.finish();
    const r = this.core.ingest(frame, now);
    if (r.cleared) this.clearPictures();
    else if (r.shiftFrac) this.waterfall.shift(r.shiftFrac);
    this.waterfall.queueRow(now);
    this.carpet.record(this.core.disp, now);
    this.counts.framesIn++;
    this.specDirty = true;
    this.waterfall.dirty = true;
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

  // Pixels of the spectrum, the scale or the waterfall (spec, scale or wf) as the page shows them.
  readPixels(id, x = 0, y = 0, w, h) {
    const panes = { spec: this.specPane, wf: this.wfPane };
    if (Object.hasOwn(panes, id)) return panes[id].pixels(x, y, w, h);
    if (id !== 'scale') return null;
    const cv = this.cv.scale;
    const img = this.scctx.getImageData(x, y, w ?? cv.width, h ?? cv.height);
    return { width: cv.width, height: cv.height, data: img.data };
  }

  stats() { return { ...this.counts }; }

  // sizes: the canvases' pixel sizes {w, specH, wfH, dpr}.
  setSizes({ w, specH, wfH, dpr }) {
    const s = this.sizes;
    if (s.w === w && s.specH === specH && s.wfH === wfH && s.dpr === dpr) return;
    Object.assign(s, { w, specH, wfH, dpr });
    const scH = Math.round(SCALE_H * dpr);
    this.placePanes();
    this.cv.scale.width = w; this.cv.scale.height = scH;
    this.carpet.invalidate();
    this.scale.invalidate();
    this.waterfall.resize(w, Math.max(1, wfH));
    // A new background waits until the size has been still for 300 ms.
    clearTimeout(this.bgTimer);
    this.bgTimer = setTimeout(() => { this.backdrop.sky = null; this.dirty = true; this.wake(); }, 300);
    this.dirty = true;
  }

  placePanes() {
    const { w, specH, wfH, dpr } = this.sizes;
    const cut = this.page.cut * dpr;
    this.specPane.place(w, specH, cut);
    this.wfPane.place(w, wfH, cut);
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
    this.waterfall.advance(performance.now());
    const sig = this.marks.animating(t);
    const all = this.dirty || sig;
    const more = (eased && this.sizes.specH > 0) || sig || !!this.waterfall.job;
    if (!all && !eased && !this.specDirty && !this.waterfall.dirty) return more;
    this.dirty = false;
    this.draw(t, all);
    return more;
  }

  // all: false when only the spectrum moved or the waterfall has new rows: the rest is left as it is.
  draw(t, all = true) {
    const now = performance.now();
    const dtSec = (now - this.lastDraw) / 1000;
    this.lastDraw = now;
    this.counts.draws++;
    if (this.drawnIn !== this.counts.framesIn) { this.drawnIn = this.counts.framesIn; this.counts.framesDrawn++; }
    if (this.sizes.specH > 0) this.drawSpectrum(dtSec, now, t, all);
    this.scale.paint(this.scctx);
    if ((all || this.waterfall.dirty) && this.sizes.wfH > 0) this.drawWaterfall();
    this.specDirty = false;
    this.waterfall.dirty = false;
  }

  // all: the whole pane is drawn; else the flat view draws only the strips where the trace
  // moved, and nothing when it moved by less than a pixel since it was last drawn.
  drawSpectrum(dtSec, now, t, all = true) {
    const { w, specH: h, dpr } = this.sizes;
    const core = this.core;
    const carpet = this.opts.reliefLvl >= 1 && this.opts.reliefLvl <= 5 && core.hasData;
    if (carpet) {
      this.carpet.render(w, h, dpr, core.shapeLine(dtSec, this.mode, now), now);
      this.specPane.paint((ctx) => {
        this.carpet.paint(ctx, w, h, dpr);
        this.marks.paint(ctx, w, h, dpr, false, t);
      });
      return;
    }
    const win = this.window();
    const base = this.backdrop.layerFor(w, h, dpr, win);
    const whole = all || this.shownBase !== base.drawn || !core.hasData;
    const tr = this.trace;
    const L = tr.traceLayer(w, h);
    if (core.hasData) {
      const r = tr.plotTrace(w, h, core.shapeLine(dtSec, this.mode, now), win);
      if (!whole && !tr.traceMoved(r)) return;
      tr.rasterTrace(L.layer, w, h, dpr, r, win);
      tr.keepShown(r);
    } else {
      tr.clear(L);
    }
    const rects = core.hasData ? tr.putTrace(L) : [];
    if (whole) {
      this.shownBase = base.drawn;
      this.specPane.paint((ctx) => {
        ctx.drawImage(base.cv, 0, 0);
        if (core.hasData) tr.showTrace(ctx, L);
        this.marks.paint(ctx, w, h, dpr, false, t);
      });
      return;
    }
    // Only the strips that changed: the background, the trace and the markers again there.
    if (!rects.length) return;
    let y0 = h;
    let y1 = 0;
    for (const [, y, , rh] of rects) { y0 = Math.min(y0, y); y1 = Math.max(y1, y + rh); }
    this.specPane.paint((ctx) => {
      ctx.beginPath();
      for (const [x, y, rw, rh] of rects) ctx.rect(x, y, rw, rh);
      ctx.clip();
      ctx.drawImage(base.cv, 0, 0);
      for (const [x, y, rw, rh] of rects) ctx.drawImage(L.cv, x, y, rw, rh, x, y, rw, rh);
      this.marks.paint(ctx, w, h, dpr, false, t);
    }, y0, y1);
  }

  drawWaterfall() {
    const { w, wfH: h, dpr } = this.sizes;
    if (!this.waterfall.buf) return;
    this.wfPane.paint((ctx) => {
      this.waterfall.paint(ctx, w);
      this.marks.paint(ctx, w, h, dpr, true, 0);
    });
  }
}
