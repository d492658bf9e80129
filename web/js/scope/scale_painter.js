// The frequency scale between the panes: ticks and labels, the band plan and the digital-mode
// marks, the transmit and receive triangles, and the warning of an approximate position.
import { majorStep, minorDivisions, ticksIn } from '../core/scale_strip.js';
import { scaleLabel } from '../core/fmt.js';
import { t } from '../core/texts.js';
import { PLAN, PLAN_COLORS, DIGI } from '../core/band_plan.js';
import { cutCorners } from './pane_kit.js';

export const SCALE_H = 30;

export class ScalePainter {
  // view: the renderer, read for low, high, xOf, markers, core.frame, sizes and page.cut.
  constructor(view) {
    this.view = view;
    this.key = null;
  }

  // Drawn again at the next paint whatever changed (fonts, skin, size).
  invalidate() {
    this.key = null;
  }

  // The scale changes only with the window, the markers or the size.
  changed() {
    const v = this.view;
    const m = v.markers;
    const k = this.key || (this.key = new Float64Array(7));
    const exact = v.core.frame ? (v.core.frame.exact ? 1 : 0) : 1;
    const now = [v.low, v.high, m.rx || 0, m.tx || 0, exact, v.sizes.w, v.sizes.dpr];
    let changed = false;
    for (let i = 0; i < 7; i++) if (k[i] !== now[i]) { k[i] = now[i]; changed = true; }
    return changed;
  }

  paint(ctx) {
    if (!this.changed()) return;
    const v = this.view;
    const { w, dpr } = v.sizes;
    const h = Math.round(SCALE_H * dpr);
    ctx.fillStyle = '#060a11';
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = '#1a2a44';
    ctx.fillRect(0, 0, w, dpr);
    const low = v.low;
    const high = v.high;
    const span = high - low;
    const step = majorStep(span, w / dpr);
    const minor = step / minorDivisions(step);
    ctx.fillStyle = '#4d6488';
    for (const f of ticksIn(low, high, minor)) ctx.fillRect(Math.round(v.xOf(f, w)), dpr, dpr, 3 * dpr);
    ctx.font = `${12 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    for (const f of ticksIn(low, high, step)) {
      const x = Math.round(v.xOf(f, w));
      ctx.fillStyle = '#8aa3c8';
      ctx.fillRect(x, dpr, dpr, 6 * dpr);
      const text = scaleLabel(f, step);
      const tw = ctx.measureText(text).width;
      ctx.fillStyle = '#c9d6ea';
      ctx.fillText(text, Math.min(w - tw - 2 * dpr, Math.max(2 * dpr, x - tw / 2)), 8 * dpr);
    }
    this.paintPlan(ctx, w, h, dpr);
    // transmit and receive triangles
    const m = v.markers;
    const tri = (f, color) => {
      const x = v.xOf(f, w);
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.moveTo(x - 5 * dpr, dpr); ctx.lineTo(x + 5 * dpr, dpr); ctx.lineTo(x, 8 * dpr);
      ctx.closePath();
      ctx.fill();
    };
    if (m.tx) tri(m.tx, '#ff9d2e');
    if (m.rx) tri(m.rx, '#ff2b2b');
    const fr = v.core.frame;
    if (fr && !fr.exact) {
      ctx.font = `${12 * dpr}px Panel, sans-serif`;
      ctx.textAlign = 'right';
      ctx.textBaseline = 'top';
      ctx.fillStyle = '#ffb000';
      ctx.fillText(t('scope.cursorMode'), w - 4 * dpr, 8 * dpr);
      ctx.textAlign = 'left';
    }
    cutCorners(ctx, w, h, v.page.cut * dpr, v.sizes.specH <= 0, v.sizes.wfH <= 0);
  }

  // The band plan at the bottom, digital-mode marks above it.
  paintPlan(ctx, w, h, dpr) {
    const v = this.view;
    const low = v.low;
    const high = v.high;
    const span = high - low;
    const bandY = h - 4 * dpr;
    ctx.fillStyle = '#14171c';
    ctx.fillRect(0, bandY, w, 4 * dpr);
    for (const s of PLAN) {
      if (s.high < low || s.low > high) continue;
      ctx.fillStyle = PLAN_COLORS[s.kind] || '#14171c';
      const x0 = Math.max(0, v.xOf(s.low, w));
      ctx.fillRect(x0, bandY, Math.min(w, v.xOf(s.high, w)) - x0, 4 * dpr);
    }
    ctx.font = `${9 * dpr}px Panel, sans-serif`;
    ctx.textBaseline = 'bottom';
    for (const d of DIGI) {
      if (d.f + 3000 < low || d.f > high) continue;
      const x0 = v.xOf(d.f, w);
      const x1 = v.xOf(d.f + 3000, w);
      ctx.fillStyle = 'rgba(214, 140, 255, 0.85)';
      ctx.fillRect(x0, bandY - 2 * dpr, Math.max(dpr, x1 - x0), 2 * dpr);
      if (x1 - x0 > 16 * dpr || span <= 200000) {
        ctx.fillStyle = '#d9a8f5';
        ctx.fillText(d.mode, x0, bandY - 2 * dpr);
      }
    }
  }
}
