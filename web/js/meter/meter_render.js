// Runs the S-meter's needle and has it drawn in its look (meter_bar.js, meter_arc.js,
// meter_panel.js): in a worker on an off-screen canvas where the browser can, else in the page on
// the canvas itself. No DOM here: the page sends the
// readings, the canvas's size and what its body says of the look (see the commands at the end).
import { FramePace } from '../core/frame_pace.js';
import { language, setLanguage } from '../core/lang.js';
import { Needle, position, sText, powerText, panelPosition, feedNeedle, needleMoved } from '../core/meter_core.js';
import { drawBar } from './meter_bar.js';
import { drawArc } from './meter_arc.js';
import { drawPanel } from './meter_panel.js';

// A needle closer than this to its target and its peak has nothing left to show and lets the
// animation sleep. Meanwhile a frame draws only when the needle or its peak moved by a pixel.
const SETTLE = 0.02;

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
    // The screen's pixel ratio: the canvas has ratio / dpr of its pixels to one of the screen's.
    this.dpr = 2;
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

  // The canvas's pixel size and pixel ratio, and the screen's (the canvas's when not given),
  // measured by the page.
  setSize({ w, h, ratio, dpr = ratio }) {
    this.dpr = Math.min(ratio, dpr) || ratio;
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
    this.languageChanged();
  }

  // Read-outs and still pictures painted again in the page's language (a worker keeps its own).
  languageChanged(lang = language()) {
    setLanguage(lang);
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
    // Moving, the needle is drawn when it moved by a screen pixel; come to rest, where it stops.
    const moving = Math.abs(this.n.target - this.n.shown) > SETTLE;
    if (needleMoved(at, was, moving ? this.ratio / this.dpr : 1)) this.dirty = true;
    if (!this.dirty || !this.look.ready || !this.fontsReady) return;
    this.dirty = false;
    this.drawnAt = at;
    if (this.look.kind === 'panel') drawPanel(this);
    else if (this.look.kind === 'arc') drawArc(this);
    else drawBar(this);
  }

  // Where the needle and the peak are along the look's scale, in canvas pixels.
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
  lang: (r, m) => r.languageChanged(m.v),
  // Test hook: puts the needle where a test wants it, peak hold included.
  pose: (r, m) => { r.resume(); Object.assign(r.n, m.v); r.redraw(); },
  pixels: (r, m) => r.readPixels(m.x, m.y, m.w, m.h),
};

export function runMeterCommand(r, m) {
  const fn = Object.hasOwn(COMMANDS, m?.t) ? COMMANDS[m.t] : null;
  return fn ? fn(r, m) : undefined;
}
