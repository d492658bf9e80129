// What lies under the flat view's trace: the background picture, the dB and frequency grid, the
// instrument background's lines and the passband, kept on a canvas of their own and painted
// again only when they would move by a pixel.
import { detectMap } from '../core/level_maps.js';
import { majorStep, ticksIn } from '../core/scale_strip.js';
import { paintSky } from './backgrounds.js';
import { newCanvas } from '../ui/surface.js';
import { yOf } from './pane_kit.js';

export class BackdropPainter {
  // view: the renderer, read for opts, markers, page, core.traceFloor, low, high and xOf.
  constructor(view) {
    this.view = view;
    this.layer = null;
    this.drawn = 0;
    // The background picture at its last settled size; null paints it again at the next use.
    this.sky = null;
  }

  // The layer for the dB window win ({bottom, top}); its `drawn` count changes whenever it is
  // painted again. The window follows the trace floor, so it is taken to the nearest pixel here.
  layerFor(w, h, dpr, win) {
    const v = this.view;
    const q = (win.top - win.bottom) / h;
    const bottom = Math.round(win.bottom / q) * q;
    const wq = { bottom, top: bottom + (win.top - win.bottom) };
    const m = v.markers;
    const pg = v.page;
    const key = [w, h, dpr, v.opts.bg, bottom, wq.top, v.opts.detect, v.low, v.high, m.lo, m.hi,
      pg.bodyClass, pg.skin].join('|');
    let L = this.layer;
    if (L && L.key === key && L.bg === this.sky) return L;
    if (!L || L.w !== w || L.h !== h) {
      const cv = newCanvas(w, h);
      L = this.layer = { w, h, cv, ctx: cv.getContext('2d') };
    }
    const ctx = L.ctx;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w, h);
    if (v.opts.bg !== 'none') this.paintSky(ctx, w, h, dpr);
    this.paintGrid(ctx, w, h, dpr, wq);
    this.paintPassband(ctx, w, h, dpr);
    L.key = key;
    L.bg = this.sky;
    L.drawn = ++this.drawn;
    return L;
  }

  paintSky(ctx, w, h, dpr) {
    const key = this.view.opts.bg;
    // After a resize the old picture is stretched until the size has been still for 300 ms.
    if (!this.sky || this.sky.key !== key) {
      this.sky = { key, cv: paintSky(key, w, h, dpr, h * 0.7) };
    }
    ctx.drawImage(this.sky.cv, 0, 0, w, h);
  }

  paintGrid(ctx, w, h, dpr, win) {
    const v = this.view;
    const modern = v.page.skin === 'modern';
    ctx.strokeStyle = modern ? 'rgba(60,120,210,.42)' : '#0f2244';
    ctx.lineWidth = Math.max(1, dpr);
    ctx.beginPath();
    const dbLines = ticksIn(win.bottom, win.top, 10);
    for (const db of dbLines) {
      const y = Math.round(yOf(db, win, h)) + 0.5;
      ctx.moveTo(0, y); ctx.lineTo(w, y);
    }
    const span = v.high - v.low;
    const step = majorStep(span, w / dpr);
    for (const f of ticksIn(v.low, v.high, step)) {
      const x = Math.round(v.xOf(f, w)) + 0.5;
      ctx.moveTo(x, 0); ctx.lineTo(x, h);
    }
    ctx.stroke();
    // The instrument's floor and 6 dB lines stay with the detect curve on; only the labels go.
    if (v.opts.bg === 'instrument') this.paintInstrumentLines(ctx, w, h, dpr, win);
    if (v.opts.detect > 0) return;
    ctx.font = `${11 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'middle';
    for (const db of dbLines) {
      const y = yOf(db, win, h);
      if (y < 8 * dpr || y > h - 8 * dpr) continue;
      const text = db + ' dB';
      const tw = ctx.measureText(text).width;
      ctx.fillStyle = 'rgba(2,5,12,.75)';
      ctx.fillRect(3 * dpr, y - 7 * dpr, tw + 6 * dpr, 14 * dpr);
      ctx.fillStyle = '#5d7db0';
      ctx.fillText(text, 6 * dpr, y);
    }
  }

  paintInstrumentLines(ctx, w, h, dpr, win) {
    const F = this.view.core.traceFloor;
    const det = this.view.opts.detect;
    ctx.strokeStyle = 'rgba(120,170,230,.35)';
    ctx.lineWidth = dpr;
    ctx.font = `${10 * dpr}px Panel, sans-serif`;
    ctx.textAlign = 'right';
    for (let k = 0; k <= 15; k++) {
      const y = yOf(detectMap(F + 6 * k, F, det), win, h);
      if (y < 0) break;
      ctx.setLineDash(k === 0 ? [] : [4 * dpr, 4 * dpr]);
      ctx.beginPath(); ctx.moveTo(0, y); ctx.lineTo(w, y); ctx.stroke();
      if (k % 2 === 1) { ctx.fillStyle = '#8fb0d8'; ctx.fillText('+' + 6 * k + ' dB', w - 4 * dpr, y - 3 * dpr); }
    }
    ctx.setLineDash([]);
    ctx.textAlign = 'left';
  }

  paintPassband(ctx, w, h, dpr) {
    const { lo, hi } = this.view.markers;
    if (typeof lo !== 'number' || typeof hi !== 'number') return;
    const x0 = this.view.xOf(lo, w);
    const x1 = this.view.xOf(hi, w);
    ctx.fillStyle = 'rgba(150, 172, 214, 0.16)';
    ctx.fillRect(x0, 0, x1 - x0, h);
    ctx.fillStyle = 'rgba(185, 205, 240, 0.55)';
    ctx.fillRect(Math.round(x0), 0, dpr, h);
    ctx.fillRect(Math.round(x1), 0, dpr, h);
  }
}
