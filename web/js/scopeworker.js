// The scope view's drawing, off the page's main thread: the page hands over its three canvases
// and then every frame and setting; the renderer answers each frame with its summary.
import { ScopeRenderer, runLoop, runCommand } from './scoperender.js?v=202611052054';
import { serveRenderer, workerFrame } from './workerlink.js?v=202611052054';

const postSummary = (s) => self.postMessage({ t: 'summary', s }, [s.db.buffer, s.avg.buffer, s.pk.buffer, s.shape.buffer]);

// The canvases' text uses the page's panel font, which a worker has to load for itself.
function loadFont(renderer) {
  if (typeof FontFace !== 'function' || !self.fonts) return;
  const url = new URL('../fonts/barlow-condensed-regular.woff', import.meta.url);
  const face = new FontFace('Panel', `url("${url}")`, { weight: '400' });
  self.fonts.add(face);
  face.load().then(() => renderer.fontsChanged(), () => { /* the fallback font will do */ });
}

serveRenderer((canvases) => {
  const renderer = new ScopeRenderer(canvases, postSummary);
  loadFont(renderer);
  runLoop(renderer, workerFrame);
  return renderer;
}, runCommand);
