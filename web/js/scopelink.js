// Where the scope view is drawn: in a worker on off-screen canvases where the browser can, else
// in the page with the same renderer. The page talks to either through the same commands.
import { ScopeRenderer, runLoop, runCommand } from './scoperender.js?v=202611052054';

const NAMES = ['spec', 'scale', 'wf'];

export function canDrawOffThread() {
  return typeof Worker === 'function' && typeof OffscreenCanvas === 'function'
    && typeof HTMLCanvasElement === 'function'
    && typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';
}

function pageLink(canvases, onSummary) {
  const r = new ScopeRenderer(canvases, onSummary);
  runLoop(r, (fn) => requestAnimationFrame(fn));
  document.fonts?.ready.then(() => r.fontsChanged(), () => {});
  return {
    offThread: false,
    send: (m) => { runCommand(r, m); },
    ask: (m) => Promise.resolve(runCommand(r, m)),
  };
}

// The settings sent so far, so that a renderer started late gets the page's picture at once.
function settingsKeeper() {
  const kept = { options: { t: 'options', v: {} } };
  return {
    note(m) {
      if (m.t === 'options') Object.assign(kept.options.v, m.v);
      else if (['fallback', 'markers', 'hover', 'page', 'sizes'].includes(m.t)) kept[m.t] = m;
    },
    replay(send) { for (const m of Object.values(kept)) send(m); },
  };
}

function workerLink(worker, canvases, onSummary, onCanvases) {
  const off = {};
  for (const k of NAMES) off[k] = canvases[k].transferControlToOffscreen();
  const replies = new Map();
  const kept = settingsKeeper();
  let nextId = 1;
  let ready = false;
  let inPage = null;
  const link = {
    offThread: true,
    send(m, transfer) {
      kept.note(m);
      if (inPage) inPage.send(m);
      else worker.postMessage(m, transfer || []);
    },
    ask(m) {
      if (inPage) return inPage.ask(m);
      const id = nextId++;
      return new Promise((resolve) => {
        replies.set(id, resolve);
        worker.postMessage({ ...m, id });
      });
    },
  };
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.t === 'summary') onSummary(m.s);
    else if (m.t === 'ready') ready = true;
    else if (m.t === 'reply') { replies.get(m.id)?.(m.v); replies.delete(m.id); }
  };
  // A worker that cannot start leaves the canvases handed over: the page draws on new ones.
  worker.onerror = (e) => {
    if (ready || inPage) return;
    e.preventDefault?.();
    worker.terminate();
    const fresh = {};
    for (const k of NAMES) {
      fresh[k] = canvases[k].cloneNode(false);
      canvases[k].replaceWith(fresh[k]);
    }
    onCanvases(fresh);
    inPage = pageLink(fresh, onSummary);
    link.offThread = false;
    kept.replay((m) => inPage.send(m));
    for (const [id, resolve] of replies) { resolve(undefined); replies.delete(id); }
  };
  worker.postMessage({ t: 'init', canvases: off }, Object.values(off));
  return link;
}

// canvases {spec, scale, wf}; onSummary(summary) after every frame; onCanvases(fresh) when the
// canvases had to be replaced.
export function openRenderer(canvases, onSummary, onCanvases = () => {}) {
  let worker = null;
  if (canDrawOffThread()) {
    try {
      worker = new Worker(new URL('./scopeworker.js?v=202611052054', import.meta.url), { type: 'module' });
    } catch { /* a page that may not start workers draws by itself */ }
  }
  return worker ? workerLink(worker, canvases, onSummary, onCanvases) : pageLink(canvases, onSummary);
}
