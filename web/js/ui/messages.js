// What the program sends, by message type, and the spectrum frames between them.
import { page, update, send } from '../core/store.js';
import * as store from '../core/store.js';
import { parseFrame } from '../core/frame.js';
import { takeHello, helloState } from '../core/hello.js';
import { appendLog, logLines } from '../core/page_log.js';
import { buildRack, buildBandMode } from './controls.js';
import { parts } from './parts.js';
import { followFrame } from './span_view.js';
import { blankFreqs, applyScale, drawMarkers } from './vfo_view.js';
import { applyUI } from './page_looks.js';
import { dialogs } from '../dialogs/dialog_loader.js';

let helloSeen = false;

function onHello(m) {
  if (!takeHello(m)) {
    location.reload();
    return;
  }
  if (!helloSeen) {
    helloSeen = true;
    buildRack();
    buildBandMode();
  }
  const snap = helloState(m);
  update(snap);
  if (!('sDb' in snap)) parts.meter.rest?.();
  if (!('freqA' in snap)) blankFreqs();
  applyUI();
  applyScale();
  parts.notices.onHello();
  dialogs.dialogHello(logLines);
  drawMarkers();
  setTimeout(() => send({ t: 'scope', a: 'start' }), 600);
}

const handlers = {
  hello: onHello,
  upd: (m) => update(m.d),
  conn: (m) => {
    page.conn = m.d || {};
    if (!page.conn.alive) parts.meter.rest?.();
    applyScale();
    parts.notices.onConn();
    store.emit('conn');
  },
  scopestat: (m) => { page.scope = m.d || {}; parts.notices.onScopestat(); },
  traffic: (m) => dialogs.dialogTraffic(m.dir, m.m),
  rigctl: (m) => { page.rigctl = m.d || {}; store.emit('rigctl'); },
  flrig: (m) => { page.flrig = m.d || {}; store.emit('flrig'); },
  vcat: (m) => { page.vcat = m.d || {}; store.emit('vcat'); },
  log: (m) => { appendLog(m.l); dialogs.dialogLog(m.l); },
  ports: (m) => store.emit('ports', m.list),
  detect: (m) => store.emit('detect', m.result),
  detecting: (m) => store.emit('detect', { progress: m.d || {} }),
};

export function onMessage(m) {
  if (Object.hasOwn(handlers, m.t)) handlers[m.t](m);
}

export function onFrame(buf) {
  const f = parseFrame(buf);
  if (!f) return;
  parts.spectrum.frame?.(f);
  parts.notices.onFrame();
  followFrame(f);
}
