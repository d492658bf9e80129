// The S-meter's drawing and needle, off the page's main thread: the page hands over the canvas
// and then the readings, sizes and look; a still meter sleeps.
import { MeterRenderer, runMeterCommand } from './meterrender.js?v=202611052054';
import { serveRenderer, workerFrame } from './workerlink.js?v=202611052054';

// The meter's text uses the page's panel font in three weights, which a worker has to load for
// itself.
const FACES = [['400', 'regular'], ['500', 'medium'], ['600', 'semibold']];

function loadFonts(renderer) {
  if (typeof FontFace !== 'function' || !self.fonts) return;
  renderer.fontsReady = false;
  const loads = FACES.map(([weight, name]) => {
    const url = new URL(`../fonts/barlow-condensed-${name}.woff`, import.meta.url);
    const face = new FontFace('Panel', `url("${url}")`, { weight });
    self.fonts.add(face);
    return face.load();
  });
  Promise.allSettled(loads).then(() => renderer.fontsChanged());
}

serveRenderer((canvases) => {
  const renderer = new MeterRenderer(canvases.canvas, workerFrame);
  loadFonts(renderer);
  return renderer;
}, runMeterCommand);
