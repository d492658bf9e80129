// The panel look of the S-meter: a bezel with screws around a coloured bar, covered right of the
// level. r is the meter's renderer (size, look, needle, caches).
import { PANEL_RX, PANEL_TX, panelPosition } from '../core/meter_core.js';
import { stillCanvas } from './meter_paint.js';

export function drawPanel(r) {
  const { ctx, w, h, ratio: R, n } = r;
  const ix = 14 * R;
  const iy = 8 * R;
  const iw = w - 2 * ix;
  const ih = h - 2 * iy;
  const bx = ix + 24 * R;
  const bw = iw - 30 * R;
  const barH = ih * 0.3;
  const by = iy + ih - barH - 3 * R;
  ctx.clearRect(0, 0, w, h);
  // Bezel and the full bar are still; the dark cover right of the level moves.
  ctx.drawImage(stillCanvas(r, 'panel', (g) => paintPanelStill(r, g)), 0, 0);
  ctx.save();
  // The labels are written on the meter itself: painted apart, their strokes come out thinner.
  const rx = n.mode === 'rx';
  const fs = Math.max(9, ih / R * 0.28) * R;
  ctx.textBaseline = 'bottom';
  ctx.textAlign = 'center';
  const labels = rx ? PANEL_RX : PANEL_TX;
  labels.forEach(([v, label], i) => {
    const x = bx + panelPosition(n.mode, v) * bw;
    const last = i === labels.length - 1;
    let color = '#ffffff';
    if (rx && (v === 10 || v === 20)) color = '#ffb52e';
    if (rx && v === 40) color = '#ff6a4a';
    if (!rx) color = last ? '#ff9a1a' : '#ffce4a';
    ctx.font = `${last ? 'bold ' : ''}${fs}px Panel, sans-serif`;
    ctx.fillStyle = color;
    ctx.textAlign = last ? 'right' : 'center';
    const tx = last ? x - fs * 0.9 : x;
    ctx.fillText(label, tx, by - 3 * R);
    if (last) {
      ctx.font = `${fs * 0.6}px Panel, sans-serif`;
      ctx.fillStyle = rx ? '#cdb49a' : '#ff9a1a';
      ctx.textAlign = 'left';
      ctx.fillText(rx ? 'dB' : 'W', tx + R, by - 3 * R);
    }
  });
  const level = n.idle ? 0 : panelPosition(n.mode, n.shown);
  ctx.fillStyle = 'rgba(3,5,9,.8)';
  ctx.fillRect(bx + level * bw, by, bw - level * bw, barH);
  ctx.restore();
}

function paintPanelStill(r, ctx) {
  const { w, h, ratio: R } = r;
  // brushed bezel with four screws
  const bez = ctx.createLinearGradient(0, 0, 0, h);
  bez.addColorStop(0, '#9aa0a8'); bez.addColorStop(0.5, '#5d636b'); bez.addColorStop(1, '#8b9199');
  ctx.fillStyle = bez;
  ctx.beginPath(); ctx.roundRect(0, 0, w, h, 6 * R); ctx.fill();
  for (const [sx, sy] of [[6, 6], [w / R - 6, 6], [6, h / R - 6], [w / R - 6, h / R - 6]]) {
    ctx.fillStyle = '#3a3e44';
    ctx.beginPath(); ctx.arc(sx * R, sy * R, 2.5 * R, 0, Math.PI * 2); ctx.fill();
    ctx.strokeStyle = '#c8ccd2'; ctx.lineWidth = 0.6 * R;
    ctx.beginPath(); ctx.moveTo((sx - 1.8) * R, sy * R); ctx.lineTo((sx + 1.8) * R, sy * R); ctx.stroke();
  }
  const ix = 14 * R;
  const iy = 8 * R;
  const iw = w - 2 * ix;
  const ih = h - 2 * iy;
  ctx.fillStyle = '#05070b';
  ctx.fillRect(ix, iy, iw, ih);
  // antenna mast
  ctx.strokeStyle = '#39ccff';
  ctx.lineWidth = 1.4 * R;
  const mx = ix + 10 * R;
  const my = iy + ih * 0.2;
  ctx.beginPath();
  ctx.moveTo(mx, my + ih * 0.6); ctx.lineTo(mx, my);
  ctx.moveTo(mx - 5 * R, my); ctx.lineTo(mx, my + 6 * R); ctx.lineTo(mx + 5 * R, my);
  ctx.stroke();
  const bx = ix + 24 * R;
  const bw = iw - 30 * R;
  const barH = ih * 0.3;
  const by = iy + ih - barH - 3 * R;
  const g = ctx.createLinearGradient(bx, 0, bx + bw, 0);
  [[0, '#1452e6'], [0.18, '#19b7ff'], [0.37, '#14e0a2'], [0.53, '#5fdc3a'], [0.66, '#d6e21a'], [0.8, '#ff9a1a'],
    [0.92, '#ff4a2a'], [1, '#ff2020']].forEach(([p, c]) => g.addColorStop(p, c));
  ctx.fillStyle = g;
  ctx.fillRect(bx, by, bw, barH);
  const gl = ctx.createLinearGradient(0, by, 0, by + barH);
  gl.addColorStop(0, 'rgba(255,255,255,.3)'); gl.addColorStop(0.5, 'rgba(255,255,255,0)');
  gl.addColorStop(1, 'rgba(0,0,0,.25)');
  ctx.fillStyle = gl;
  ctx.fillRect(bx, by, bw, barH);
  ctx.fillStyle = '#05070b';
  for (let x = bx + 11 * R; x < bx + bw; x += 12.4 * R) ctx.fillRect(x, by, 1.4 * R, barH);
}
