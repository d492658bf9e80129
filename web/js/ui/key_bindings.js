// The page's keyboard: what the keys of keyboard.js act on here, and Escape that unkeys first.
import { state, page, send, set, act, setUI, rxKey, rxFreq } from '../core/store.js';
import { stepText } from '../core/fmt.js';
import { handleKey, stopOnEscape } from './keyboard.js';
import { toast } from './toast.js';
import { t } from '../core/texts.js';
import { parts } from './parts.js';
import { zoom } from './span_view.js';
import { dialogs } from '../dialogs/dialog_loader.js';

const keyCtx = {
  transmitting: () => !!state.tx,
  stopTx: () => { set('tx', 0); act('cwStop'); act('voiceStop'); },
  dialogOpen: () => dialogs.isDialogOpen(),
  closeTopDialog: () => dialogs.closeTopDialog(),
  locked: () => !!state.lock,
  rxFreq,
  step: () => page.ui.step,
  tune: (f) => set(rxKey(), f),
  setStep: (s) => {
    setUI('step', s);
    toast(t('hdr.stepToast', { step: stepText(s) }));
  },
  act,
  zoom,
  calibrateClick: () => parts.measurements.calibrateClick(),
};

export function bindKeys() {
  // Unkeying sees Escape before anything else on the page can stop it.
  window.addEventListener('keydown', (e) => stopOnEscape(e, keyCtx), true);
  document.addEventListener('keydown', (e) => {
    if (!e.defaultPrevented && handleKey(e, keyCtx)) e.preventDefault();
  });
  // Leaving the page while keyed by the page's own TX: unkey at once, unthrottled.
  window.addEventListener('beforeunload', () => {
    if (state.tx === 1) send({ t: 'set', k: 'tx', v: 0 });
  });
}
