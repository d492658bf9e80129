// The side panel beside the spectrum: view keys, zoom, spectrum and waterfall settings. Each
// change goes into the operator's settings record through the store; what it changes redraws
// from there.
import { page, setUI, onUI } from '../core/store.js';
import { UI_DEFAULTS, SIDE_SLIDERS, viewOf, wheelStep } from '../core/ui_settings.js';
import { SIG_COLORS, BACKGROUNDS, PALETTES } from './looks.js';
import { h } from './dom.js';
import { parts, scopeOpt } from './parts.js';
import { spanEls } from './span_view.js';

const sliderEls = {};

function sideSlider(d) {
  const input = h('input', { type: 'range', id: d.key, min: d.min, max: d.max, step: d.step, title: d.title,
    'aria-label': d.name });
  const out = h('span', { id: d.key + 'Out', class: 'out' });
  const move = () => setUI(d.key, Number(input.value));
  onUI(d.key, (ui) => {
    out.textContent = d.label(ui[d.key]);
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
  const views = [['spec', 'Spectre', 'Le spectre seul, sur toute la hauteur'],
    ['wf', 'Waterfall', 'Le waterfall seul, sur toute la hauteur (pratique en CW)'],
    ['both', 'Les deux', 'Le spectre au-dessus du waterfall']].map(([v, t, title]) =>
    h('button', { type: 'button', id: v === 'spec' ? 'viewSpec' : v === 'wf' ? 'viewWf' : 'viewBoth',
      class: 'key small view', text: t, title, dataset: { view: v }, onclick: () => setUI('view', v) }));
  const bgSide = h('select', { id: 'bgSide', title: 'Fond du spectre' },
    BACKGROUNDS.map(([v, t]) => h('option', { value: v, text: t })));
  bgSide.addEventListener('change', () => setUI('bg', bgSide.value));
  const swatches = h('div', { id: 'sigSw', class: 'swatches', role: 'group', 'aria-label': 'Couleur des signaux' },
    SIG_COLORS.map((c) => h('button', { type: 'button', class: 'sw', title: c.title,
      'aria-label': c.title, style: `--sw:${c.color || AUTO_SWATCH}`, dataset: { sig: c.value },
      onclick: () => setUI('sigColor', c.value) })));
  const palette = h('select', { id: 'palette', title: 'Couleurs du waterfall' },
    PALETTES.map(([v, t]) => h('option', { value: v, text: t })));
  palette.addEventListener('change', () => setUI('palette', palette.value));
  const boost = h('input', { type: 'checkbox', id: 'sigBoost' });
  boost.addEventListener('change', () => setUI('sigBoost', boost.checked));
  const first = SIDE_SLIDERS.filter((d) => !d.group && SIDE_SLIDERS.indexOf(d) < SIDE_SLIDERS.findIndex((x) => x.group));
  const rest = SIDE_SLIDERS.slice(first.length);
  side.append(
    h('div', { class: 'views' }, views),
    h('div', { class: 'sp-row' }, h('div', { class: 'sp-label' }, h('span', { text: 'Zoom' }), spanEls.zoomOut),
      spanEls.zoomSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: 'Spectre' }),
      sideToggle('autoLvl', 'Auto', 'Niveaux automatiques : suivent le bruit de fond', () => setUI('auto', true)),
      sideToggle('peakHold', 'Crête', 'Maintien des crêtes', () => setUI('peak', !page.ui.peak))),
    bgSide,
    swatches,
    ...first.map(sideSlider),
    h('div', { class: 'sp-head' }, h('h3', { text: 'Waterfall' })),
    ...rest.map(sideSlider),
    spanEls.familySel,
    palette,
    h('label', { class: 'check' }, boost, ' Boost du signal'),
  );
}

// The side panel's sliders set to the settings record.
export function applySliders(ui) {
  for (const { input, out, d } of Object.values(sliderEls)) {
    const v = typeof ui[d.key] === 'number' ? ui[d.key] : UI_DEFAULTS[d.key];
    input.value = v;
    out.textContent = d.label(v);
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
