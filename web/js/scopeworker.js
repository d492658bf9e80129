// The scope view's drawing, off the page's main thread: the page hands over its three canvases
// and then every frame and setting; the renderer answers each frame with its summary.
import { ScopeRenderer, runLoop, runCommand } from './scoperender.js?v=202611052054';

let renderer = null;

const postSummary = (s) => self.postMessage({ t: 'summary', s }, [s.db.buffer, s.avg.buffer, s.pk.buffer, s.shape.buffer]);

// The canvases' text uses the page's panel font, which a worker has to load for itself.
function loadFont() {
  if (typeof FontFace !== 'function' || !self.fonts) return;
  const url = new URL('../fonts/barlow-condensed-regular.woff', import.meta.url);
  const face = new FontFace('Panel', `url("${url}")`, { weight: '400' });
  self.fonts.add(face);
  face.load().then(() => renderer?.fontsChanged(), () => { /* the fallback font will do */ });
}

// Animation frames where the worker has them, else a steady 60 per second.
const raf = typeof self.requestAnimationFrame === 'function'
  ? (fn) => self.requestAnimationFrame(fn)
  : (fn) => setTimeout(() => fn(performance.now()), 16);

self.onmessage = (e) => {
  const m = e.data;
  if (m?.t === 'init') {
    if (renderer) return;
    renderer = new ScopeRenderer(m.canvases, postSummary);
    loadFont();
    runLoop(renderer, raf);
    self.postMessage({ t: 'ready' });
    return;
  }
  if (!renderer) return;
  let v;
  try { v = runCommand(renderer, m); } catch { v = undefined; /* a bad command must not stop the drawing */ }
  if (m.id !== undefined) self.postMessage({ t: 'reply', id: m.id, v });
};
