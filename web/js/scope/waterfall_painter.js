// The waterfall: a ring of rows on a canvas of its own, one new row per frame written in
// `speed` steps spread over the frame's interval, a time mark every 15 s, and the ring copied
// to the screen's canvas in two pieces.
import { resampleRow } from '../core/line_ops.js';
import { colorIndices } from '../core/level_maps.js';
import { palette32 } from './palettes.js';
import { newCanvas } from '../ui/surface.js';

const TIME_SLOT_MS = 15000;

const two = (n) => String(n).padStart(2, '0');
const utcText = (ms) => {
  const d = new Date(ms);
  return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + ':' + two(d.getUTCSeconds());
};

export class WaterfallPainter {
  // view: the renderer, read for core (floor, db, frameDt), opts and sizes (dpr).
  constructor(view) {
    this.view = view;
    this.pal = palette32(view.opts.palette);
    this.buf = null;
    this.ctx = null;
    this.w = 0;
    this.h = 0;
    this.head = 0;
    this.row = null;
    this.idx = null;
    this.img = null;
    this.img32 = null;
    this.prev = null;
    this.prevBuf = null;
    this.next = null;
    this.job = null;
    this.lastSlot = null;
    // New rows since the screen's copy was last drawn.
    this.dirty = true;
  }

  setPalette(name) {
    this.pal = palette32(name);
  }

  resize(w, h) {
    if (this.w === w && this.h === h && this.buf) return;
    this.buf = newCanvas(w, h);
    this.ctx = this.buf.getContext('2d');
    this.ctx.fillStyle = '#000';
    this.ctx.fillRect(0, 0, w, h);
    this.w = w;
    this.h = h;
    this.head = 0;
    this.img = this.ctx.createImageData(w, 1);
    this.img32 = new Uint32Array(this.img.data.buffer);
    this.row = new Float32Array(w);
    this.idx = new Uint8Array(w);
    this.prev = null;
    this.prevBuf = new Float32Array(w);
    this.next = new Float32Array(w);
    this.job = null;
  }

  // Blank, and the next row starts afresh instead of easing from the last one.
  clear() {
    this.prev = null;
    this.job = null;
    if (this.ctx) { this.ctx.fillStyle = '#000'; this.ctx.fillRect(0, 0, this.w, this.h); }
  }

  // ---- rows ----

  // The new frame's row, written over the frame's interval from now on.
  queueRow(now) {
    if (!this.buf) return;
    const core = this.view.core;
    resampleRow(core.db, this.w, this.next);
    if (!this.prev) { this.prevBuf.set(this.next); this.prev = this.prevBuf; }
    const n = this.view.opts.speed;
    this.job = { n, k: 0, start: now, span: Math.max(20, 0.9 * core.frameDt) };
    this.advance(now);
  }

  // The steps of the row whose time has come.
  advance(now) {
    const job = this.job;
    if (!job) return;
    while (job.k < job.n && now >= job.start + (job.k * job.span) / job.n) this.writeRow(++job.k / job.n);
    if (job.k >= job.n) this.complete();
  }

  // Every step of the row still waiting, at once.
  finish() {
    const job = this.job;
    if (!job) return;
    while (job.k < job.n) this.writeRow(++job.k / job.n);
    this.complete();
  }

  complete() {
    this.prev.set(this.next);
    this.job = null;
    const slot = Math.floor(Date.now() / TIME_SLOT_MS);
    if (this.lastSlot !== null && slot !== this.lastSlot) this.timeMark(slot * TIME_SLOT_MS);
    this.lastSlot = slot;
    this.dirty = true;
  }

  // One step: the row t of the way from the previous line to the new one.
  writeRow(t) {
    const { row, prev, next, w } = this;
    for (let x = 0; x < w; x++) row[x] = prev[x] + (next[x] - prev[x]) * t;
    colorIndices(row, w, this.view.core.floor, this.view.opts, this.idx);
    const pal = this.pal;
    const out = this.img32;
    for (let x = 0; x < w; x++) out[x] = pal[this.idx[x]];
    this.head = (this.head - 1 + this.h) % this.h;
    this.ctx.putImageData(this.img, 0, this.head);
    this.dirty = true;
  }

  timeMark(ms) {
    const c = this.ctx;
    const dpr = this.view.sizes.dpr;
    const y = this.head;
    c.fillStyle = 'rgba(255,255,255,0.13)';
    c.fillRect(0, y, this.w, Math.max(1, Math.round(dpr)));
    const text = utcText(ms);
    c.font = `${11 * dpr}px Panel, sans-serif`;
    const tw = c.measureText(text).width + 8 * dpr;
    const th = 14 * dpr;
    // Near the ring's end the label is written twice, once each side of the wrap: the copy
    // to the screen puts the two pieces back together.
    c.textBaseline = 'top';
    for (const top of y + th <= this.h ? [y] : [y, y - this.h]) {
      c.fillStyle = 'rgba(0,0,0,0.6)';
      c.fillRect(2 * dpr, top + 1, tw, th);
      c.fillStyle = '#c8d3e3';
      c.fillText(text, 6 * dpr, top + 2 * dpr);
    }
  }

  // The picture moved sideways by frac of its width (the radio retuned within the span).
  shift(frac) {
    if (!this.buf) return;
    const dx = Math.round(frac * this.w);
    if (!dx) return;
    const c = this.ctx;
    c.save();
    c.globalCompositeOperation = 'copy';
    c.drawImage(this.buf, dx, 0);
    c.restore();
    c.fillStyle = '#000';
    if (dx > 0) c.fillRect(0, 0, dx, this.h); else c.fillRect(this.w + dx, 0, -dx, this.h);
    if (this.prev) {
      const p = this.prev;
      if (dx > 0) { p.copyWithin(dx, 0, this.w - dx); p.fill(p[dx], 0, dx); }
      else { p.copyWithin(0, -dx); p.fill(p[this.w + dx - 1], this.w + dx); }
    }
  }

  // ---- the screen ----

  // The ring on ctx, w pixels wide: rows head..end at the top, then 0..head.
  paint(ctx, w) {
    if (!this.buf) return;
    const first = this.h - this.head;
    ctx.drawImage(this.buf, 0, this.head, this.w, first, 0, 0, w, first);
    if (this.head > 0) ctx.drawImage(this.buf, 0, 0, this.w, this.head, 0, first, w, this.head);
  }
}
