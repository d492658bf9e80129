// What the program sends for display, worded in the page's language: its messages carry a code
// beside its own words. The default page shows its words as it always did; another language
// shows the code's text, or the program's words for a code this page does not know. No DOM here.
import { language } from './lang.js';
import { TEXTS, t } from './texts.js';

// Codes of the program's messages to the text table's ids, by message.
const OPEN_ERRORS = {
  accessDenied: 'open.accessDenied', notFound: 'open.notFound', busy: 'open.busy', invalid: 'open.invalid',
  system: 'open.system',
};
const DETECT_RESULTS = {
  found: 'detect.found', notFound: 'detect.notFound', accessDenied: 'detect.accessDenied', cancelled: 'detect.cancelled',
};
const SERVER_ERRORS = { portBusy: 'server.portBusy', portInvalid: 'server.portInvalid' };
const VCAT_ERRORS = { noPort: 'vcat.noPort', noThread: 'vcat.noThread' };

function programText(text, codes, code, args) {
  const id = typeof code === 'string' && Object.hasOwn(codes, code) ? codes[code] : null;
  if ((language() === '' && text) || !id || !Object.hasOwn(TEXTS, id)) return String(text ?? '');
  return t(id, args);
}

// "conn": why the port did not open; the system's own reason stays as it is.
export const connError = (c) => programText(c?.error, OPEN_ERRORS, c?.errorCode, { detail: c?.errorDetail });

// "detect": the result's message.
export const detectMessage = (r) => programText(r?.message, DETECT_RESULTS, r?.code,
  { port: r?.port, baud: r?.baud, id: r?.id });

// "rigctl", "flrig": why the server does not listen; the port is the one of its address.
export const serverError = (r) => programText(r?.error, SERVER_ERRORS, r?.errorCode,
  { port: String(r?.addr ?? '').split(':').pop() });

// "vcat": why the virtual port is not open.
export const vcatError = (v) => programText(v?.error, VCAT_ERRORS, v?.errorCode);
