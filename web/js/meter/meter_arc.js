// The arc look of the S-meter: a still scale on a wide arc and a needle swinging over it.
// r is the meter's renderer (size, look, needle, caches).
import { position, MARKS, overRange } from '../core/meter_core.js';
import { stillCanvas, writeLabels } from './meter_paint.js';

// Where the S-meter colour dots over the canvas end, with a margin (CSS px from the top).
const DOTS_BOTTOM = 20;

export function drawArc(r) {
  const { ctx, w, h, ratio: R, n } = r;
  const rx = n.mode === 'rx';
  ctx.clearRect(0, 0, w, h);
  const cx = w / 2;
  const cy = 4.4 * h;
  const rad = 4.2 * h;
  const half = Math.min(0.56, Math.asin(Math.min(0.99, (0.45 * w) / rad)));
  const ang = (f) => (f - 0.5) * 2 * half - Math.PI / 2;
  const pt = (f, r) => [cx + Math.cos(ang(f)) * r, cy + Math.sin(ang(f)) * r];
  // The scale is still; only the needle and the read-out change.
  ctx.drawImage(stillCanvas(r, 'arc', (g) => paintArcScale(r, g, rx, cx, cy, rad, ang, pt)), 0, 0);
  ctx.save();
  if (!n.idle) {
    const f = Math.min(1, Math.max(0, position(n.mode, n.shown)));
    const [x1, y1] = pt(f, rad + 6 * R);
    // From where the needle enters the canvas: the rest lies far below it.
    const [x0, y0] = pt(f, rad - 1.2 * h);
    ctx.strokeStyle = '#ffd23c';
    ctx.lineWidth = 5 * R;
    ctx.lineCap = 'round';
    ctx.shadowColor = 'rgba(255,210,60,.7)';
    ctx.shadowBlur = 8 * R;
    ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
    ctx.shadowBlur = 0;
  }
  ctx.font = `bold ${Math.max(16 * R, 0.17 * h)}px Panel, Arial, sans-serif`;
  ctx.textAlign = 'right';
  ctx.textBaseline = 'top';
  ctx.fillStyle = rx ? '#f2f8ff' : '#ffd98a';
  // Below the page's two S-meter colour dots, which sit over the canvas's top right corner.
  ctx.fillText(r.readout(), w - 6 * R, DOTS_BOTTOM * R);
  ctx.restore();
}

function paintArcScale(r, ctx, rx, cx, cy, rad, ang, pt) {
  const { h, ratio: R, n } = r;
  ctx.lineWidth = R;
  ctx.strokeStyle = 'rgba(255,255,255,.3)';
  ctx.beginPath(); ctx.arc(cx, cy, rad, ang(0), ang(1)); ctx.stroke();
  const red = rx ? 0.6 : 0.8;
  ctx.strokeStyle = '#ff4133';
  ctx.lineWidth = 3 * R;
  ctx.beginPath(); ctx.arc(cx, cy, rad - 2 * R, ang(red), ang(1)); ctx.stroke();
  ctx.lineWidth = R;
  for (let i = 0; i < 49; i++) {
    const f = i / 48;
    ctx.strokeStyle = f >= red ? 'rgba(255,65,51,.6)' : 'rgba(230,235,245,.45)';
    const [x0, y0] = pt(f, rad);
    const [x1, y1] = pt(f, rad + 4 * R);
    ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
  }
  const fs = Math.min(26, Math.max(12, 0.14 * h / R)) * R;
  const marks = [[rx ? -54 : 0, rx ? 'S' : 'PO'], ...MARKS[n.mode]];
  const labels = marks.map(([v, label], i) => {
    const f = position(n.mode, v);
    const over = overRange(n.mode, v);
    const [x0, y0] = pt(f, rad);
    const [x1, y1] = pt(f, rad - 7 * R);
    ctx.strokeStyle = over ? '#ff6a57' : '#eef2ff';
    ctx.lineWidth = 2 * R;
    ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
    const [x, y] = pt(f, rad - 9 * R);
    return { text: label, x, y, align: 'center', size: label.length > 2 ? fs * 0.8 : fs,
      first: i === 0 || i === marks.length - 1 || (rx && v === 0), color: over ? '#ff7a63' : '#f1ecdd' };
  });
  ctx.textBaseline = 'top';
  writeLabels(r, ctx, labels, (size) => `bold ${size}px Georgia, serif`);
}
