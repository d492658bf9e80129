// The bar look of the S-meter: the scale over a track, the lit part with its glow, the needle,
// the peak hold and the read-out. r is the meter's renderer (size, look, needle, caches).
import { newCanvas } from '../ui/surface.js';
import { position, MARKS, overRange, dbmText } from '../core/meter_core.js';
import { castGlow, glowOnly, writeLabels } from './meter_paint.js';
import { t } from '../core/texts.js';

export function drawBar(r) {
  const { ctx, w, ratio: R, n } = r;
  const H = r.h;
  const sk = r.look;
  const k = Math.min(1, H / R / 72);
  const rx = n.mode === 'rx';
  const m = 4 * R;
  const top = 26 * k * R;
  const bh = 32 * k * R;
  const len = w - 2 * m - 96 * k * R;
  const rad = Math.min(bh / 2, 4 * k * R);
  const xOf = (v) => m + position(n.mode, v) * len;
  ctx.clearRect(0, 0, w, H);
  // Background, scale and track change only with the mode, the skin or the size.
  const key = [w, H, R, n.mode, sk.skin, sk.panel, sk.modern, sk.noBg, sk.short].join('|');
  if (!r.still || r.still.key !== key) {
    const cv = newCanvas(w, H);
    paintBarStill(r, cv.getContext('2d'), sk, k, m, top, bh, len, rad, xOf);
    r.still = { key, cv };
  }
  ctx.drawImage(r.still.cv, 0, 0);
  ctx.save();
  // lit part
  const xs = xOf(n.shown);
  if (!n.idle && xs - m >= 0.5) {
    ctx.save();
    barGlow(r, ctx, key, rx ? '#45e0ff' : '#ffbe4a', m, top, bh, len, rad, xs);
    const g = ctx.createLinearGradient(m, 0, m + len, 0);
    if (!rx) { g.addColorStop(0, '#ff9a1a'); g.addColorStop(1, '#ffd24a'); }
    else if (sk.panel) {
      const c = sk.blue ? ['#082a86', '#103fb4', '#1b54dc'] : ['#ff8800', '#ff7c00', '#ff7000'];
      g.addColorStop(0, c[0]); g.addColorStop(0.3, c[1]); g.addColorStop(0.6, c[2]);
      g.addColorStop(0.63, '#ec0400'); g.addColorStop(0.8, '#ff1200'); g.addColorStop(1, '#ff2008');
    } else { g.addColorStop(0, '#22b6ff'); g.addColorStop(0.5, '#37e2df'); g.addColorStop(1, '#5bffe8'); }
    ctx.beginPath();
    ctx.roundRect(m, top, xs - m, bh, Math.min(rad, (xs - m) / 2));
    ctx.fillStyle = g;
    ctx.fill();
    ctx.restore();
    if (!sk.panel) {
      const gl = ctx.createLinearGradient(0, top, 0, top + bh);
      gl.addColorStop(0, 'rgba(255,255,255,.28)'); gl.addColorStop(0.45, 'rgba(255,255,255,.06)');
      gl.addColorStop(1, 'rgba(0,0,0,.22)');
      ctx.fillStyle = gl;
      ctx.beginPath(); ctx.roundRect(m, top, xs - m, bh, Math.min(rad, (xs - m) / 2)); ctx.fill();
    } else {
      ctx.fillStyle = 'rgba(255,255,255,.16)';
      ctx.fillRect(m, top, xs - m, R);
    }
  }
  if (sk.panel) {
    ctx.fillStyle = '#071330';
    for (let x = m + 8 * R; x < m + len; x += 10 * R) ctx.fillRect(x, top, R, bh);
  }
  // needle and S9 line
  if (rx) { ctx.fillStyle = 'rgba(255, 255, 255, .22)'; ctx.fillRect(xOf(0) - R / 2, top, R, bh); }
  if (!n.idle) {
    const glow = needleGlow(r, key, top, bh);
    ctx.drawImage(glow.cv, xs - glow.x, 0);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(xs - 1.6 * R, top - 2 * R, 3.2 * R, bh + 4 * R);
  }
  // peak hold
  const xp = xOf(n.peak);
  if (!n.idle && (rx ? n.peak > -50 : n.peak > 1) && xp > xs + 2 * R) {
    ctx.fillStyle = rx && n.peak >= 0 ? 'rgba(255, 64, 40, .95)' : 'rgba(206, 150, 0, .95)';
    ctx.fillRect(xp - 1.75 * R, top, 3.5 * R, bh);
  }
  // read-out
  const big = r.readout();
  const small = n.idle ? '' : rx ? dbmText(n.target) : t('meter.power');
  const bigFont = `${sk.modern ? 'bold ' : ''}${30 * k * R}px Panel, sans-serif`;
  const smallFont = `${Math.max(9, 12 * k) * R}px Panel, sans-serif`;
  const base = top + bh;
  ctx.font = bigFont;
  const bw = ctx.measureText(big).width;
  let x = w - m;
  let align = 'right';
  if (sk.panel && rx) {
    align = 'left';
    x = Math.min(m + len + 14 * R, w - m - bw);
  }
  ctx.textAlign = align;
  ctx.textBaseline = 'alphabetic';
  ctx.fillStyle = !rx ? '#ffcf70' : sk.modern ? '#f4f8fe' : '#e8edf3';
  ctx.fillText(big, x, base);
  ctx.font = smallFont;
  ctx.fillStyle = sk.modern ? '#8c98a8' : '#7b8594';
  ctx.fillText(small, x, base - 30 * k * R - 2 * R);
  ctx.restore();
}

