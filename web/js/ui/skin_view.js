// Puts the chosen skin and colours on the page: body marks, the look selectors of the settings
// dialog and the side panel, the filled part of the sliders, and the VU layout of the meters.
import { page, setUI, onUI } from '../core/store.js';
import {
  skinMarks, effectiveSigColor, sigColorOf, breathAllowed, reticleOf, fillFraction,
} from './skins.js';

const $ = (id) => document.getElementById(id);

// The settings dialog may be built at any time, so its selectors are found when needed.
const SELECTORS = {
  'set-skin': (el) => ({ skin: el.value }),
  'set-keys': (el) => ({ keys: el.value === 'green' ? 'green' : 'blue' }),
  'set-breath': (el) => ({ breath: el.checked }),
  'set-sigcolor': (el) => ({ sigColor: el.value }),
};

let hooks = { redrawMeter: () => {}, scope: () => {}, resizeScope: () => {} };

export function applySkin() {
  const ui = page.ui;
  const body = document.body;
  const marks = skinMarks(ui);
  for (const [name, on] of Object.entries(marks.classes)) body.classList.toggle(name, on);
  for (const [name, v] of Object.entries(marks.attrs)) body.dataset[name] = v;

  for (const d of $('smDots')?.querySelectorAll('.dot') || []) {
    d.setAttribute('aria-pressed', String(d.dataset.color === marks.attrs.smcolor));
  }
  hooks.redrawMeter();

  const skinSel = $('set-skin');
  if (skinSel) skinSel.value = marks.skin;
  const keysSel = $('set-keys');
  if (keysSel) keysSel.value = marks.attrs.keys === 'green' ? 'green' : 'blue';
  const breath = $('set-breath');
  if (breath) {
    breath.checked = ui.breath === true;
    breath.disabled = !breathAllowed(marks.skin);
  }

  const sig = sigColorOf(ui.sigColor);
  for (const b of $('sigSw')?.querySelectorAll('.sw') || []) {
    const lit = b.dataset.sig === sig;
    b.setAttribute('aria-pressed', String(lit));
    b.classList.toggle('lit', lit);
  }
  const sigSel = $('set-sigcolor');
  if (sigSel) sigSel.value = sig;

  hooks.scope({ reticle: reticleOf(marks.skin), sigColor: effectiveSigColor(sig, marks.skin) });
  hooks.resizeScope();
}

// Filled track of every slider while the skin paints one; written only when it moved, so the
// 150 ms pass costs nothing on a still page: the inputs are a live list taken once, and a slider
// is looked at again only when its value or range changed.
const fills = { inputs: null, seen: new WeakMap() };

function markSliderFills() {
  const b = document.body;
  if (!b.classList.contains('ctl-bridge') && b.dataset.skin !== 'modern') return;
  fills.inputs ??= document.getElementsByTagName('input');
  for (let i = 0; i < fills.inputs.length; i++) {
    const el = fills.inputs[i];
    if (el.type !== 'range') continue;
    const v = el.valueAsNumber;
    const seen = fills.seen.get(el);
    if (seen && seen.v === v && seen.min === el.min && seen.max === el.max) continue;
    fills.seen.set(el, { v, min: el.min, max: el.max });
    const f = fillFraction(v, el.min, el.max);
    if (el.dataset.fill === f) continue;
    el.dataset.fill = f;
    el.style.setProperty('--fill', f);
  }
}

// The VU skins give the S-meter the room of the transmit bars, which move up into the heading
// of the Transmit unit; sizes are remembered for when the meters cannot be measured (hidden).
const vu = { on: false, txH: 44, smH: 72 };

function layoutVu() {
  const want = document.body.classList.contains('smvu');
  if (want === vu.on) return;
  const tx = $('txMeters');
  const sm = $('smeter');
  const head = document.querySelector('#unitTx .heading');
  if (!tx || !sm || !head) return;
  const comp = tx.querySelector('[data-m="comp"]');
  if (want) {
    if (tx.offsetHeight > 0) vu.txH = tx.offsetHeight;
    if (sm.offsetHeight > 0) vu.smH = sm.offsetHeight;
    if (comp) comp.hidden = true;
    tx.classList.add('in-head');
    head.append(tx);
    sm.style.height = vu.smH + vu.txH + 6 + 'px';
  } else {
    if (comp) comp.hidden = false;
    tx.classList.remove('in-head');
    $('smeter').closest('.sm-wrap')?.after(tx);
    sm.style.height = '';
  }
  vu.on = want;
  hooks.redrawMeter();
}

export function mountSkins(h) {
  hooks = { ...hooks, ...h };
  onUI(['skin', 'keys', 'breath', 'sigColor'], applySkin);
  document.addEventListener('change', (e) => {
    const el = e.target;
    if (!el?.id) return;
    if (el.id === 'set-bg') {
      setUI('bg', el.value);
      return;
    }
    const read = SELECTORS[el.id];
    if (read) setUI(read(el));
  });
  setInterval(markSliderFills, 150);
  new MutationObserver(layoutVu).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  layoutVu();
}
