// What passes between the page and the scope's renderer: the options both sides merge alike,
// frames packed for the hand-over, the commands by name, and the animation loop that runs it.
import { BINS, OPTION_DEFAULTS } from '../core/scope_options.js';

// Merges option values into opts, keeping the clamped ones in range; gives the keys that changed.
export function mergeOptions(opts, partial) {
  const changed = new Set();
  if (!partial) return changed;
  for (const [k, v] of Object.entries(partial)) {
    if (v === undefined || !(k in OPTION_DEFAULTS)) continue;
    if (opts[k] !== v) changed.add(k);
    opts[k] = v;
  }
  opts.speed = Math.min(6, Math.max(1, Math.round(opts.speed) || 1));
  opts.def = Math.min(4, Math.max(1, Math.round(opts.def) || 1));
  return changed;
}

// The header fields of a frame record, without its levels: what travels beside them.
export function frameHeader(f) {
  const { levels, ...head } = f;
  return head;
}

// The command that carries one frame record to the renderer, and what it can hand over
// without a copy: the buffer under the levels (878-byte socket messages carry them at 28).
export function packFrame(frame, mode) {
  const lv = frame.levels;
  let buf;
  let offset = 0;
  if (lv instanceof Uint8Array && lv.buffer instanceof ArrayBuffer && lv.length >= BINS) {
    buf = lv.buffer;
    offset = lv.byteOffset;
  } else {
    const copy = new Uint8Array(BINS);
    if (lv) copy.set(Array.from(lv).slice(0, BINS));
    buf = copy.buffer;
  }
  return { msg: { t: 'frame', frame: frameHeader(frame), buf, offset, mode }, transfer: [buf] };
}

// Runs the renderer's animation loop on the given animation-frame function.
// The loop sleeps when a frame leaves nothing more to show; r.wake() (any command, a timer)
// starts it again.
export function runLoop(r, raf) {
  let asked = false;
  const tick = (t) => {
    asked = false;
    let more = true;
    try { more = r.animate(t); } catch { /* one bad frame must not stop the loop */ }
    if (more) r.wake();
  };
  r.wake = () => {
    if (asked) return;
    asked = true;
    raf(tick);
  };
  r.wake();
}

// The commands the page sends, by name; the same in a worker and in the page. A command that
// answers (pixels, stats) gives its answer back.
const COMMANDS = {
  frame: (r, m) => {
    if (m.spare) r.takeSpare(m.spare);
    r.pushFrame({ ...m.frame, levels: new Uint8Array(m.buf, m.offset, BINS) }, m.mode);
  },
  options: (r, m) => r.setOptions(m.v),
  fallback: (r, m) => r.setFallback(m.centre, m.span),
  markers: (r, m) => r.setMarkers(m.v),
  hover: (r, m) => r.setHover(m.v),
  page: (r, m) => r.setPage(m.v),
  sizes: (r, m) => r.setSizes(m.v),
  clear: (r) => r.clearHistory(),
  redraw: (r) => { r.dirty = true; },
  visible: (r, m) => r.setVisible(m.v),
  cap: (r, m) => r.setFrameCap(m.v),
  fonts: (r) => r.fontsChanged(),
  lang: (r, m) => r.languageChanged(m.v),
  pixels: (r, m) => r.readPixels(m.canvas, m.x, m.y, m.w, m.h),
  stats: (r) => r.stats(),
};

// Only the questions leave the picture as it is.
const QUESTIONS = new Set(['pixels', 'stats']);

export function runCommand(r, m) {
  const fn = Object.hasOwn(COMMANDS, m?.t) ? COMMANDS[m.t] : null;
  if (!fn) return undefined;
  const answer = fn(r, m);
  if (!QUESTIONS.has(m.t)) r.wake();
  return answer;
}