// The glow behind the lit part. A blur over the whole bar every frame is the dearest thing
// on the page, so the glow of the full bar and the glow of a bar's right end are painted once
// per look and size: the lit part shows the first up to a little before its end and the second
// over its end. A lit part too short for that is blurred directly (a small area).
function barGlow(r, ctx, key, color, m, top, bh, len, rad, xs) {
  const R = r.ratio;
  const blur = 11 * R;
  const reach = Math.ceil(2 * blur); // beyond this the blur of one end no longer shows
  if (xs - m < 2 * reach) {
    ctx.save();
    castGlow(ctx, r.w, color, blur, (g) => g.roundRect(m, top, xs - m, bh, Math.min(rad, (xs - m) / 2)));
    ctx.restore();
    return;
  }
  const k = key + '|' + color;
  if (!r.glow || r.glow.key !== k) {
    const full = glowOnly(r.w, r.h, color, blur, (g) => g.roundRect(m, top, len, bh, rad));
    // The end sprite: a bar from far left ending at `end`, cut `reach` before it.
    const end = 2 * reach;
    const cap = glowOnly(end + reach, r.h, color, blur, (g) => g.roundRect(-len, top, len + end, bh, rad));
    r.glow = { key: k, full, cap, end, reach };
  }
  const gl = r.glow;
  const cut = Math.round(xs - gl.reach);
  ctx.save();
  ctx.beginPath(); ctx.rect(0, 0, cut, r.h); ctx.clip();
  ctx.drawImage(gl.full, 0, 0);
  ctx.restore();
  ctx.save();
  ctx.beginPath(); ctx.rect(cut, 0, r.w - cut, r.h); ctx.clip();
  ctx.drawImage(gl.cap, xs - gl.end, 0);
  ctx.restore();
}

// The needle's pale glow, painted once per look and size; `x` is the needle's centre in it.
function needleGlow(r, key, top, bh) {
  if (r.nglow?.key === key) return r.nglow;
  const R = r.ratio;
  const x = Math.ceil(12 * R);
  const cv = glowOnly(2 * x, r.h, 'rgba(220,240,255,.8)', 6 * R,
    (g) => g.rect(x - 1.6 * R, top - 2 * R, 3.2 * R, bh + 4 * R));
  r.nglow = { key, cv, x };
  return r.nglow;
}

function paintBarStill(r, ctx, sk, k, m, top, bh, len, rad, xOf) {
  const { w, ratio: R, n } = r;
  const H = r.h;
  const rx = n.mode === 'rx';
  if (!sk.noBg) {
    const g = ctx.createLinearGradient(0, 0, 0, H);
    g.addColorStop(0, '#123a6b'); g.addColorStop(0.5, '#1d4e92'); g.addColorStop(1, '#0c1f44');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, H);
    const r = ctx.createRadialGradient(w * 0.35, H * 0.1, 0, w * 0.35, H * 0.1, w * 0.5);
    r.addColorStop(0, 'rgba(95,165,255,.38)'); r.addColorStop(1, 'rgba(95,165,255,0)');
    ctx.fillStyle = r;
    ctx.fillRect(0, 0, w, H);
  }
  // scale
  const fs = (sk.panel ? Math.max(13, 17 * k) : Math.max(12, 15 * k)) * R;
  const marks = MARKS[n.mode];
  const labels = [{ text: rx ? 'S' : 'PO', x: m, align: 'left', size: fs, first: true,
    color: sk.modern ? '#8c99aa' : '#5c6573' }];
  marks.forEach(([v, label], i) => {
    const x = xOf(v);
    ctx.fillStyle = '#8a96a8';
    ctx.fillRect(x - R / 2, top - 3 * k * R, R, 3 * k * R);
    let text = label;
    if (sk.short && (label === '+40' || label === '+60')) text = label.slice(1);
    const last = i === marks.length - 1;
    labels.push({ text, x: last ? x + R : x, align: last ? 'right' : 'center', size: fs, first: last || v === 0,
      color: overRange(n.mode, v) ? '#ff7a63' : rx ? (v === 0 ? '#ffffff' : '#f3ecd6') : '#ffcf9a' });
  });
  ctx.textBaseline = 'bottom';
  writeLabels(r, ctx, labels, (size) => `bold ${size}px Georgia, serif`, top - 4 * k * R);
  // track
  const path = () => { ctx.beginPath(); ctx.roundRect(m, top, len, bh, rad); };
  path();
  ctx.fillStyle = rx ? '#071330' : '#0c1a35';
  ctx.fill();
  if (rx) {
    const s9 = xOf(0);
    ctx.save(); path(); ctx.clip();
    ctx.fillStyle = '#2a1430'; ctx.fillRect(s9, top, m + len - s9, bh);
    if (sk.panel) { ctx.fillStyle = '#2a1908'; ctx.fillRect(m, top, s9 - m, bh); }
    ctx.restore();
  }
}
