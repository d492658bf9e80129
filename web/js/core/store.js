// The page's single place of truth: mirror of the radio's state, what the server told the
// page, listeners per state key, and the only path to the server.

export const state = {};

export const page = {
  tables: null,
  conn: {},
  scope: {},
  cfg: {},
  ui: {},
  memories: [],
  version: '',
};

// Callbacks by key, of the radio's state or of the page's settings.
function keyed() {
  const map = new Map(); // key -> Set of callbacks
  return {
    add(keys, cb) {
      for (const k of Array.isArray(keys) ? keys : [keys]) {
        let set = map.get(k);
        if (!set) map.set(k, (set = new Set()));
        set.add(cb);
      }
    },
    // Each callback watching any of the keys, once, in the order first collected.
    of(keys) {
      const calls = new Set();
      for (const k of keys) for (const cb of map.get(k) || []) calls.add(cb);
      return calls;
    },
  };
}

const listeners = keyed();
const uiListeners = keyed();
const topics = new Map(); // page event name -> Set of callbacks
const lastSend = new Map(); // key -> ms of the last 'set' sent
const pending = new Map(); // key -> timer of the trailing 'set'
let saveTimer = null;
let socket = null;

const THROTTLE_MS = 60;
const SAVE_MS = 800;
const OPEN = 1; // WebSocket.OPEN

let now = () => performance.now();

// Tests swap the monotonic clock for a fake one.
export function setClock(fn) {
  now = fn;
}

export function on(keys, cb) {
  listeners.add(keys, cb);
}

// Writes every change first, then calls each interested callback once, so a callback
// watching several keys sees them all updated together.
export function update(changes) {
  if (!changes || typeof changes !== 'object') return;
  Object.assign(state, changes);
  for (const cb of listeners.of(Object.keys(changes))) cb(state);
}

// What one part of the page tells the others (open a dialog, a server reply arrived): named
// events beside the state's keys, so the page has one way to signal, testable without a DOM.
export function listen(name, cb) {
  let set = topics.get(name);
  if (!set) topics.set(name, (set = new Set()));
  set.add(cb);
}

export function emit(name, detail) {
  for (const cb of topics.get(name) || []) cb(detail);
}

// A hello from a server of another version than the one that served this page.
export const versionChanged = (current, incoming) => !!current && !!incoming && current !== incoming;

export function setSocket(s) {
  socket = s;
}

export function send(msg) {
  if (socket && socket.readyState === OPEN) socket.send(JSON.stringify(msg));
}

// Optimistic local change, then at most one message per key per 60 ms; the last value
// always goes out.
export function set(key, value) {
  update({ [key]: value });
  const t = now();
  const last = lastSend.get(key);
  const remaining = last === undefined ? 0 : THROTTLE_MS - (t - last);
  clearTimeout(pending.get(key));
  pending.delete(key);
  if (remaining <= 0) {
    lastSend.set(key, t);
    send({ t: 'set', k: key, v: value });
    return;
  }
  pending.set(key, setTimeout(() => {
    pending.delete(key);
    lastSend.set(key, now());
    send({ t: 'set', k: key, v: value });
  }, remaining));
}

export function act(name, args = {}) {
  send({ t: 'act', a: name, ...args });
}

// The whole settings record to the program, once the operator has paused for a moment.
export function saveUI() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = null;
    send({ t: 'ui', data: page.ui });
  }, SAVE_MS);
}

// The operator's page settings (page.ui) change one way, as the radio's state does: stored,
// saved, and each part drawn from the keys changed called once with the record. Takes a key
// and its value, or an object of changes; undefined removes a key.
export function setUI(key, value) {
  const changes = typeof key === 'object' && key !== null ? key : { [key]: value };
  for (const [k, v] of Object.entries(changes)) {
    if (v === undefined) delete page.ui[k];
    else page.ui[k] = v;
  }
  saveUI();
  for (const cb of uiListeners.of(Object.keys(changes))) cb(page.ui);
}

// cb(page.ui) after every setUI that changes one of the keys.
export function onUI(keys, cb) {
  uiListeners.add(keys, cb);
}

export const rxKey = () => (state.vfo === 1 ? 'freqB' : 'freqA');
export const otherKey = () => (state.vfo === 1 ? 'freqA' : 'freqB');
export const rxModeKey = () => (state.vfo === 1 ? 'modeB' : 'modeA');
export const rxFreq = () => state[rxKey()] || 0;
export const rxMode = () => state[rxModeKey()] || '';
export const otherFreq = () => state[otherKey()] || 0;
export const otherMode = () => state[state.vfo === 1 ? 'modeA' : 'modeB'] || '';
