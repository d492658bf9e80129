// The receive filter's outline beside the rack's width and shift faders.
import { state, on, rxMode } from '../core/store.js';
import { widthTable, widthHz, fixedWidth } from '../core/fmt.js';
import { h } from './dom.js';

// Filter outline, painted again only when what it shows changes: the receive mode, width and
// shift from the state, or its size and pixel ratio.
export function filterPicture() {
  const canvas = h('canvas', { class: 'filter-pic', 'aria-hidden': 'true' });
  let last = '';
  const draw = () => {
    const mode = rxMode();
    const width = widthTable(mode) ? widthHz(mode, state.widthIdx) : fixedWidth(mode);
    const shift = state.shift || 0;
    const ratio = window.devicePixelRatio || 1;
    const W = Math.max(10, Math.round(canvas.clientWidth * ratio));
    const H = Math.max(10, Math.round(canvas.clientHeight * ratio));
    const sig = [mode, width, shift, W, H].join('|');
    if (sig === last) return;
    last = sig;
    paintFilter(canvas, W, H, ratio, width, shift);
  };
  on(['modeA', 'modeB', 'vfo', 'widthIdx', 'shift'], draw);
  const ro = new ResizeObserver(draw);
  // The device-pixel box also reports a change of the pixel ratio alone.
  try { ro.observe(canvas, { box: 'device-pixel-content-box' }); } catch { ro.observe(canvas); }
  return canvas;
}

function paintFilter(canvas, W, H, ratio, width, shift) {
  if (canvas.width !== W) canvas.width = W;
  if (canvas.height !== H) canvas.height = H;
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, W, H);
  const base = Math.round(H * 0.82) + 0.5;
  const cx = W / 2;
  g.lineWidth = 1;
  g.strokeStyle = '#1c3252';
  g.beginPath(); g.moveTo(0, base); g.lineTo(W, base); g.stroke();
  g.strokeStyle = '#16314f';
  g.setLineDash([3 * ratio, 3 * ratio]);
  g.beginPath(); g.moveTo(Math.round(cx) + 0.5, H * 0.1); g.lineTo(Math.round(cx) + 0.5, base); g.stroke();
  g.setLineDash([]);
  const half = Math.min(0.92, Math.max(0.16, (width || 2400) / 4000)) * (W / 2);
  const slope = Math.min(0.55 * half, 0.11 * W);
  const top = H * 0.24;
  g.beginPath();
  g.moveTo(cx - half, base);
  g.lineTo(cx - half + slope, top);
  g.lineTo(cx + half - slope, top);
  g.lineTo(cx + half, base);
  g.closePath();
  g.fillStyle = 'rgba(255, 70, 55, 0.22)';
  g.fill();
  g.strokeStyle = '#ff4a37';
  g.lineWidth = 2 * ratio;
  g.lineJoin = 'round';
  g.stroke();
  const x = cx + (Math.min(1200, Math.max(-1200, shift)) / 1200) * 0.4 * W;
  g.strokeStyle = '#3fd0ff';
  g.fillStyle = '#3fd0ff';
  g.lineWidth = 2 * ratio;
  g.beginPath(); g.moveTo(x, H * 0.09); g.lineTo(x, base); g.stroke();
  g.beginPath(); g.arc(x, H * 0.09, 2.6 * ratio, 0, Math.PI * 2); g.fill();
}
