// The spectrum, the S-meter and the two frequency displays, and what follows the VFOs on them:
// names, modes, widths, clarifier, transmit flags and the spectrum's markers.
import {
  state, page, on, set, listen, rxKey, otherKey, rxFreq, rxMode, otherFreq, otherMode,
} from '../core/store.js';
import * as store from '../core/store.js';
import { fmt0, widthHz, widthText, passband } from '../core/fmt.js';
import { scaleKOf } from '../core/ui_settings.js';
import { frameCapOf } from '../core/frame_pace.js';
import { FreqDisplay } from './freq.js';
import { mountScope } from '../scope/scope.js';
import { mountMeter } from '../meter/meter.js';
import { parts, scopeOpt } from './parts.js';
import { spans, zoom } from './span_view.js';

const $ = (id) => document.getElementById(id);

const spectrumHooks = {
  tuneRx: (f) => { if (!state.lock) set(rxKey(), f); },
  tuneOther: (f) => set(otherKey(), f),
  zoom,
  step: () => page.ui.step,
  isCw: () => rxMode().startsWith('CW'),
  rxMode,
  otherMode,
};

let mainDisplay;
let subDisplay;

export function mountDisplays() {
  parts.spectrum = mountScope($('scopeView'), store, spectrumHooks) || {};
  parts.meter = mountMeter($('meterBox'), store) || {};
  mainDisplay = new FreqDisplay($('freqMain'), {
    unit: true,
    onChange: (f) => { if (!state.lock) set(rxKey(), f); },
  });
  subDisplay = new FreqDisplay($('freqSub'), { onChange: (f) => set(otherKey(), f) });
  $('freqSub').classList.add('sub');
}

// Both displays blank, for a program that knows no frequency yet.
export function blankFreqs() {
  mainDisplay.set(0);
  subDisplay.set(0);
}

export function applyScale() {
  scopeOpt({ scaleK: scaleKOf(page.ui, !!page.conn.demo) });
}

// The operator's cap on the images a second of the spectrum and the S-meter.
export function applyFrameCap() {
  const cap = frameCapOf(page.ui.frameCap);
  parts.spectrum.setFrameCap?.(cap);
  parts.meter.setFrameCap?.(cap);
}

export function followVfos() {
  on(['freqA', 'freqB', 'vfo'], () => {
    mainDisplay.set(rxFreq());
    subDisplay.set(otherFreq());
    $('vfoMainName').textContent = state.vfo === 1 ? 'VFO B' : 'VFO A';
    $('vfoSubName').textContent = state.vfo === 1 ? 'VFO A' : 'VFO B';
  });

  // Figures written the language's way: drawn again when it changes.
  const modes = () => {
    const m = rxMode();
    $('modeMain').textContent = m || '—';
    $('modeSub').textContent = otherMode() || '—';
    $('widthMain').textContent = m ? widthText(widthHz(m, state.widthIdx)) : '—';
    $('widthSub').textContent = '';
  };
  const clarifier = () => {
    const tag = $('clarMain');
    const names = [state.clarRx && 'RIT', state.clarTx && 'XIT'].filter(Boolean);
    tag.hidden = names.length === 0;
    if (!names.length) return;
    const off = state.clarOffset || 0;
    tag.textContent = names.join(' + ') + ' ' + (off > 0 ? '+' : '') + fmt0(off) + ' Hz';
  };
  on(['modeA', 'modeB', 'vfo', 'widthIdx'], modes);
  on(['clarRx', 'clarTx', 'clarOffset'], clarifier);
  listen('language', () => { modes(); clarifier(); });

  on(['tx', 'split', 'vfo'], (s) => {
    const txing = !!s.tx && s.tx !== 0;
    $('txBadge').hidden = !txing;
    document.body.classList.toggle('transmitting', txing);
    const main = $('mainFlag');
    const mainTx = txing && !s.split;
    main.textContent = mainTx ? 'TX' : 'ON';
    main.className = 'flag ' + (mainTx ? 'tx txing' : 'onm');
    const sub = $('subFlag');
    sub.hidden = !s.split;
    sub.className = 'flag tx' + (txing && s.split ? ' txing' : '');
  });

  on('lock', (s) => { $('lockFlag').hidden = !s.lock; });

  // Markers and fallback window of the spectrum.
  on(['freqA', 'freqB', 'vfo', 'modeA', 'modeB', 'widthIdx', 'shift', 'split', 'clarRx', 'clarTx', 'clarOffset', 'scopeSpan'],
    () => drawMarkers());
}

export function drawMarkers() {
  const f = rxFreq();
  if (!f) return;
  const [lo, hi] = passband(f, rxMode(), state.widthIdx, state.shift, state.clarRx ? state.clarOffset : 0);
  let tx = null;
  if (state.split) tx = otherFreq();
  else if (state.clarTx) tx = f + (state.clarOffset || 0);
  const other = otherFreq() || null;
  parts.spectrum.setMarkers?.({ rx: f, lo, hi, tx, other, split: !!state.split });
  const width = spans()[state.scopeSpan ?? 6] ?? 100000;
  parts.spectrum.setWindow?.(f, width);
}
