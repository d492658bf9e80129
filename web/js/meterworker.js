// The S-meter's drawing and needle, off the page's main thread: the page hands over the canvas
// and then the readings, sizes and look; a still meter sleeps.
import { MeterRenderer, runMeterCommand } from './meterrender.js?v=202611052054';

let renderer = null;

// The meter's text uses the page's panel font in three weights, which a worker has to load for
// itself.
const FACES = [['400', 'regular'], ['500', 'medium'], ['600', 'semibold']];

function loadFonts() {
  if (typeof FontFace !== 'function' || !self.fonts) return;
  renderer.fontsReady = false;
  const loads = FACES.map(([weight, name]) => {
    const url = new URL(`../fonts/barlow-condensed-${name}.woff`, import.meta.url);
    const face = new FontFace('Panel', `url("${url}")`, { weight });
    self.fonts.add(face);
    return face.load();
  });
  Promise.allSettled(loads).then(() => renderer?.fontsChanged());
}

// Animation frames where the worker has them, else a steady 60 per second.
const raf = typeof self.requestAnimationFrame === 'function'
  ? (fn) => self.requestAnimationFrame(fn)
  : (fn) => setTimeout(() => fn(performance.now()), 16);

self.onmessage = (e) => {
  const m = e.data;
  if (m?.t === 'init') {
    if (renderer) return;
    renderer = new MeterRenderer(m.canvas, raf);
    loadFonts();
    self.postMessage({ t: 'ready' });
    return;
  }
  if (!renderer) return;
  let v;
  try { v = runMeterCommand(renderer, m); } catch { v = undefined; /* a bad command must not stop the meter */ }
  if (m.id !== undefined) self.postMessage({ t: 'reply', id: m.id, v });
};
