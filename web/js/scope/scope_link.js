// Where the scope view is drawn: in a worker on off-screen canvases where the browser can, else
// in the page with the same renderer. The page talks to either through the same commands.
import { ScopeRenderer, runLoop, runCommand } from './scope_render.js';
import { openLink } from './worker_link.js';

function pageLink(canvases, onSummary) {
  const r = new ScopeRenderer(canvases, onSummary);
  runLoop(r, (fn) => requestAnimationFrame(fn));
  document.fonts?.ready.then(() => r.fontsChanged(), () => {});
  return {
    send: (m) => { runCommand(r, m); },
    ask: (m) => Promise.resolve(runCommand(r, m)),
  };
}

// The settings sent so far (never the frames), so that a renderer started late gets the page's
// picture at once.
function settingsKeeper() {
  const kept = { options: { t: 'options', v: {} } };
  return {
    note(m) {
      if (m.t === 'options') Object.assign(kept.options.v, m.v);
      else if (['fallback', 'markers', 'hover', 'page', 'sizes', 'visible', 'cap', 'lang'].includes(m.t)) kept[m.t] = m;
    },
    replay(send) { for (const m of Object.values(kept)) send(m); },
  };
}

// canvases {spec, specBody, scale, wf, wfBody}; onSummary(summary) after every frame;
// onCanvases(fresh) when the canvases had to be replaced.
export function openRenderer(canvases, onSummary, onCanvases = () => {}) {
  return openLink(canvases, {
    workerUrl: new URL('./draw_worker.js', import.meta.url),
    kind: 'scope',
    pageLink: (c) => pageLink(c, onSummary),
    keeper: settingsKeeper(),
    onMessage: (m) => { if (m.t === 'summary') onSummary(m.s); },
    onCanvases,
  });
}
