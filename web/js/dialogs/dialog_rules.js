// What the dialogs decide, without a DOM: memories, status lines, port choice, field parsing.
import { kHz } from '../core/fmt.js';
import { t, tx } from '../core/texts.js';
import { connError, detectMessage, serverError, vcatError } from '../core/program_texts.js';

// ---- memories -------------------------------------------------------------------------------

export const MEM_NAME_MAX = 24;

export const memoryName = (typed, freq) =>
  String(typed ?? '').trim().slice(0, MEM_NAME_MAX) || kHz(freq, 1);

// The list with a new record for the receive VFO, sorted by frequency; null when there is
// nothing to store. The sort is stable, so records at one frequency keep their order.
export function storeMemory(list, typed, freq, mode) {
  if (!freq) return null;
  const rec = { name: memoryName(typed, freq), freq, mode: mode || '' };
  return [...list, rec].sort((a, b) => (Number(a.freq) || 0) - (Number(b.freq) || 0));
}

export const deleteMemory = (list, i) => list.filter((_, j) => j !== i);

export const memoryLine = (rec) => ({
  name: String(rec?.name ?? ''),
  freq: kHz(rec?.freq, 2),
  mode: String(rec?.mode ?? ''),
});

// What a click on a memory sets, in order.
export function recallSets(rec, freqKey, modeKey) {
  const f = Number(rec?.freq);
  if (!Number.isInteger(f) || f <= 0) return []; // a stored record the page cannot tune to
  const out = [[freqKey, f]];
  if (rec.mode && typeof rec.mode === 'string') out.push([modeKey, rec.mode]);
  return out;
}

export const MEM_EMPTY = 'tools.memEmpty';

// ---- log and CAT console ------------------------------------------------------------------------

export const LOG_MAX = 400;
export const CONSOLE_MAX = 300;

// Appends in place and drops the oldest beyond max; returns how many were dropped.
export function pushCapped(lines, items, max) {
  lines.push(...items);
  const over = Math.max(0, lines.length - max);
  if (over) lines.splice(0, over);
  return over;
}

export const trafficText = (dir, text) => (dir === 'tx' ? '→ ' : '← ') + text;

// A view follows the newest line only when it already showed the bottom.
export const atBottom = (scrollTop, clientHeight, scrollHeight, slack = 4) =>
  scrollHeight - (scrollTop + clientHeight) <= slack;

export const COPIED = 'tools.copied';

// ---- connection dialog ------------------------------------------------------------------------

export const BAUDS = [4800, 9600, 19200, 38400, 115200];
export const DEFAULT_BAUD = 38400;

// The connection dialog's own status lines, as text ids.
export const MSG = {
  searching: 'conn.searching',
  detecting: 'conn.detecting',
  disconnected: 'conn.disconnected',
  noPort: 'conn.noPort',
  noPorts: 'conn.noPorts',
  notFound: 'conn.notFound',
  cancelled: 'conn.cancelled',
};

export const connectingText = (port, baud) => t('conn.connecting', { port, baud });

// The server sends the product name as both comments and product: a text is shown once.
export function portDescription(p) {
  const parts = [];
  for (const t of [p?.comments, p?.product]) {
    if (typeof t === 'string' && t !== '' && !parts.includes(t)) parts.push(t);
  }
  if (parts.length) return parts.join(' — ');
  return p?.usb ? 'USB' : t('conn.serialPort');
}

// Keeps the operator's choice; else the first CAT port, the first likely one, or none.
export function pickPort(list, selected) {
  if (selected) return selected;
  const hit = list.find((p) => p.kind === 'cat') || list.find((p) => p.likely);
  return hit ? hit.name : '';
}

// The status line for a "conn" event while the dialog is open; null leaves it as it is.
// close: the link is up, the dialog closes shortly.
export function connLine(c) {
  if (!c) return null;
  if (c.connected && c.alive) {
    const where = c.demo ? t('conn.virtual') : t('conn.portBaud', { port: c.port, baud: c.baud });
    return { text: t('conn.connected', { where }), cls: 'ok', close: true };
  }
  if (c.connected) return { text: t('conn.waiting', { port: c.port }), cls: '' };
  if (c.error) return { text: connError(c), cls: 'err' };
  return null;
}

