// The header strip: the tuning step, the rack key, the callsign look-up, the grey line, Quit.
import { page, send, setUI, onUI } from '../core/store.js';
import { STEPS, stepText } from '../core/fmt.js';
import { CALLSIGN, CALLBOOK_URL, GREYLINE_URL } from './site.js';
import { h } from './dom.js';
import { bindText } from './texts_view.js';
import { tx } from '../core/texts.js';
import { quit } from './socket.js';

const $ = (id) => document.getElementById(id);

function lookUpCall() {
  const call = $('qrzCall').value.toUpperCase().replace(/[^A-Z0-9/]/g, '');
  $('qrzCall').value = call;
  if (call) window.open(CALLBOOK_URL + '/db/' + call, '_blank', 'noopener,noreferrer');
}

// applyUI: applies the whole settings record after the rack key.
export function bindHeader(applyUI) {
  $('step').append(...STEPS.map((s) => {
    const option = h('option', { value: s });
    bindText(option, () => stepText(s));
    return option;
  }));
  $('step').addEventListener('change', () => setUI('step', Number($('step').value)));
  onUI('step', (ui) => { $('step').value = String(ui.step); });

  $('btnRack').addEventListener('click', () => setUI('rackHidden', !page.ui.rackHidden));
  onUI('rackHidden', applyUI);

  $('ownerCall').textContent = CALLSIGN;

  $('btnQrz').addEventListener('click', lookUpCall);
  $('qrzCall').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); lookUpCall(); } });
  $('btnGrey').addEventListener('click', () => window.open(GREYLINE_URL, '_blank', 'noopener,noreferrer'));

  $('btnQuit').addEventListener('click', () => {
    quit();
    send({ t: 'quit' });
    bindText($('offline1'), tx('offline.closed'));
    bindText($('offline2'), tx('offline.closeWindow'));
    $('offline').hidden = false;
    setTimeout(() => window.close(), 400);
  });
}
