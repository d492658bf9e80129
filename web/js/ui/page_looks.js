// The operator's display settings applied to the page: digit colours, the S-meter's colour dots,
// the side panel, the step, the rack, the skin and the spectrum's options, all from page.ui.
import { page, setUI, onUI } from '../core/store.js';
import { stepOf, scopeOptions } from '../core/ui_settings.js';
import { LED_COLORS, PALETTES, ledColorOf, bgOf } from './looks.js';
import { applySkin } from './skin_view.js';
import { h } from './dom.js';
import { tx } from '../core/texts.js';
import { applyLanguage } from './texts_view.js';
import { parts, scopeOpt } from './parts.js';
import { applySliders, applyView } from './side_panel.js';
import { applyFrameCap } from './vfo_view.js';

const $ = (id) => document.getElementById(id);

export function buildLedColors() {
  $('ledColors').replaceChildren(...LED_COLORS.map((c) => h('button', { type: 'button', class: 'led-btn',
    title: tx('vfo.digitsIn', { color: tx(c.name) }), 'aria-label': tx('vfo.digitsIn', { color: tx(c.name) }), style: `--c:${c.color}`,
    dataset: { led: c.value }, onclick: () => setUI('ledColor', c.value) })));
  onUI('ledColor', applyLed);
}

function applyLed() {
  const v = ledColorOf(page.ui.ledColor);
  document.body.dataset.led = v;
  for (const b of $('ledColors').querySelectorAll('.led-btn')) b.setAttribute('aria-pressed', String(b.dataset.led === v));
}

export function bindSmDots() {
  for (const dot of $('smDots').querySelectorAll('.dot')) {
    dot.addEventListener('click', () => setUI('smColor', dot.dataset.color));
  }
  onUI('smColor', applySmColor);
}

function applySmColor() {
  const c = page.ui.smColor === 'bleu' ? 'bleu' : 'orange';
  document.body.dataset.smcolor = c;
  for (const d of $('smDots').querySelectorAll('.dot')) d.setAttribute('aria-pressed', String(d.dataset.color === c));
  parts.meter.redraw?.();
}

export function applyUI() {
  const ui = page.ui;
  applyLanguage(ui.language);
  applySliders(ui);
  const lit = (id, on) => { $(id).classList.toggle('lit', !!on); $(id).setAttribute('aria-pressed', String(!!on)); };
  lit('autoLvl', ui.auto);
  lit('peakHold', ui.peak);
  $('palette').value = PALETTES.some(([v]) => v === ui.palette) ? ui.palette : 'classique';
  $('sigBoost').checked = !!ui.sigBoost;

  ui.step = stepOf(ui.step);
  $('step').value = String(ui.step);

  document.body.classList.toggle('rack-hidden', !!ui.rackHidden);
  $('btnRack').setAttribute('aria-pressed', String(!!ui.rackHidden));
  $('btnRack').classList.toggle('lit', !!ui.rackHidden);

  scopeOpt(scopeOptions(ui));
  applyFrameCap();

  $('bgSide').value = bgOf(ui.bg);
  const bgSettings = document.getElementById('set-bg');
  if (bgSettings) bgSettings.value = bgOf(ui.bg);
  applyLed();
  applySkin();
  applyView();
}
