// The flat view's trace: the shaped line (and the held peaks) painted in script into a layer of
// its own, a glow and the line in the signal colours, the strong parts again in white, and the
// layer put on the screen's canvas in strips where it changed.
import { BINS } from '../core/scope_options.js';
import { detectMap } from '../core/level_maps.js';
import {
  SUB, TraceLayer, lineBuckets, columnSpans, lineAtColumns, solidRows, fadeRows, stripRects, largestShift,
} from './trace_raster.js';
import { newCanvas } from '../ui/surface.js';
import { LineReducer, yOf } from './pane_kit.js';

const TRACE_STRIP = 64;

export class TracePainter {
  // view: the renderer, read for opts, core (peakLine, traceFloor) and colors.
  constructor(view) {
    this.view = view;
    this.reducer = new LineReducer();
    this.layer = null;
    this.rows = null;
    this.rs = null;
    this.peakRows = null;
  }

  // The trace of the flat view is painted in script into a layer of its own (a canvas holding
  // the picture of a TraceLayer), updated in strips over the rows that changed.
  traceLayer(w, h) {
    let L = this.layer;
    if (!L || L.w !== w || L.h !== h) {
      const cv = newCanvas(w, h);
      const layer = new TraceLayer(w, h);
      layer.clear();
      const img = new ImageData(new Uint8ClampedArray(layer.px.buffer), w, h);
      L = this.layer = { w, h, cv, ctx: cv.getContext('2d'), layer, img, empty: true };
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

  // An empty layer, for a pane without data.
  clear(L) {
    if (L.empty) return;
    L.layer.clear();
    L.ctx.clearRect(0, 0, L.w, L.h);
    L.empty = true;
  }

  // The whole layer, its changes put (putTrace), drawn on ctx strip by strip from the trace's
  // highest point down.
  showTrace(ctx, L) {
    const { w, h, layer } = L;
    for (let x0 = 0; x0 < w; x0 += TRACE_STRIP) {
      const x1 = Math.min(w, x0 + TRACE_STRIP);
      let top = h;
      for (let c = x0; c < x1; c++) if (layer.top[c] < top) top = layer.top[c];
      if (top < h) ctx.drawImage(L.cv, x0, top, x1 - x0, h - top, x0, top, x1 - x0, h - top);
    }
    L.empty = false;
  }

  // Row colours of the trace's gradients, read back from the canvas so they are its own.
  rowColors(h) {
    if (this.rows && this.rows.h === h && this.rows.colors === this.view.colors) return this.rows;
    const c = this.view.colors;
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

  // The reduced line (the reducer's points) in pixels.
  toPixels(count, win, w, h, xs, ys) {
    const xk = w / (BINS - 1);
    const yk = h / (win.top - win.bottom);
    for (let i = 0; i < count; i++) {
      xs[i] = this.reducer.x[i] * xk;
      ys[i] = h - (this.reducer.v[i] - win.bottom) * yk;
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
    if (this.view.opts.peak) {
      r.pcount = this.reducer.reduce(this.view.core.peakLine(), this.view.opts.def, w);
      this.toPixels(r.pcount, win, w, h, r.pxs, r.pys);
    }
    r.count = this.reducer.reduce(line, this.view.opts.def, w);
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
    const core = this.view.core;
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
    const yTop = yOf(detectMap(F + 21, F, this.view.opts.detect), win, h);
    const yFade = yOf(detectMap(F + 15, F, this.view.opts.detect), win, h);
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
}
