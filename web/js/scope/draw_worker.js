// The page's drawing thread: the scope view and the S-meter are drawn here, on the canvases the
// page hands over, each renderer answering on its own message port.
import { ScopeRenderer, runLoop, runCommand } from './scope_render.js';
import { MeterRenderer, runMeterCommand } from '../meter/meter_render.js';
import { serveRenderers, workerFrame } from './worker_link.js';

// The canvases' text uses the page's panel font in three weights, which a worker has to load for
// itself; settled (loaded or not, the fallback will do), each renderer paints its text again.
const FACES = [['400', 'regular'], ['500', 'medium'], ['600', 'semibold']];
let fonts = null;
function fontsSettled() {
  if (!fonts) {
    fonts = typeof FontFace === 'function' && self.fonts
      ? Promise.allSettled(FACES.map(([weight, name]) => {
        const face = new FontFace('Panel', `url("${new URL(`../fonts/barlow-condensed-${name}.woff`, import.meta.url)}")`, { weight });
        self.fonts.add(face);
        return face.load();
      }))
      : Promise.resolve();
  }
  return fonts;
}

serveRenderers({
  scope: {
    create(canvases, post) {
      const r = new ScopeRenderer(canvases,
        (s) => post({ t: 'summary', s }, [s.db.buffer, s.avg.buffer, s.pk.buffer, s.shape.buffer]));
      fontsSettled().then(() => r.fontsChanged());
      runLoop(r, workerFrame);
      return r;
    },
    run: runCommand,
  },
  meter: {
    create(canvases) {
      const r = new MeterRenderer(canvases.canvas, workerFrame);
      r.fontsReady = false;
      fontsSettled().then(() => r.fontsChanged());
      return r;
    },
    run: runMeterCommand,
  },
});
