// The S-meter (signal while receiving, power while transmitting) and the three transmit bars.
// The meter is drawn by meter_render.js, in a worker where the browser can: every animation
// frame of a moving needle would otherwise cost the page a full frame of its own. This module
// feeds it the readings, the canvas's size and the look. The numbers live in meter_core.js.
import { state as storeState } from '../core/store.js';
import { Needle, feedNeedle, txBars } from '../core/meter_core.js';
import { MeterRenderer, runMeterCommand, lookOf } from './meter_render.js';
import { openLink } from '../scope/worker_link.js';

// The readings picked from the state mirror: what feedNeedle reads, and nothing else.
function readings(s) {
  const r = { tx: s.tx };
  if ('sDb' in s) r.sDb = s.sDb;
  if ('poW' in s) r.poW = s.poW;
  return r;
}

function pageLink(canvas) {
  const r = new MeterRenderer(canvas, (fn) => requestAnimationFrame(fn));
  document.fonts?.addEventListener?.('loadingdone', () => r.fontsChanged());
  return {
    send: (m) => { runMeterCommand(r, m); },
    ask: (m) => Promise.resolve(runMeterCommand(r, m)),
  };
}

function openMeterRenderer(canvas, onCanvas) {
  return openLink({ canvas }, {
    workerUrl: new URL('../scope/draw_worker.js', import.meta.url),
    kind: 'meter',
    pageLink: (c) => pageLink(c.canvas),
    onCanvases: (fresh) => onCanvas(fresh.canvas),
  });
}

export class Meter {
  constructor(canvas) {
    this.canvas = canvas;
    // The page's copy of the needle's mode, target and idle flag, as fed; the eased value and
    // the peak live with the renderer.
    this.n = new Needle();
    this.size = { w: 0, h: 0, ratio: 0, dpr: 0 };
    this.lookKey = '';
    // Should the worker fail, the meter goes on with the fresh canvas the page draws on.
    this.link = openMeterRenderer(canvas, (fresh) => { this.canvas = fresh; this.observe(fresh); });
    this.resize();
    this.sendLook();
    this.ro = new ResizeObserver(() => this.resize());
    this.observe(canvas);
    new MutationObserver(() => this.sendLook())
      .observe(document.body, { attributes: true, attributeFilter: ['class', 'data-skin', 'data-smcolor'] });
    const visible = () => this.link.send({ t: 'visible', v: !document.hidden });
    document.addEventListener('visibilitychange', visible);
    visible();
  }

  get mode() { return this.n.mode; }
  get target() { return this.n.target; }
  get idle() { return this.n.idle; }

  observe(canvas) {
    // The device-pixel box also reports a change of the pixel ratio alone.
    try { this.ro?.observe(canvas, { box: 'device-pixel-content-box' }); } catch { this.ro?.observe(canvas); }
  }

  get offThread() { return this.link.offThread; }

  setRx(db) { this.n.setRx(db); this.link.send({ t: 'rx', v: db }); }
  setTx(w) { this.n.setTx(w); this.link.send({ t: 'tx', v: w }); }
  setIdle() { this.n.setIdle(); this.link.send({ t: 'idle' }); }
  // The state mirror's readings (sDb, poW, tx), as the page feeds them.
  feed(s) {
    const r = readings(s);
    feedNeedle(this.n, r);
    this.link.send({ t: 'feed', s: r });
  }
  // At most cap images a second (0: every animation frame).
  setFrameCap(cap) { this.link.send({ t: 'cap', v: cap }); }
  // The read-out's words and figures in the page's language.
  setLanguage(lang) { this.link.send({ t: 'lang', v: lang }); }
  redraw() {
    this.sendLook();
    this.link.send({ t: 'redraw' });
  }

  sendLook() {
    const b = document.body;
    const look = lookOf(b.dataset.skin || '', [...b.classList], b.dataset.smcolor || '');
    const key = JSON.stringify(look);
    if (key === this.lookKey) return;
    this.lookKey = key;
    this.link.send({ t: 'look', v: look });
  }

  // The canvas's pixel size = its displayed size × max(2, device pixel ratio), at least 10 × 10;
  // beside it the device pixel ratio, since the needle is drawn again when it moved by one of those.
  resize() {
    const dpr = window.devicePixelRatio || 1;
    const ratio = Math.max(2, dpr);
    const w = Math.max(10, Math.round(this.canvas.clientWidth * ratio));
    const h = Math.max(10, Math.round(this.canvas.clientHeight * ratio));
    const s = this.size;
    if (w === s.w && h === s.h && ratio === s.ratio && dpr === s.dpr) return;
    this.size = { w, h, ratio, dpr };
    this.link.send({ t: 'size', v: { ...this.size } });
  }

  // ---- test hooks, answered by the renderer ----

  // Pixels of the meter's canvas: a promise of {width, height, data}.
  pixels(x, y, w, h) { return this.link.ask({ t: 'pixels', x, y, w, h }); }
  // Puts the needle somewhere exactly (fields of Needle: mode, target, shown, peak, peakAt, idle).
  pose(fields) { return this.link.send({ t: 'pose', v: fields }); }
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
    // Written only when changed: the state repeats itself many times a second.
    if (val && val.textContent !== b.text) val.textContent = b.text;
    const width = (b.frac * 100).toFixed(1) + '%';
    if (bar && bar.style.width !== width) bar.style.width = width;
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
    store.on(['sDb', 'poW', 'tx'], (st) => meter?.feed(st));
    store.on(['swr', 'mAlc', 'compDb', 'idA', 'tx'], (st) => updateTxMeters(txEl, st));
  }
  updateTxMeters(txEl, s);
  return {
    meter,
    redraw: () => meter?.redraw(),
    setFrameCap: (cap) => meter?.setFrameCap(cap),
    setLanguage: (lang) => meter?.setLanguage(lang),
    rest: () => meter?.setIdle(),
  };
}
