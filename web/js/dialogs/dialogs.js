// The dialog frame: modal <dialog> elements on a stack, closing by key or Escape, focus given
// back on close. initDialogs builds the four dialogs once at load; the socket handler feeds them
// through dialogHello, dialogLog and dialogTraffic.
import { listen } from '../core/store.js';
import { createToolsDialog } from './dialog_tools.js';
import { createConnectionDialog } from './dialog_connection.js';
import { createSettingsDialog } from './dialog_settings.js';
import { createCwDialog } from './dialog_cw.js';

const registry = new Map(); // name -> { el, onOpen, onClose, returnFocus }
const stack = []; // open dialog names, topmost last
let escapes = 0; // Escape presses seen on the document
let closedOnEscape = -1; // the press during which a dialog was last closed
let tools = null;

export function isDialogOpen(name) {
  return name === undefined ? stack.length > 0 : stack.includes(name);
}

// Opens a dialog (or refreshes it when already open); arg is dialog-specific (the tools tab).
export function openDialog(name, arg) {
  const d = registry.get(name);
  if (!d) return false;
  d.onOpen?.(arg);
  if (stack.includes(name)) return true;
  d.returnFocus = document.activeElement;
  stack.push(name);
  if (!d.el.open) d.el.showModal();
  d.afterOpen?.();
  return true;
}

export function closeDialog(name) {
  const i = stack.indexOf(name);
  if (i < 0) return false;
  stack.splice(i, 1);
  closedOnEscape = escapes;
  const d = registry.get(name);
  if (d.el.open) d.el.close();
  d.onClose?.();
  const back = d.returnFocus;
  d.returnFocus = null;
  if (back && back.isConnected && typeof back.focus === 'function') back.focus();
  return true;
}

export function closeTopDialog() {
  return stack.length ? closeDialog(stack[stack.length - 1]) : false;
}

function register(name, spec) {
  const d = { ...spec, returnFocus: null };
  registry.set(name, d);
  // Escape on a focused dialog: closed here unless the page's keyboard handling already
  // closed one for this same press.
  d.el.addEventListener('cancel', (e) => {
    e.preventDefault();
    if (closedOnEscape !== escapes) closeDialog(name);
  });
  // The browser may close a dialog by itself (repeated Escape); keep the stack true.
  d.el.addEventListener('close', () => { if (stack.includes(name)) closeDialog(name); });
  document.body.append(d.el);
}

// The CAT console keeps monitoring on; the scope-centre probe must not turn it off meanwhile.

// A hello: the memories list and the stored tab are redrawn, the log view restarts from logs.
export function dialogHello(logs) {
  tools?.hello(Array.isArray(logs) ? logs : []);
}

export function dialogLog(line) {
  tools?.log(line);
}

export function dialogTraffic(dir, text) {
  tools?.traffic(dir, text);
}

let built = false;
export function initDialogs() {
  if (built) return;
  built = true;
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') escapes++; }, true);
  const frame = (name) => ({ close: () => closeDialog(name), isOpen: () => isDialogOpen(name) });
  tools = createToolsDialog(frame('tools'));
  register('tools', tools);
  register('connection', createConnectionDialog(frame('connection')));
  register('settings', createSettingsDialog(frame('settings')));
  register('cw', createCwDialog(frame('cw')));

  const click = (id, fn) => document.getElementById(id)?.addEventListener('click', fn);
  click('btnTools', () => openDialog('tools'));
  click('btnConnect', () => openDialog('connection'));
  click('catChip', () => openDialog('connection'));
  click('btnSettings', () => openDialog('settings'));
  listen('open-settings', () => openDialog('settings'));
  listen('open-cw', () => openDialog('cw'));
}
