// The side panel beside the spectrum: view keys, zoom, spectrum and waterfall settings. Each
// change goes into the operator's settings record through the store; what it changes redraws
// from there.
import { page, setUI, onUI } from '../core/store.js';
import { UI_DEFAULTS, SIDE_SLIDERS, viewOf, wheelStep } from '../core/ui_settings.js';
import { SIG_COLORS, BACKGROUNDS, PALETTES } from './looks.js';
import { h } from './dom.js';
import { bindText } from './texts_view.js';
import { tx } from '../core/texts.js';
import { parts, scopeOpt } from './parts.js';
import { spanEls } from './span_view.js';

const sliderEls = {};

function sideSlider(d) {
  const input = h('input', { type: 'range', id: d.key, min: d.min, max: d.max, step: d.step, title: d.title,
    'aria-label': d.name });
  const out = h('span', { id: d.key + 'Out', class: 'out' });
  const move = () => setUI(d.key, Number(input.value));
  onUI(d.key, (ui) => {
    showLabel(sliderEls[d.key], ui);
    scopeOpt({ [d.key]: ui[d.key] });
  });
  input.addEventListener('input', move);
  input.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (!e.deltaY) return;
    input.value = wheelStep(d, Number(input.value), e.deltaY < 0);
    move();
  }, { passive: false });
  sliderEls[d.key] = { input, out, d };
  return h('div', { class: 'sp-row', title: d.title },
    h('div', { class: 'sp-label' }, h('span', { text: d.name }), out), input);
}

// The value's words, written again in another language.
function showLabel({ out, d }, ui) {
  const v = typeof ui[d.key] === 'number' ? ui[d.key] : UI_DEFAULTS[d.key];
  bindText(out, () => d.label(v));
}

function sideToggle(id, label, title, apply) {
  return h('button', { type: 'button', id, class: 'key small', text: label, title, onclick: apply });
}

// "auto" has no colour of its own: its swatch shows a few of the skins' choices.
const AUTO_SWATCH = 'linear-gradient(135deg, #468cff 0 34%, #2dd787 34% 67%, #5acdf5 67%)';

// applyUI: applies the whole settings record after a change of the look keys here.
export function buildSidePanel(applyUI) {
  const side = document.getElementById('side');
  onUI(['bg', 'palette', 'sigBoost', 'auto', 'peak'], applyUI);
  onUI('view', applyView);
  const views = [['spec', 'viewSpec', 'side.spectrum', 'side.spectrumTitle'],
    ['wf', 'viewWf', 'side.waterfall', 'side.waterfallTitle'],
    ['both', 'viewBoth', 'side.both', 'side.bothTitle']].map(([v, id, text, title]) =>
    h('button', { type: 'button', id, class: 'key small view', text: tx(text), title: tx(title), dataset: { view: v },
      onclick: () => setUI('view', v) }));
  const bgSide = h('select', { id: 'bgSide', title: tx('side.bgTitle') },
    BACKGROUNDS.map(([v, name]) => h('option', { value: v, text: name })));
  bgSide.addEventListener('change', () => setUI('bg', bgSide.value));
  const swatches = h('div', { id: 'sigSw', class: 'swatches', role: 'group', 'aria-label': tx('side.sigColors') },
    SIG_COLORS.map((c) => h('button', { type: 'button', class: 'sw', title: c.title,
      'aria-label': c.title, style: `--sw:${c.color || AUTO_SWATCH}`, dataset: { sig: c.value },
      onclick: () => setUI('sigColor', c.value) })));
  const palette = h('select', { id: 'palette', title: tx('side.paletteTitle') },
    PALETTES.map(([v, name]) => h('option', { value: v, text: name })));
  palette.addEventListener('change', () => setUI('palette', palette.value));
  const boost = h('input', { type: 'checkbox', id: 'sigBoost' });
  boost.addEventListener('change', () => setUI('sigBoost', boost.checked));
  const first = SIDE_SLIDERS.filter((d) => !d.group && SIDE_SLIDERS.indexOf(d) < SIDE_SLIDERS.findIndex((x) => x.group));
  const rest = SIDE_SLIDERS.slice(first.length);
  side.append(
    h('div', { class: 'views' }, views),
    h('div', { class: 'sp-row' }, h('div', { class: 'sp-label' }, h('span', { text: tx('side.zoom') }), spanEls.zoomOut),
      spanEls.zoomSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: tx('side.spectrum') }),
      sideToggle('autoLvl', tx('side.auto'), tx('side.autoTitle'), () => setUI('auto', true)),
      sideToggle('peakHold', tx('side.peak'), tx('side.peakTitle'), () => setUI('peak', !page.ui.peak))),
    bgSide,
    swatches,
    ...first.map(sideSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: tx('side.waterfall') })),
    ...rest.map(sideSlider),
    spanEls.familySel,
    palette,
    h('label', { class: 'check' }, boost, ' ', h('span', { text: tx('side.boost') })),
  );
}

// The side panel's sliders set to the settings record.
export function applySliders(ui) {
  for (const el of Object.values(sliderEls)) {
    el.input.value = typeof ui[el.d.key] === 'number' ? ui[el.d.key] : UI_DEFAULTS[el.d.key];
    showLabel(el, ui);
  }
}

export function applyView() {
  const v = viewOf(page.ui.view);
  document.getElementById('scopeView').dataset.view = v;
  for (const b of document.querySelectorAll('#side .view')) {
    const lit = b.dataset.view === v;
    b.classList.toggle('lit', lit);
    b.setAttribute('aria-pressed', String(lit));
  }
  parts.spectrum.resize?.();
}
