// A renderer reached through the page's drawing worker, on off-screen canvases where the browser
// can, else run in the page; the page talks to either through the same send/ask. The renderers
// of one page share one worker, each on a message port of its own: on a small machine two
// drawing threads waking at every animation frame kept the page's main thread waiting for a core.

export function canDrawOffThread() {
  return typeof Worker === 'function' && typeof OffscreenCanvas === 'function'
    && typeof HTMLCanvasElement === 'function'
    && typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';
}

// Keeps the last message of each kind, replayed to a renderer started late.
export function lastOfEach() {
  const kept = new Map();
  return {
    note(m) { kept.set(m.t, m); },
    replay(send) { for (const m of kept.values()) send(m); },
  };
}

// One worker per script for the page, with the count of its renderers that started.
const workers = new Map();
function drawingWorker(url) {
  const key = String(url);
  if (!workers.has(key)) workers.set(key, { worker: new Worker(url, { type: 'module' }), started: 0 });
  return workers.get(key);
}

function workerLink(shared, canvases, o) {
  const { worker } = shared;
  const off = {};
  for (const k of Object.keys(canvases)) off[k] = canvases[k].transferControlToOffscreen();
  const { port1: port, port2 } = new MessageChannel();
  const replies = new Map();
  let nextId = 1;
  let ready = false;
  let inPage = null;
  const link = {
    offThread: true,
    send(m, transfer) {
      o.keeper.note(m);
      if (inPage) inPage.send(m);
      else port.postMessage(m, transfer || []);
    },
    ask(m) {
      if (inPage) return inPage.ask(m);
      const id = nextId++;
      return new Promise((resolve) => {
        replies.set(id, resolve);
        port.postMessage({ ...m, id });
      });
    },
  };
  // A renderer that cannot start in the worker (the worker does not load, or making the renderer
  // failed) leaves the canvases handed over: the page draws on new ones, with what was sent so
  // far. The worker goes only if none of its renderers started.
  const fallBack = () => {
    if (ready || inPage) return;
    port.close();
    if (!shared.started) worker.terminate();
    const fresh = {};
    for (const k of Object.keys(canvases)) {
      fresh[k] = canvases[k].cloneNode(false);
      canvases[k].replaceWith(fresh[k]);
    }
    o.onCanvases?.(fresh);
    inPage = o.pageLink(fresh);
    link.offThread = false;
    o.keeper.replay((m) => inPage.send(m));
    for (const [id, resolve] of replies) { resolve(undefined); replies.delete(id); }
  };
  port.onmessage = (e) => {
    const m = e.data;
    if (m.t === 'ready') { ready = true; shared.started++; }
    else if (m.t === 'failed') fallBack();
    else if (m.t === 'reply') { replies.get(m.id)?.(m.v); replies.delete(m.id); }
    else o.onMessage?.(m);
  };
  worker.addEventListener('error', (e) => {
    if (ready || inPage) return;
    e.preventDefault?.();
    fallBack();
  });
  worker.postMessage({ t: 'init', kind: o.kind, canvases: off, port: port2 }, [...Object.values(off), port2]);
  return link;
}

// canvases: named canvas elements. o.workerUrl: the worker module (it calls serveRenderers);
// o.kind: the renderer it makes there; o.pageLink(canvases) gives the in-page {send, ask};
// o.keeper (default lastOfEach()) says what a late renderer gets again; o.onMessage gets the
// worker's own messages; o.onCanvases(fresh) when the canvases had to be replaced.
export function openLink(canvases, o) {
  const opts = { keeper: lastOfEach(), ...o };
  if (canDrawOffThread()) {
    try {
      return workerLink(drawingWorker(opts.workerUrl), canvases, opts);
    } catch { /* a page that may not start workers draws by itself */ }
  }
  return { offThread: false, ...opts.pageLink(canvases) };
}

// Animation frames where the worker has them, else a steady 60 per second.
export const workerFrame = typeof self !== 'undefined' && typeof self.requestAnimationFrame === 'function'
  ? (fn) => self.requestAnimationFrame(fn)
  : (fn) => setTimeout(() => fn(performance.now()), 16);

// The worker's side. kinds: by renderer kind, create(canvases, post) builds the renderer on the
// canvases handed over (post(message, transfer) speaks to its page side), then run(renderer,
// message) carries out each command; a command with an id is answered.
export function serveRenderers(kinds) {
  self.onmessage = (e) => {
    const m = e.data;
    if (m?.t !== 'init' || !(m.port instanceof MessagePort) || !Object.hasOwn(kinds, m.kind)) return;
    const { create, run } = kinds[m.kind];
    const port = m.port;
    let renderer;
    try {
      renderer = create(m.canvases, (msg, transfer) => port.postMessage(msg, transfer || []));
    } catch {
      port.postMessage({ t: 'failed' }); // the page draws it itself; the other renderers go on
      port.close();
      return;
    }
    port.onmessage = (ev) => {
      const c = ev.data;
      let v;
      try { v = run(renderer, c); } catch { v = undefined; /* a bad command must not stop the drawing */ }
      if (c?.id !== undefined) port.postMessage({ t: 'reply', id: c.id, v });
    };
    port.postMessage({ t: 'ready' });
  };
}