// One try of a detection under way: which port of how many, at which speed.
export const detectingText = (d) => t('conn.trying', { i: d.i, n: d.n, port: d.port, baud: d.baud });

// busy: a detection is under way (it can be cancelled).
export function detectLine(r) {
  if (r?.progress) return { text: detectingText(r.progress), cls: '', busy: true };
  if (r?.cancelled) return { text: detectMessage(r) || t(MSG.cancelled), cls: '' };
  if (r?.found) {
    return { text: t('conn.found', { message: detectMessage(r) }), cls: 'ok', port: r.port, baud: r.baud };
  }
  return { text: detectMessage(r) || t(MSG.notFound), cls: 'err' };
}

// ---- settings dialog -------------------------------------------------------------------------

export const TX_TIMEOUTS = [[0, tx('set.never')], [60, '1 min'], [180, '3 min'], [300, '5 min'], [600, '10 min']];
export const SCOPE_SPEEDS = [[0, tx('set.slow1')], [1, tx('set.slow2')], [2, tx('set.fast1')], [3, tx('set.fast2')],
  [4, tx('set.fast3')]];
export const DEFAULT_RIGCTL_PORT = 4532;
export const DEFAULT_FLRIG_PORT = 12345;

const numOr = (text, fallback) => {
  const n = typeof text === 'number' ? text : String(text ?? '').trim() === '' ? NaN : Number(text);
  return Number.isFinite(n) ? n : fallback;
};

// The six configuration fields sent together whenever one of them changes.
export const configData = (f) => ({
  ft4222Lib: String(f.lib ?? '').trim(),
  scopeOffset: numOr(f.offset, 0),
  txTimeout: numOr(f.txTimeout, 180),
  rts: !!f.rts,
  dtr: !!f.dtr,
  autoConnect: !!f.autoConnect,
});

export const rigctlData = (on, port) => ({ rigctlOn: !!on, rigctlPort: numOr(port, DEFAULT_RIGCTL_PORT) });
export const flrigData = (on, port) => ({ flrigOn: !!on, flrigPort: numOr(port, DEFAULT_FLRIG_PORT) });

// The status line of a sharing server (rigctl, flrig): both send the same record.
export function rigctlLine(r) {
  if (r?.error) return { text: t('set.inactiveWhy', { why: serverError(r) }), cls: 'err' };
  if (r?.on) {
    const n = Number(r.clients) || 0;
    return { text: n > 0 ? t('set.activeClients', { addr: r.addr, n }) : t('set.active', { addr: r.addr }), cls: '' };
  }
  return { text: t('set.inactive'), cls: '' };
}

// The virtual CAT port: an empty path means the program's default place.
export const vcatData = (on, path) => ({ vcatOn: !!on, vcatPort: String(path ?? '').trim() });

export function vcatLine(v) {
  if (v?.error) return { text: t('set.inactiveWhy', { why: vcatError(v) }), cls: 'err' };
  if (v?.open) return { text: t('set.vcatActive', { path: v.path }), cls: '' };
  return { text: t('set.inactive'), cls: '' };
}

// A typed percentage (decimal comma allowed) as the new factor, or null when refused.
export function parseScale(text) {
  const t = String(text ?? '').trim().replace(',', '.');
  if (!/^[0-9]+(\.[0-9]*)?$|^\.[0-9]+$/.test(t)) return null;
  const v = Number(t);
  if (!(v >= 90 && v <= 125)) return null;
  return Math.round(v * 100) / 10000;
}

export const SCALE_RESET = 'set.scaleResetDone';

export const ownerPlate = (version) => '710 Tavrin2 ' + (version || '') + ' ';
export const aboutLine = (version, call, dir) => t('set.about', { version: version || '', call, dir: dir || '' });

export const POWER_OFF_CONFIRM = 'set.powerOffConfirm';
export const CONFIRM_MS = 3000;

// ---- CW messages dialog ---------------------------------------------------------------------

export const CW_MAX = 50;
export const CW_KEYS = ['cwMem1', 'cwMem2', 'cwMem3', 'cwMem4', 'cwMem5'];
export const cwWrites = (texts) => texts.map((text, i) => ({ n: i + 1, text: String(text ?? '') }));
