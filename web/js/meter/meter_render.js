// Draws the S-meter in its three looks and runs its needle: in a worker on an off-screen canvas
// where the browser can, else in the page on the canvas itself. No DOM here: the page sends the
// readings, the canvas's size and what its body says of the look (see the commands at the end).
import { newCanvas } from '../ui/surface.js';
import { FramePace } from '../core/frame_pace.js';
import {
  Needle, position, MARKS, overRange, sText, dbmText, powerText, PANEL_RX, PANEL_TX, panelPosition, feedNeedle,
  fitLabels,
} from '../core/meter_core.js';

// A needle closer than this to its target and its peak has nothing left to show and lets the
// animation sleep. Meanwhile a frame draws only when the needle or its peak moved by a pixel.
const SETTLE = 0.02;

// Where the S-meter colour dots over the canvas end, with a margin (CSS px from the top).
const DOTS_BOTTOM = 20;

const MODERN = new Set(['modern', 'blueroyal', 'darkred', 'ship']);
const PANEL = new Set(['hex', 'carbon', 'perf', 'modern', 'blueroyal', 'darkred', 'ship']);

// The look from the page body's skin name, classes and S-meter colour.
export function lookOf(skin, classes, smcolor) {
  const has = (c) => classes.includes(c);
  const tiles = skin.startsWith('dalles') || has('tiles');
  const panel = tiles || PANEL.has(skin);
  return {
    ready: has('sk-ready'),
    kind: has('smetre') ? 'panel' : has('smvu') ? 'arc' : 'bar',
    skin,
    panel,
    modern: MODERN.has(skin),
    noBg: panel || has('smnobg'),
    blue: smcolor === 'bleu' || skin === 'blueroyal' || skin === 'darkred',
    short: panel || (skin === '' && has('futur')),
  };
}

// Paints only the blurred shadow of a shape: the shape itself is drawn out of sight and its
// shadow cast back into view.
function castGlow(g, w, color, blur, shape) {
  const off = w + 4 * blur;
  g.shadowColor = color;
  g.shadowBlur = blur;
  g.shadowOffsetX = off;
  g.fillStyle = '#000';
  g.translate(-off, 0);
  g.beginPath();
  shape(g);
  g.fill();
}

// A canvas holding only that glow.
function glowOnly(w, h, color, blur, shape) {
  const cv = newCanvas(w, h);
  castGlow(cv.getContext('2d'), w, color, blur, shape);
  return cv;
}

