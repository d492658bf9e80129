// The carpet view: the last seconds of the spectrum as rows of bars running back to a horizon
// over a floor and walls in perspective, the current line drawn in front.
// Thousands of translucent bars a frame are too many for the browser's software rasteriser:
// they are blended in script into a picture of the pane, made once a frame and shown on each of
// the pane's canvases under the current line.
import { BINS } from '../core/scope_options.js';
import { newCanvas } from '../ui/surface.js';
import { LineReducer } from './pane_kit.js';
import { blendRect } from './trace_raster.js';

const HISTORY = 160;
const CARPET_SECONDS = 4;
// Colours of the bars by height.
const BUCKETS = 6;
// The horizon and the front baseline, as fractions of the pane's height from its top.
const HORIZON = 0.44;
const FRONT = 0.985;

export class CarpetPainter {
  // view: the renderer, read for opts, colors and window().
  constructor(view) {
    this.view = view;
    this.reducer = new LineReducer();
    this.history = Array.from({ length: HISTORY }, () => ({ line: new Float32Array(BINS), at: -Infinity }));
    this.histHead = 0;
    this.decor = null;
    this.grads = null;
    // The pane's picture: the floor and the bars, in script (px) and on a canvas to show.
    this.pic = null;
    // Points of the current line, reduced for the front (paint).
    this.front = 0;
    // The colour of each of the bars' heights, for the line being blended.
    this.rgb = new Uint8Array(BUCKETS * 3);
  }

  // The drawn line of a frame received at now, kept for the rows behind.
  record(line, now) {
    const h = this.history[this.histHead];
    h.line.set(line);
    h.at = now;
    this.histHead = (this.histHead + 1) % HISTORY;
  }

  clearHistory() {
    for (const h of this.history) h.at = -Infinity;
  }

  // The floor and the gradients are made again at the next paint (new size or colours).
  invalidate() {
    this.grads = null;
    this.decor = null;
    this.pic = null;
  }

  gradients(ctx, h) {
    if (this.grads && this.grads.h === h) return this.grads;
    const c = this.view.colors;
    const fill = ctx.createLinearGradient(0, 0, 0, h);
    [0, 0.35, 0.7, 1].forEach((p, i) => fill.addColorStop(p, c.fill[i]));
    const line = ctx.createLinearGradient(0, 0, 0, h);
    [0, 0.45, 1].forEach((p, i) => line.addColorStop(p, c.line[i]));
    this.grads = { h, fill, line, glow: `rgba(${c.glow.join(',')},0.55)` };
    return this.grads;
  }

  // The floor and the walls, as pixels.
  decorPixels(w, h, dpr, horizon, front) {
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
      this.decor = { w, h, px: new Int32Array(c.getImageData(0, 0, w, h).data.buffer) };
    }
    return this.decor.px;
  }

  // The picture for the frame at `now`, and the current line reduced for the front.
  render(w, h, dpr, line, now) {
    if (!(w >= 1 && h >= 1)) return;
    const lvl = this.view.opts.reliefLvl;
    const horizon = HORIZON * h;
    const front = FRONT * h;
    if (!this.pic || this.pic.w !== w || this.pic.h !== h) {
      const cv = newCanvas(w, h);
      const ctx = cv.getContext('2d');
      const img = ctx.createImageData(w, h);
      this.pic = { w, h, cv, ctx, img, px: new Int32Array(img.data.buffer) };
    }
    const px = this.pic.px;
    px.set(this.decorPixels(w, h, dpr, horizon, front));
    const cp = 0.4 + 0.18 * lvl;
    const win = this.view.window();
    const range = win.top - win.bottom;
    const thr = (this.view.opts.floorPos + 7) / this.view.opts.range;
    const peakFrac = Math.min(0.8, 0.63 + 0.03 * lvl);
    const cset = this.view.colors.fillRGB;
    const dark = cset[3];
    const bright = cset[0];
    const rgb = this.rgb;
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
      const count = this.reducer.reduce(hrec.line, this.view.opts.def, Math.round(lw / Math.max(1, 2 * dpr)));
      const bw = Math.max(1, (lw / count) * 0.7);
      const boost = 1.55 * (0.4 + 0.6 * sc);
      for (let b = 0; b < BUCKETS; b++) {
        const wv = (b + 0.5) / BUCKETS;
        let r = dark[0] + (bright[0] - dark[0]) * wv;
        let g = dark[1] + (bright[1] - dark[1]) * wv;
        let bl = dark[2] + (bright[2] - dark[2]) * wv;
        if (wv > 0.72) {
          const k = (0.9 * (wv - 0.72)) / 0.28;
          r += (255 - r) * k; g += (255 - g) * k; bl += (255 - bl) * k;
        }
        rgb[3 * b] = Math.min(255, r * boost);
        rgb[3 * b + 1] = Math.min(255, g * boost);
        rgb[3 * b + 2] = Math.min(255, bl * boost);
      }
      for (let i = 0; i < count; i++) {
        const hf = Math.min(1, (this.reducer.v[i] - win.bottom) / range);
        if (hf < thr) continue;
        const ww = thr < 1 ? (hf - thr) / (1 - thr) : 1;
        const b = 3 * Math.min(BUCKETS - 1, Math.floor(ww * BUCKETS));
        const bh = Math.pow(hf, 0.6) * peakH;
        blendRect(px, w, h, x0 + (this.reducer.x[i] / (BINS - 1)) * lw, base - bh, bw, bh,
          rgb[b], rgb[b + 1], rgb[b + 2], alpha);
      }
    }
    this.pic.ctx.putImageData(this.pic.img, 0, 0);
    this.front = this.reducer.reduce(line, this.view.opts.def, w);
  }

  // The picture, and the current line in front of it between the front baseline and 12 % from
  // the top.
  paint(ctx, w, h, dpr) {
    if (!this.pic) return;
    ctx.drawImage(this.pic.cv, 0, 0);
    const win = this.view.window();
    const range = win.top - win.bottom;
    const front = FRONT * h;
    const count = this.front;
    const g = this.gradients(ctx, h);
    const top = 0.12 * h;
    const yk = (front - top) / range;
    const X = this.reducer.x;
    const V = this.reducer.v;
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
}
