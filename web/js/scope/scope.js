// The spectrum, frequency scale and waterfall of the scope view, and tuning by pointing at
// them. The drawing runs in scope_render.js (off the main thread where the browser can); this
// module feeds it and listens to the pointer. The numbers live in scope_core.js and signals.js.
import { BINS, SCALE_FT710, ScopeCore } from '../core/scope_core.js';
import { Recognizer, snapStep, snap, niceRound, wheelTarget, dragFreq } from '../core/signals.js';
import { measureScale as measureScaleOf } from '../core/scale_measure.js';
import { signalSet } from './palettes.js';
import { SKY_NAMES, paintSky } from './backgrounds.js';
import { SCALE_H, mergeOptions, packFrame } from './scope_render.js';
import { openRenderer } from './scope_link.js';
import { fmt0, kHz } from '../core/fmt.js';
import { PLAN_NAMES, planAt } from '../core/band_plan.js';
import { t } from '../core/texts.js';

export { BINS, SCALE_FT710, SKY_NAMES, niceRound, paintSky };

const DRAG_PX = 4;

export class Scope {
  constructor(view, canvases, hoverEl, alertEl) {
    this.view = view;
    this.cv = canvases;
    this.hoverEl = hoverEl;
    this.alertEl = alertEl;
    // The lines and floors as the renderer last reported them: what tuning and the hover read.
    this.core = new ScopeCore();
    this.rec = new Recognizer(this.core);
    this.opts = this.core.opts;
    this.markers = {};
    this.hover = null;
    this.press = null;
    this.lastPointer = null; // where the hover was last shown from, to show it again on a new frame
    this.rawListeners = new Set();
    this.onTune = () => {};
    this.onTuneOther = () => {};
    this.onZoom = () => {};
    this.onStep = () => 100;
    this.getMode = () => '';
    this.getOtherMode = () => '';
    this.colors = signalSet(this.opts.sigColor);
    this.lastFrameAt = -Infinity;
    this.framesSent = 0;
    this.spare = null; // the last summary's line buffers, for the renderer to fill again
    this.sizes = { w: 0, specH: 0, wfH: 0, dpr: 1 };
    this.link = openRenderer(canvases, (s) => this.onSummary(s), (fresh) => { this.cv = fresh; });
    this.resize();
    new ResizeObserver(() => this.resize()).observe(view);
    // Nothing is drawn while the page is hidden; shown again, the view is drawn whole.
    const visible = () => this.link.send({ t: 'visible', v: !document.hidden });
    document.addEventListener('visibilitychange', visible);
    visible();
    const body = document.body;
    // The cut of the view's corners (CSS pixels, 0 for a square view) is the skin's; the
    // renderer clears the corners of its canvases by as much.
    const sendPage = () => this.link.send({ t: 'page', v: { skin: body.dataset.skin || '', bodyClass: body.className,
      cut: parseFloat(getComputedStyle(view).getPropertyValue('--cut')) || 0 } });
    new MutationObserver(sendPage).observe(body, { attributes: true, attributeFilter: ['class', 'data-skin'] });
    sendPage();
    this.bindPointer();
  }

  // ---- what the page calls ----

  get low() { return this.core.low; }
  get high() { return this.core.high; }
  get hasData() { return this.core.hasData; }
  get frame() { return this.core.frame; }
  get lastSig() { return this.rec.lastSig; }
  get offThread() { return this.link.offThread; }
  binHz() { return this.core.binHz(); }
  xOf(f, w) { return ((f - this.low) / (this.high - this.low)) * w; }
  hzOf(x, w) { return this.low + (x / w) * (this.high - this.low); }
  stale() { return this.core.stale(performance.now()); }

  setOptions(partial) {
    if (!partial) return;
    const changed = mergeOptions(this.opts, partial);
    if (changed.has('sigColor')) this.colors = signalSet(this.opts.sigColor);
    if (changed.has('scaleK')) this.core.clearHistory();
    this.link.send({ t: 'options', v: partial });
  }

  setFallback(centre, span) {
    this.core.setFallback(centre, span);
    this.link.send({ t: 'fallback', centre, span });
  }

  // At most cap images a second (0: every animation frame).
  setFrameCap(cap) {
    this.link.send({ t: 'cap', v: cap });
  }

  // The words drawn on the view (scale notes, backgrounds) in the page's language.
  setLanguage(lang) {
    this.link.send({ t: 'lang', v: lang });
  }

  setMarkers(m) {
    this.markers = m || {};
    this.link.send({ t: 'markers', v: this.markers });
  }

  clearHistory() {
    this.core.clearHistory();
    this.link.send({ t: 'clear' });
  }

  addRawListener(fn) { this.rawListeners.add(fn); }
  removeRawListener(fn) { this.rawListeners.delete(fn); }

  // The frame goes to the renderer with its buffer (no copy); what tuning needs comes back in
  // the summary, whose line buffers ride back with the next frame to be filled again.
  pushFrame(frame) {
    this.lastFrameAt = performance.now();
    this.framesSent++;
    const { msg, transfer } = packFrame(frame, this.getMode());
    if (this.spare) {
      msg.spare = this.spare;
      transfer.push(...this.spare);
      this.spare = null;
    }
    this.link.send(msg, transfer);
  }