export class MeterRenderer {
  // raf(fn): the next animation frame of wherever this runs (the page or a worker).
  constructor(canvas, raf) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.rafFn = raf;
    this.look = { ready: false };
    // Where fonts load after the start (a worker), nothing is drawn before: a context keeps the
    // font it first resolved for a name.
    this.fontsReady = true;
    this.n = new Needle();
    this.w = 10;
    this.h = 10;
    this.ratio = 2;
    this.dirty = true;
    this.last = performance.now();
    // Animation frames run only while the needle or its peak moves or a redraw waits: a still
    // meter costs the page nothing. `sleptAt` is when the loop stopped, null while it runs.
    this.raf = 0;
    this.holdTimer = 0;
    this.sleptAt = null;
    // The needle and its peak where they were last drawn (device pixels along the scale): a
    // frame that would move neither by a pixel draws nothing.
    this.drawnAt = null;
    this.visible = true;
    this.pace = new FramePace(0);
    this.wake();
  }

  setRx(db) { this.resume(); this.n.setRx(db); this.redraw(); }
  setTx(w) { this.resume(); this.n.setTx(w); this.redraw(); }
  setIdle() { this.resume(); this.n.setIdle(); this.redraw(); }
  // The state mirror's readings (sDb, poW, tx), as the page feeds them.
  feed(s) { this.resume(); feedNeedle(this.n, s); this.redraw(); }
  redraw() { this.dirty = true; this.wake(); }

  // Nothing is drawn while the page is hidden; the needle sleeps and catches up when shown.
  setVisible(v) {
    this.visible = v !== false;
    if (this.visible) this.redraw();
  }

  // At most that many images a second (0: every animation frame).
  setFrameCap(cap) { this.pace.setCap(cap); }

  // A sleeping needle is first brought to where frames all along would have put it, so that a
  // new reading starts from there and the peak keeps its hold.
  resume() {
    if (this.sleptAt === null) return;
    const now = performance.now();
    this.n.catchUp(this.sleptAt, now);
    this.sleptAt = null;
    this.last = now;
  }

  wake() {
    clearTimeout(this.holdTimer);
    this.holdTimer = 0;
    if (this.raf || !this.visible) return;
    this.resume();
    this.raf = this.rafFn((t) => this.tick(t));
  }

  tick(t) {
    this.raf = 0;
    if (!this.visible) {
      this.sleptAt = performance.now();
      return;
    }
    // A frame left out under the cap: the ballistics, timed, catch up at the next one.
    if (!this.pace.due(t)) {
      this.raf = this.rafFn((t2) => this.tick(t2));
      return;
    }
    try { this.frame(t); } catch { /* a bad frame must not stop the meter */ }
    const n = this.n;
    // Nothing is drawn before the skin is on (applying it asks for a redraw); after that, frames
    // while the needle still has a visible way to go.
    const ready = this.look.ready && this.fontsReady;
    if (ready && Math.abs(n.target - n.shown) > SETTLE) {
      this.raf = this.rafFn((t2) => this.tick(t2));
      return;
    }
    const now = performance.now();
    this.sleptAt = now;
    // A peak still held above the needle falls back at the end of its hold.
    if (ready && Math.abs(n.peak - n.shown) > SETTLE) {
      this.holdTimer = setTimeout(() => {
        this.holdTimer = 0;
        this.resume();
        this.redraw();
      }, Math.max(0, n.holdEnds() - now) + 1);
    }
  }

  // The canvas's pixel size and pixel ratio, measured by the page.
  setSize({ w, h, ratio }) {
    if (w === this.w && h === this.h && ratio === this.ratio) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.w = w;
    this.h = h;
    this.ratio = ratio;
    this.redraw();
  }

  // What the page's body says of the look (see lookOf).
  setLook(look) {
    this.look = look || { ready: false };
    this.redraw();
  }

  // The painted pictures hold text: a font that arrives late has them painted again.
  fontsChanged() {
    this.fontsReady = true;
    this.still = null;
    this.stillOf = null;
    this.redraw();
  }

  // Canvas pixels, for tests: {width, height, data}.
  readPixels(x, y, w, h) {
    const img = this.ctx.getImageData(x, y, w, h);
    return { width: img.width, height: img.height, data: img.data };
  }

  frame(t) {
    const dt = t - this.last;
    this.last = t;
    this.n.step(dt, performance.now());
    const at = this.pixelsAt();
    const was = this.drawnAt;
    if (!was || Math.abs(at.shown - was.shown) >= 1 || Math.abs(at.peak - was.peak) >= 1) this.dirty = true;
    if (!this.dirty || !this.look.ready || !this.fontsReady) return;
    this.dirty = false;
    this.drawnAt = at;
    if (this.look.kind === 'panel') this.drawPanel();
    else if (this.look.kind === 'arc') this.drawArc();
    else this.drawBar();
  }

  // Where the needle and the peak are along the look's scale, in device pixels.
  pixelsAt() {
    const { w, h, ratio: R, n } = this;
    let len;
    let at = (v) => position(n.mode, v);
    if (this.look.kind === 'panel') {
      len = w - 58 * R;
      at = (v) => panelPosition(n.mode, v);
    } else if (this.look.kind === 'arc') {
      const rad = 4.2 * h;
      len = 2 * Math.min(0.56, Math.asin(Math.min(0.99, (0.45 * w) / rad))) * (rad + 6 * R);
    } else {
      len = w - 8 * R - 96 * Math.min(1, h / R / 72) * R;
    }
    return { shown: at(n.shown) * len, peak: at(n.peak) * len };
  }

  readout() {
    const n = this.n;
    if (n.idle) return '—';
    return n.mode === 'rx' ? sText(n.target) : powerText(n.target);
  }

  drawBar() {
    const { ctx, w, ratio: R, n } = this;
    const H = this.h;
    const sk = this.look;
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
      const cv = newCanvas(w, H);
      this.paintBarStill(cv.getContext('2d'), sk, k, m, top, bh, len, rad, xOf);
      this.still = { key, cv };
    }
    ctx.drawImage(this.still.cv, 0, 0);
    ctx.save();
    // lit part
    const xs = xOf(n.shown);
    if (!n.idle && xs - m >= 0.5) {
      ctx.save();
      this.barGlow(ctx, key, rx ? '#45e0ff' : '#ffbe4a', m, top, bh, len, rad, xs);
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
      const glow = this.needleGlow(key, top, bh);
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

  // The glow behind the lit part. A blur over the whole bar every frame is the dearest thing
  // on the page, so the glow of the full bar and the glow of a bar's right end are painted once
  // per look and size: the lit part shows the first up to a little before its end and the second
  // over its end. A lit part too short for that is blurred directly (a small area).
  barGlow(ctx, key, color, m, top, bh, len, rad, xs) {
    const R = this.ratio;
    const blur = 11 * R;
    const reach = Math.ceil(2 * blur); // beyond this the blur of one end no longer shows
    if (xs - m < 2 * reach) {
      ctx.save();
      castGlow(ctx, this.w, color, blur, (g) => g.roundRect(m, top, xs - m, bh, Math.min(rad, (xs - m) / 2)));
      ctx.restore();
      return;
    }
    const k = key + '|' + color;
    if (!this.glow || this.glow.key !== k) {
      const full = glowOnly(this.w, this.h, color, blur, (g) => g.roundRect(m, top, len, bh, rad));
      // The end sprite: a bar from far left ending at `end`, cut `reach` before it.
      const end = 2 * reach;
      const cap = glowOnly(end + reach, this.h, color, blur, (g) => g.roundRect(-len, top, len + end, bh, rad));
      this.glow = { key: k, full, cap, end, reach };
    }
    const gl = this.glow;
    const cut = Math.round(xs - gl.reach);
    ctx.save();
    ctx.beginPath(); ctx.rect(0, 0, cut, this.h); ctx.clip();
    ctx.drawImage(gl.full, 0, 0);
    ctx.restore();
    ctx.save();
    ctx.beginPath(); ctx.rect(cut, 0, this.w - cut, this.h); ctx.clip();
    ctx.drawImage(gl.cap, xs - gl.end, 0);
    ctx.restore();
  }

  // The needle's pale glow, painted once per look and size; `x` is the needle's centre in it.
  needleGlow(key, top, bh) {
    if (this.nglow?.key === key) return this.nglow;
    const R = this.ratio;
    const x = Math.ceil(12 * R);
    const cv = glowOnly(2 * x, this.h, 'rgba(220,240,255,.8)', 6 * R,
      (g) => g.rect(x - 1.6 * R, top - 2 * R, 3.2 * R, bh + 4 * R));
    this.nglow = { key, cv, x };
    return this.nglow;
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
    this.writeLabels(ctx, labels, (size) => `bold ${size}px Georgia, serif`, top - 4 * k * R);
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

  // Scale labels at the height y (or each at its own y), those that would print over each
  // other shrunk or left out.
  writeLabels(ctx, labels, font, y) {
    const R = this.ratio;
    const measure = (text, size) => {
      ctx.font = font(size);
      ctx.textAlign = 'left';
      const t = ctx.measureText(text);
      const ink = t.actualBoundingBoxRight > 0;
      return { width: t.width, left: ink ? -t.actualBoundingBoxLeft : 0, right: ink ? t.actualBoundingBoxRight : t.width };
    };
    for (const l of fitLabels(labels, measure, R / 2, (size) => Math.max(10 * R, 0.8 * size))) {
      if (!l) continue;
      ctx.font = font(l.size);
      ctx.textAlign = l.align;
      ctx.fillStyle = l.color;
      ctx.fillText(l.text, l.x, l.y ?? y);
    }
    ctx.textAlign = 'left';
  }

  // A picture that changes only with the mode and the size, painted once into its own canvas.
  stillCanvas(kind, paint) {
    const { w, h, ratio: R, n } = this;
    const key = [kind, w, h, R, n.mode].join('|');
    if (this.stillOf?.key !== key) {
      const cv = newCanvas(w, h);
      paint(cv.getContext('2d'));
      this.stillOf = { key, cv };
    }
    return this.stillOf.cv;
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
    // The scale is still; only the needle and the read-out change.
    ctx.drawImage(this.stillCanvas('arc', (g) => this.paintArcScale(g, rx, cx, cy, rad, ang, pt)), 0, 0);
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
    ctx.fillText(this.readout(), w - 6 * R, DOTS_BOTTOM * R);
    ctx.restore();
  }

  paintArcScale(ctx, rx, cx, cy, rad, ang, pt) {
    const { h, ratio: R, n } = this;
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
    this.writeLabels(ctx, labels, (size) => `bold ${size}px Georgia, serif`);
  }

  drawPanel() {
    const { ctx, w, h, ratio: R, n } = this;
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
    ctx.drawImage(this.stillCanvas('panel', (g) => this.paintPanelStill(g)), 0, 0);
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

  paintPanelStill(ctx) {
    const { w, h, ratio: R } = this;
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
}

// The commands the page sends, by name; the same in a worker and in the page. A command that
// answers (pixels) gives its answer back.
const COMMANDS = {
  feed: (r, m) => r.feed(m.s),
  rx: (r, m) => r.setRx(m.v),
  tx: (r, m) => r.setTx(m.v),
  idle: (r) => r.setIdle(),
  size: (r, m) => r.setSize(m.v),
  look: (r, m) => r.setLook(m.v),
  redraw: (r) => r.redraw(),
  visible: (r, m) => r.setVisible(m.v),
  cap: (r, m) => r.setFrameCap(m.v),
  fonts: (r) => r.fontsChanged(),
  // Test hook: puts the needle where a test wants it, peak hold included.
  pose: (r, m) => { r.resume(); Object.assign(r.n, m.v); r.redraw(); },
  pixels: (r, m) => r.readPixels(m.x, m.y, m.w, m.h),
};

export function runMeterCommand(r, m) {
  const fn = Object.hasOwn(COMMANDS, m?.t) ? COMMANDS[m.t] : null;
  return fn ? fn(r, m) : undefined;
}
