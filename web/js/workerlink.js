// A renderer reached through a module worker drawing on off-screen canvases where the browser
// can, else run in the page; the page talks to either through the same send/ask.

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

function workerLink(worker, canvases, o) {
  const off = {};
  for (const k of Object.keys(canvases)) off[k] = canvases[k].transferControlToOffscreen();
  const replies = new Map();
  let nextId = 1;
  let ready = false;
  let inPage = null;
  const link = {
    offThread: true,
    send(m, transfer) {
      o.keeper.note(m);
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
    if (m.t === 'ready') ready = true;
    else if (m.t === 'reply') { replies.get(m.id)?.(m.v); replies.delete(m.id); }
    else o.onMessage?.(m);
  };
  // A worker that cannot start leaves the canvases handed over: the page draws on new ones,
  // with what was sent so far.
  worker.onerror = (e) => {
    if (ready || inPage) return;
    e.preventDefault?.();
    worker.terminate();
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
  worker.postMessage({ t: 'init', canvases: off }, Object.values(off));
  return link;
}

// canvases: named canvas elements. o.workerUrl: the worker module (it calls serveRenderer);
// o.pageLink(canvases) gives the in-page {send, ask}; o.keeper (default lastOfEach()) says what
// a late renderer gets again; o.onMessage gets the worker's own messages; o.onCanvases(fresh)
// when the canvases had to be replaced.
export function openLink(canvases, o) {
  const opts = { keeper: lastOfEach(), ...o };
  if (canDrawOffThread()) {
    try {
      return workerLink(new Worker(opts.workerUrl, { type: 'module' }), canvases, opts);
    } catch { /* a page that may not start workers draws by itself */ }
  }
  return { offThread: false, ...opts.pageLink(canvases) };
}

// Animation frames where the worker has them, else a steady 60 per second.
export const workerFrame = typeof self !== 'undefined' && typeof self.requestAnimationFrame === 'function'
  ? (fn) => self.requestAnimationFrame(fn)
  : (fn) => setTimeout(() => fn(performance.now()), 16);

// The worker's side: create(canvases) builds the renderer on the canvases handed over, then
// run(renderer, message) carries out each command; a command with an id is answered.
export function serveRenderer(create, run) {
  let renderer = null;
  self.onmessage = (e) => {
    const m = e.data;
    if (m?.t === 'init') {
      if (renderer) return;
      renderer = create(m.canvases);
      self.postMessage({ t: 'ready' });
      return;
    }
    if (!renderer) return;
    let v;
    try { v = run(renderer, m); } catch { v = undefined; /* a bad command must not stop the drawing */ }
    if (m.id !== undefined) self.postMessage({ t: 'reply', id: m.id, v });
  };
}