  onSummary(s) {
    const c = this.core;
    c.frame = { ...s.frame, at: this.lastFrameAt };
    c.hasData = s.hasData;
    c.floor = s.floor;
    c.traceFloor = s.traceFloor;
    c.db.set(s.db);
    c.avg.set(s.avg);
    c.pk.set(s.pk);
    c.shape.set(s.shape);
    this.spare = [s.db.buffer, s.avg.buffer, s.pk.buffer, s.shape.buffer];
    for (const fn of this.rawListeners) fn(c.frame, c.db);
    // The window may have moved under a still pointer (a click-to-tune in centre mode).
    const lp = this.lastPointer;
    if (this.hover && lp && !this.press) this.showHover(this.where(lp), lp.altKey);
  }

  // ---- test and measurement hooks: answered by the renderer ----

  // Pixels of one canvas ('spec', 'scale' or 'wf'): a promise of {width, height, data}.
  pixels(canvas, x, y, w, h) { return this.link.ask({ t: 'pixels', canvas, x, y, w, h }); }
  // Frames received and frames drawn by the renderer: a promise of {framesIn, framesDrawn, draws}.
  renderStats() { return this.link.ask({ t: 'stats' }); }

  // ---- sizes ----

  resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(this.view.clientWidth * dpr));
    const specH = Math.round(this.cv.spec.clientHeight * dpr);
    const wfH = Math.round(this.cv.wf.clientHeight * dpr);
    const s = this.sizes;
    if (s.w === w && s.specH === specH && s.wfH === wfH && s.dpr === dpr) return;
    Object.assign(s, { w, specH, wfH, dpr });
    this.link.send({ t: 'sizes', v: { ...s } });
  }

  // ---- pointer ----

  zoneAt(y) {
    const sh = this.cv.spec.clientHeight;
    if (y < sh) return 'spectrum';
    if (y < sh + SCALE_H) return 'scale';
    return 'waterfall';
  }

  where(e) {
    const r = this.view.getBoundingClientRect();
    // the page may be scaled as a whole; work in the view's own CSS pixels
    const k = this.view.clientWidth / (r.width || 1);
    const x = (e.clientX - r.left) * k;
    const y = (e.clientY - r.top) * k;
    const w = this.view.clientWidth || 1;
    return { x, y, w, zone: this.zoneAt(y), f: this.hzOf(x, w), r: (this.high - this.low) / w };
  }

  bindPointer() {
    const v = this.view;
    const inAlert = (e) => this.alertEl && this.alertEl.contains(e.target);
    v.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || inAlert(e)) return;
      const p = this.where(e);
      this.press = { x: p.x, start: this.markers.rx || p.f, width: this.high - this.low, drag: false, id: e.pointerId };
      try { v.setPointerCapture(e.pointerId); } catch { /* capture is a nicety */ }
    });
    v.addEventListener('pointermove', (e) => {
      if (inAlert(e)) { this.hideHover(); return; }
      this.lastPointer = { clientX: e.clientX, clientY: e.clientY, altKey: e.altKey };
      const p = this.where(e);
      const pr = this.press;
      if (pr) {
        const dx = p.x - pr.x;
        if (!pr.drag && Math.abs(dx) > DRAG_PX) { pr.drag = true; v.classList.add('dragging'); }
        if (pr.drag) {
          const r = pr.width / p.w;
          this.onTune(dragFreq(this.core.frame?.family || 'center', pr.start, dx, r));
        }
      }
      this.showHover(p, e.altKey);
    });
    v.addEventListener('pointerup', (e) => {
      const pr = this.press;
      this.press = null;
      v.classList.remove('dragging');
      if (!pr || e.button !== 0) return;
      if (pr.drag) return;
      const p = this.where(e);
      this.onTune(this.tuneTarget(p.f, p.r, e.altKey, this.getMode()));
    });
    v.addEventListener('pointercancel', () => { this.press = null; v.classList.remove('dragging'); });
    v.addEventListener('pointerleave', () => { if (!this.press) this.hideHover(); });
    v.addEventListener('contextmenu', (e) => {
      if (inAlert(e)) return;
      e.preventDefault();
      const p = this.where(e);
      this.onTuneOther(this.tuneTarget(p.f, p.r, e.altKey, this.getOtherMode()));
    });
    v.addEventListener('wheel', (e) => {
      if (inAlert(e)) return;
      e.preventDefault();
      if (!e.deltaY) return;
      const dir = e.deltaY < 0 ? 1 : -1;
      if (e.ctrlKey) { this.onZoom(-dir); return; }
      const step = (this.onStep() || 100) * (e.shiftKey ? 10 : 1);
      const rx = this.markers.rx;
      if (typeof rx === 'number' && rx > 0) this.onTune(wheelTarget(rx, step, dir));
    }, { passive: false });
  }

  tuneTarget(f, r, alt, mode) {
    return this.rec.tuneTarget(f, r, alt, mode ?? this.getMode());
  }

  ssbEdge(f, dir) { return this.rec.ssbEdge(f, dir); }
  measureGap(f, dir) { return this.rec.measureGap(f, dir); }
  measureScale(setFreq, f) { return measureScaleOf(this, setFreq, f); }

  hideHover() {
    this.hover = null;
    this.lastPointer = null;
    if (this.hoverEl) this.hoverEl.hidden = true;
    this.link.send({ t: 'hover', v: null });
  }

  showHover(p, alt) {
    const el = this.hoverEl;
    if (!el) return;
    if (!this.hoverParts) {
      const b = document.createElement('b');
      const tgt = document.createElement('span');
      tgt.className = 'tgt';
      const small = document.createElement('small');
      el.replaceChildren(b, tgt, small);
      this.hoverParts = { b, tgt, small };
    }
    const { b, tgt, small } = this.hoverParts;
    const span = this.high - this.low;
    b.textContent = kHz(p.f, span <= 20000 ? 2 : 1);
    const hv = { x: p.x };
    tgt.textContent = '';
    small.textContent = '';
    if (p.zone !== 'scale' && this.core.hasData && !alt) {
      const n = snapStep(p.r);
      const saved = this.rec.lastSig;
      const t = this.tuneTarget(p.f, p.r, false, this.getMode());
      const sig = this.rec.lastSig;
      this.rec.lastSig = saved;
      if (Math.abs(t - snap(p.f, n)) > Math.max(30, n)) {
        tgt.textContent = ' → ' + kHz(t, 2);
        hv.target = t;
        hv.sig = sig;
      }
    }
    if (p.zone === 'spectrum' && this.core.hasData) {
      const i = Math.round((p.f - this.low) / this.binHz());
      if (i >= 0 && i < BINS) {
        const n = this.opts.def;
        const s = Math.floor(i / n) * n;
        let m = -Infinity;
        for (let j = s; j < Math.min(BINS, s + n); j++) m = Math.max(m, this.core.shape[j]);
        small.textContent = ' ' + fmt0(m) + ' dB';
      }
    } else if (p.zone === 'scale') {
      const kind = planAt(p.f);
      small.textContent = ' ' + t(kind ? PLAN_NAMES[kind] : 'scope.outOfBand');
    }
    this.hover = hv;
    el.hidden = false;
    const vw = this.view.clientWidth;
    const bw = el.offsetWidth;
    let left = p.x + 16;
    if (left + bw > vw) left = p.x - 16 - bw;
    el.style.left = Math.max(0, left) + 'px';
    el.style.top = Math.max(0, p.y - 10 - el.offsetHeight) + 'px';
    this.link.send({ t: 'hover', v: hv });
  }

  // ---- capture for calibration files ----

  captureData() {
    const c = this.core;
    const r1 = (a) => Array.from(a, (v) => Math.round(v * 10) / 10);
    const f = c.frame || {};
    this.rec.buildEdgeEnv();
    return {
      low: this.low,
      high: this.high,
      binHz: this.binHz(),
      floor: c.floor,
      traceFloor: c.traceFloor,
      frame: { family: f.family, exact: f.exact, low: f.navLow, high: f.navHigh, vfo: f.vfo, spanIdx: f.spanIdx,
        modeCode: f.modeCode },
      opts: { ...this.opts },
      db: r1(c.db),
      avg: r1(c.avg),
      pk: r1(c.pk),
      edgeEnv: r1(this.rec.edgeEnv),
    };
  }
}

