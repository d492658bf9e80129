// The spectrum's span: the zoom slider, the radio scope's window selector, and which span they
// show while the radio's frames and the operator both change it.
import { state, page, on, set } from '../core/store.js';
import { spanText } from '../core/fmt.js';
import { zoomTo } from '../core/ui_settings.js';
import { h } from './dom.js';
import { tx } from '../core/texts.js';

const DEFAULT_SPANS = [1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000];
const FAMILY_LABELS = [['center', 'side.center'], ['fix', 'side.fixed'], ['cursor', 'side.cursor']];

export const spans = () => page.tables?.spans || DEFAULT_SPANS;

// The span shown and zoomed from is the one the radio's frames carry: the radio's own knob
// changes it too. A span just asked for stands until the frames follow it, or for a while.
const SPAN_FOLLOW_MS = 2000;
let frameSpan; // span index of the last frame
let askedSpan = null; // { n, at }

function spanIndex() {
  if (askedSpan && (askedSpan.n === frameSpan || performance.now() - askedSpan.at > SPAN_FOLLOW_MS)) askedSpan = null;
  return askedSpan ? askedSpan.n : frameSpan ?? state.scopeSpan ?? 6;
}

export function zoom(d) {
  const from = spanIndex();
  const n = zoomTo(from, d);
  if (n === undefined) return;
  askedSpan = { n, at: performance.now() };
  set('scopeSpan', n);
  showSpan();
}

// The elements, built by buildScopeSelectors() and placed by the side panel.
export const spanEls = { zoomSlider: null, zoomOut: null, familySel: null };

export function buildScopeSelectors() {
  const zoomSlider = h('input', { type: 'range', id: 'zoom', min: 0, max: 9, step: 1, value: 6,
    title: tx('side.zoomTitle'), 'aria-label': tx('side.zoom') });
  const zoomOut = h('span', { id: 'zoomOut', class: 'out', text: spanText(spans()[6]) });
  spanEls.zoomSlider = zoomSlider;
  spanEls.zoomOut = zoomOut;
  zoomSlider.addEventListener('input', () => {
    const n = Number(zoomSlider.value);
    askedSpan = { n, at: performance.now() };
    zoomOut.textContent = spanText(spans()[n]);
    set('scopeSpan', n);
  });
  zoomSlider.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (!e.deltaY) return;
    const v = Math.min(9, Math.max(0, Number(zoomSlider.value) + (e.deltaY < 0 ? 1 : -1)));
    if (v === Number(zoomSlider.value)) return;
    zoomSlider.value = v;
    zoomSlider.dispatchEvent(new Event('input'));
  }, { passive: false });
  on('scopeSpan', (s) => {
    // Asked for here or by another page: shown until the frames say otherwise.
    if (typeof s.scopeSpan === 'number' && s.scopeSpan !== askedSpan?.n) askedSpan = { n: s.scopeSpan, at: performance.now() };
    showSpan();
  });

  const familySel = h('select', { id: 'scopeFamily', title: tx('side.windowTitle') },
    FAMILY_LABELS.map(([v, id]) => h('option', { value: v, text: tx(id) })));
  familySel.addEventListener('change', () => set('scopeFamily', familySel.value));
  spanEls.familySel = familySel;
}

function showSpan() {
  const { zoomSlider, zoomOut } = spanEls;
  const n = spanIndex();
  if (Number(zoomSlider.value) !== n) zoomSlider.value = n;
  const text = spanText(spans()[n]);
  if (zoomOut.textContent !== text) zoomOut.textContent = text;
}

// A frame from the radio: its span and its window family.
export function followFrame(f) {
  if (f.span <= 9 && f.span !== frameSpan) { frameSpan = f.span; showSpan(); }
  else if (askedSpan) showSpan();
  if (spanEls.familySel.value !== f.family) spanEls.familySel.value = f.family;
}
