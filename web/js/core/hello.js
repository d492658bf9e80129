// What the program's hello says, taken into the page's record. No DOM here.
import { page, saveUI, versionChanged } from './store.js';
import { mergeUI, migrateUI } from './ui_settings.js';
import { appendLog, clearLog } from './page_log.js';

// False, taking nothing, when the program is another version than the one the page was loaded
// from: the page must load again.
export function takeHello(m) {
  if (versionChanged(page.version, m.version)) return false;
  page.tables = m.tables || null;
  page.cfg = m.config || {};
  page.conn = m.conn || {};
  page.scope = m.scope || {};
  page.version = m.version || '';
  page.ui = mergeUI(m.ui);
  if (migrateUI(page.ui)) saveUI();
  page.memories = Array.isArray(m.memories) ? m.memories : [];
  page.rigctl = m.rigctl || {};
  page.flrig = m.flrig || {};
  page.vcat = m.vcat || {};
  clearLog();
  for (const l of Array.isArray(m.logs) ? m.logs : []) appendLog(l);
  return true;
}

// The radio's state as the hello gives it, an object in any case.
export const helloState = (m) => (m.state && typeof m.state === 'object' ? m.state : {});