// The page's frame record (from frame.js) in the display's own names.
function asFrame(f) {
  if ('low' in f) return f;
  return { family: f.family, exact: f.exact, low: f.lo, high: f.hi, vfo: f.vfo, spanIdx: f.span, modeCode: f.mode,
    levels: f.levels };
}

export function mountScope(container, store, hooks = {}) {
  const $ = (id) => container.querySelector('#' + id);
  const scope = new Scope(container, { spec: $('spec'), specBody: $('specBody'), scale: $('scale'), wf: $('wf'),
    wfBody: $('wfBody') }, $('hover'), $('scopeAlert'));
  if (hooks.tuneRx) scope.onTune = hooks.tuneRx;
  if (hooks.tuneOther) scope.onTuneOther = hooks.tuneOther;
  if (hooks.zoom) scope.onZoom = hooks.zoom;
  if (hooks.step) scope.onStep = hooks.step;
  if (hooks.rxMode) scope.getMode = hooks.rxMode;
  if (hooks.otherMode) scope.getOtherMode = hooks.otherMode;
  return {
    scope,
    frame: (f) => scope.pushFrame(asFrame(f)),
    setOptions: (o) => scope.setOptions(o),
    setMarkers: (m) => scope.setMarkers(m),
    setFrameCap: (cap) => scope.setFrameCap(cap),
    setLanguage: (lang) => scope.setLanguage(lang),
    setWindow: (centre, span) => scope.setFallback(centre, span),
    resize: () => scope.resize(),
    stale: () => scope.stale(),
    hasData: () => scope.hasData,
    measureGap: (f, dir) => scope.measureGap(f, dir),
    measureScale: (setFreq, f) => scope.measureScale(setFreq, f),
    captureData: () => scope.captureData(),
  };
}
