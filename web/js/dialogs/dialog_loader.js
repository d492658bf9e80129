// The dialogs load after the page is up. Until then these stand-ins answer; they share the
// dialogs module's instance afterwards.
import { logLines } from '../core/page_log.js';

let helloCame = false;

export const dialogs = {
  isDialogOpen: () => false,
  openDialog: () => false,
  closeTopDialog: () => false,
  dialogTraffic: () => {},
  dialogHello: () => { helloCame = true; },
  dialogLog: () => {},
};

export function loadDialogs() {
  import('./dialogs.js').then((m) => {
    Object.assign(dialogs, m);
    m.initDialogs();
    if (helloCame) m.dialogHello(logLines); // a hello that came first
  }).catch(() => {});
}
