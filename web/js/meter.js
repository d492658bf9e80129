// The S-meter (signal while receiving, power while transmitting) in its three looks, and the
// three transmit bars. The numbers live in metercore.js; this module draws.
import { state as storeState } from './store.js?v=202611052054';
import {
  Needle, position, MARKS, overRange, sText, dbmText, powerText, PANEL_RX, PANEL_TX, panelPosition, feedNeedle, txBars,
} from './metercore.js?v=202611052054';

const MODERN = new Set(['modern', 'blueroyal', 'darkred', 'ship']);
const PANEL = new Set(['hex', 'carbon', 'perf', 'modern', 'blueroyal', 'darkred', 'ship']);

function skinInfo() {
  const b = document.body;
  const skin = b.dataset.skin || '';
  const tiles = skin.startsWith('dalles') || b.classList.contains('tiles');
  const panel = tiles || PANEL.has(skin);
  return {
    skin,
    panel,
    modern: MODERN.has(skin),
    noBg: panel || b.classList.contains('smnobg'),
    blue: b.dataset.smcolor === 'bleu' || skin === 'blueroyal' || skin === 'darkred',
    short: panel || (skin === '' && b.classList.contains('futur')),
  };
}

export class Meter {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.n = new Needle();
    this.w = 10;
    this.h = 10;
    this.ratio = 2;
    this.dirty = true;
    this.last = performance.now();
    this.resize();
    new ResizeObserver(() => this.resize()).observe(canvas);
    const tick = (t) => {
      try { this.frame(t); } catch { /* keep the loop alive */ }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  get mode() { return this.n.mode; }
  get target() { return this.n.target; }
  get shown() { return this.n.shown; }
  get peak() { return this.n.peak; }
  get idle() { return this.n.idle; }

  setRx(db) { const m = this.n.mode; this.n.setRx(db); if (m !== this.n.mode) this.dirty = true; this.dirty = true; }
  setTx(w) { const m = this.n.mode; this.n.setTx(w); if (m !== this.n.mode) this.dirty = true; this.dirty = true; }
  setIdle() { this.n.setIdle(); this.dirty = true; }
  redraw() { this.dirty = true; }

  resize() {
    const ratio = Math.max(2, window.devicePixelRatio || 1);
    const w = Math.max(10, Math.round(this.canvas.clientWidth * ratio));
    const h = Math.max(10, Math.round(this.canvas.clientHeight * ratio));
    if (w === this.w && h === this.h && ratio === this.ratio) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.w = w;
    this.h = h;
    this.ratio = ratio;
    this.dirty = true;
  }

  frame(t) {
    const dt = t - this.last;
    this.last = t;
    if (this.n.step(dt, performance.now()) > 0.02) this.dirty = true;
    if (!this.dirty || !document.body.classList.contains('sk-ready')) return;
    this.dirty = false;
    const b = document.body.classList;
    if (b.contains('smetre')) this.drawPanel();
    else if (b.contains('smvu')) this.drawArc();
    else this.drawBar();
  }

  readout() {
    const n = this.n;
    if (n.idle) return '—';
    return n.mode === 'rx' ? sText(n.target) : powerText(n.target);
  }

  drawBar() {
    const { ctx, w, ratio: R, n } = this;
    const H = this.h;
    const sk = skinInfo();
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
    if (!this.still || this.still.key !== key) {
      const cv = document.createElement('canvas');
      cv.width = w;
      cv.height = H;
      this.paintBarStill(cv.getContext('2d'), sk, k, m, top, bh, len, rad, xOf);
      this.still = { key, cv };
    }
    ctx.drawImage(this.still.cv, 0, 0);
    ctx.save();
    // lit part
    const xs = xOf(n.shown);
    if (!n.idle && xs - m >= 0.5) {
      ctx.save();
      ctx.shadowColor = rx ? '#45e0ff' : '#ffbe4a';
      ctx.shadowBlur = 11 * R;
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
      ctx.save();
      ctx.shadowColor = 'rgba(220,240,255,.8)';
      ctx.shadowBlur = 6 * R;
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(xs - 1.6 * R, top - 2 * R, 3.2 * R, bh + 4 * R);
      ctx.restore();
    }
    // peak hold
    const xp = xOf(n.peak);
    if (!n.idle && (rx ? n.peak > -50 : n.peak > 1) && xp > xs + 2 * R) {
      ctx.fillStyle = rx && n.peak >= 0 ? 'rgba(255, 64, 40, .95)' : 'rgba(206, 150, 0, .95)';
      ctx.fillRect(xp - 1.75 * R, top, 3.5 * R, bh);
    }
    // read-out
    const big = this.readout();
    const small = n.idle ? '' : rx ? dbmText(n.target) : 'puissance';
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

  paintBarStill(ctx, sk, k, m, top, bh, len, rad, xOf) {
    const { w, ratio: R, n } = this;
    const H = this.h;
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
    ctx.font = `bold ${fs}px Georgia, serif`;
    ctx.textBaseline = 'bottom';
    const marks = MARKS[n.mode];
    marks.forEach(([v, label], i) => {
      const x = xOf(v);
      ctx.fillStyle = '#8a96a8';
      ctx.fillRect(x - R / 2, top - 3 * k * R, R, 3 * k * R);
      let text = label;
      if (sk.short && (label === '+40' || label === '+60')) text = label.slice(1);
      ctx.fillStyle = overRange(n.mode, v) ? '#ff7a63' : rx ? (v === 0 ? '#ffffff' : '#f3ecd6') : '#ffcf9a';
      ctx.textAlign = i === marks.length - 1 ? 'right' : 'center';
      ctx.fillText(text, i === marks.length - 1 ? x + R : x, top - 4 * k * R);
    });
    ctx.textAlign = 'left';
    ctx.fillStyle = sk.modern ? '#8c99aa' : '#5c6573';
    ctx.fillText(rx ? 'S' : 'PO', m, top - 4 * k * R);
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

  drawArc() {
    const { ctx, w, h, ratio: R, n } = this;
    const rx = n.mode === 'rx';
    ctx.clearRect(0, 0, w, h);
    const cx = w / 2;
    const cy = 4.4 * h;
    const rad = 4.2 * h;
    const half = Math.min(0.56, Math.asin(Math.min(0.99, (0.45 * w) / rad)));
    const ang = (f) => (f - 0.5) * 2 * half - Math.PI / 2;
    const pt = (f, r) => [cx + Math.cos(ang(f)) * r, cy + Math.sin(ang(f)) * r];
    ctx.save();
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
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    for (const [v, label] of marks) {
      const f = position(n.mode, v);
      const over = overRange(n.mode, v);
      const [x0, y0] = pt(f, rad);
      const [x1, y1] = pt(f, rad - 7 * R);
      ctx.strokeStyle = over ? '#ff6a57' : '#eef2ff';
      ctx.lineWidth = 2 * R;
      ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
      ctx.font = `bold ${label.length > 2 ? fs * 0.8 : fs}px Georgia, serif`;
      ctx.fillStyle = over ? '#ff7a63' : '#f1ecdd';
      const [tx, ty] = pt(f, rad - 9 * R);
      ctx.fillText(label, tx, ty);
    }
    if (!n.idle) {
      const f = Math.min(1, Math.max(0, position(n.mode, n.shown)));
      const [x1, y1] = pt(f, rad + 6 * R);
      ctx.strokeStyle = '#ffd23c';
      ctx.lineWidth = 5 * R / 2;
      ctx.lineCap = 'round';
      ctx.shadowColor = 'rgba(255,210,60,.7)';
      ctx.shadowBlur = 8 * R;
      ctx.beginPath(); ctx.moveTo(cx, cy); ctx.lineTo(x1, y1); ctx.stroke();
      ctx.shadowBlur = 0;
    }
    ctx.font = `bold ${Math.max(16 * R, 0.17 * h)}px Panel, Arial, sans-serif`;
    ctx.textAlign = 'right';
    ctx.textBaseline = 'top';
    ctx.fillStyle = rx ? '#f2f8ff' : '#ffd98a';
    ctx.fillText(this.readout(), w - 6 * R, 4 * R);
    ctx.restore();
  }

  drawPanel() {
    const { ctx, w, h, ratio: R, n } = this;
    const rx = n.mode === 'rx';
    ctx.clearRect(0, 0, w, h);
    ctx.save();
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
    const level = n.idle ? 0 : panelPosition(n.mode, n.shown);
    ctx.fillStyle = 'rgba(3,5,9,.8)';
    ctx.fillRect(bx + level * bw, by, bw - level * bw, barH);
    ctx.restore();
  }
}

// The SWR, ALC and compression bars, live only while transmitting.
export function updateTxMeters(el, s = storeState) {
  if (!el) return;
  const bars = txBars(s);
  for (const item of el.querySelectorAll('[data-m]')) {
    const b = bars[item.dataset.m];
    if (!b) continue;
    const val = item.querySelector('.val');
    const bar = item.querySelector('.bar i');
    if (val) val.textContent = b.text;
    if (bar) bar.style.width = (b.frac * 100).toFixed(1) + '%';
    item.classList.toggle('hot', b.cls === 'hot');
    item.classList.toggle('bad', b.cls === 'bad');
  }
}

export function mountMeter(container, store) {
  const canvas = container.querySelector('#smeter');
  const txEl = container.querySelector('#txMeters');
  const meter = canvas ? new Meter(canvas) : null;
  const s = store?.state || storeState;
  if (store?.on) {
    store.on(['sDb', 'poW', 'tx'], (st) => { if (meter) feedNeedle(meter.n, st); meter?.redraw(); });
    store.on(['swr', 'mAlc', 'compDb', 'idA', 'tx'], (st) => updateTxMeters(txEl, st));
  }
  updateTxMeters(txEl, s);
  window.__meter = meter;
  return {
    meter,
    redraw: () => meter?.redraw(),
    rest: () => meter?.setIdle(),
  };
}
