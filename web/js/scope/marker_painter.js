// The markers over either pane: passband edges, the other VFO, transmit and receive, the
// pointer and its target, and the reticle that closes in on the signal under the pointer.
import { BINS } from '../core/scope_options.js';
import { kHz } from '../core/fmt.js';
import { yOf } from './pane_kit.js';

// How long the loop keeps drawing after a new signal comes under the pointer; the reticle
// closes in over the first 200 ms.
const RETICLE_MS = 260;

function vline(ctx, x, h, color, width, dash) {
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.setLineDash(dash || []);
  ctx.beginPath();
  ctx.moveTo(x, 0);
  ctx.lineTo(x, h);
  ctx.stroke();
}

export class MarkerPainter {
  // view: the renderer, read for markers, hover, opts, core, xOf, window(), low and binHz().
  constructor(view) {
    this.view = view;
    this.sigSince = 0;
    this.lastSigKey = '';
  }

  // True while the reticle still moves at time t; a new signal under the pointer starts it again.
  animating(t) {
    const v = this.view;
    const s = v.hover?.sig && v.opts.reticle ? v.hover.sig : null;
    const key = s ? s.lo + ':' + s.hi : '';
    if (key !== this.lastSigKey) { this.lastSigKey = key; this.sigSince = t; }
    return !!s && t - this.sigSince < RETICLE_MS;
  }

  // wf: over the waterfall (fainter lines, no target or reticle) rather than the spectrum.
  paint(ctx, w, h, dpr, wf, t) {
    const v = this.view;
    const m = v.markers;
    const X = (f) => Math.round(v.xOf(f, w)) + 0.5;
    ctx.save();
    if (wf && typeof m.lo === 'number' && typeof m.hi === 'number') {
      vline(ctx, X(m.lo), h, 'rgba(185, 205, 240, 0.32)', dpr);
      vline(ctx, X(m.hi), h, 'rgba(185, 205, 240, 0.32)', dpr);
    }
    if (m.other && !m.split) vline(ctx, X(m.other), h, 'rgba(160, 175, 200, 0.45)', dpr, [3 * dpr, 4 * dpr]);
    if (m.tx) vline(ctx, X(m.tx), h, wf ? 'rgba(255, 157, 46, 0.7)' : '#ff9d2e', 1.4 * dpr, [6 * dpr, 3 * dpr]);
    if (m.rx) vline(ctx, X(m.rx), h, wf ? 'rgba(255, 43, 43, 0.75)' : '#ff2b2b', (wf ? 1 : 1.4) * dpr);
    const hv = v.hover;
    if (hv) {
      vline(ctx, Math.round(hv.x * dpr) + 0.5, h, 'rgba(255,255,255,0.35)', dpr);
      if (!wf && hv.target !== undefined) vline(ctx, X(hv.target), h, '#ffb000', dpr, [6 * dpr, 4 * dpr]);
      if (!wf && hv.sig && v.opts.reticle) this.paintReticle(ctx, w, h, dpr, hv, t);
    }
    ctx.restore();
  }

  paintReticle(ctx, w, h, dpr, hv, t) {
    const v = this.view;
    const p = Math.min(1, Math.max(0, (t - this.sigSince) / 200));
    const e = 1 - Math.pow(1 - p, 3);
    let x0 = v.xOf(hv.sig.lo, w);
    let x1 = v.xOf(hv.sig.hi, w);
    if (x1 - x0 < 10 * dpr) { const c = (x0 + x1) / 2; x0 = c - 5 * dpr; x1 = c + 5 * dpr; }
    const win = v.window();
    let top = h;
    const lo = Math.max(0, Math.floor((hv.sig.lo - v.low) / v.binHz()));
    const hi = Math.min(BINS - 1, Math.ceil((hv.sig.hi - v.low) / v.binHz()));
    for (let i = lo; i <= hi; i++) top = Math.min(top, yOf(v.core.filled[i], win, h));
    top = Math.min(0.8 * h, Math.max(18 * dpr, top - 6 * dpr));
    const bottom = Math.min(h - 2 * dpr, yOf(v.core.traceFloor, win, h) + 10 * dpr);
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
}
