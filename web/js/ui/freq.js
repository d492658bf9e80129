// Seven-segment frequency display: shows a VFO, tunes it by wheel, click and typed entry.
// Tuning only asks (onChange); the display follows when the value comes back through the state.
import { parseFreq, decimals, MIN_HZ, MAX_HZ } from '../core/fmt.js';
import { t } from '../core/texts.js';

// How long a click on a digit waits for a second press before it tunes.
const CLICK_WAIT_MS = 250;

export const PLACES = [10000000, 1000000, 100000, 10000, 1000, 100, 10, 1];

const SEGS = {
  '0': 'abcdef', '1': 'bc', '2': 'abdeg', '3': 'abcdg', '4': 'bcfg', '5': 'acdfg',
  '6': 'acdefg', '7': 'abc', '8': 'abcdefg', '9': 'abcdfg', '-': 'g', ' ': '',
};

export const segmentsOf = (ch) => SEGS[ch] ?? '';

export const clampHz = (f) => Math.min(MAX_HZ, Math.max(MIN_HZ, f));

// Characters of the eight cells: a leading zero in the 10 MHz cell stays blank.
export function cellChars(hz) {
  if (!hz) return Array(8).fill('-');
  const digits = String(Math.max(0, Math.round(hz))).padStart(8, '0').slice(-8).split('');
  if (digits[0] === '0') digits[0] = ' ';
  return digits;
}

// The typed entry and the spoken value write the language's decimal mark; the digits keep the
// radio's dots in every language.
export const khzText = (hz) => (hz > 0 ? decimals(hz / 1000, 3) : '');
export const mhzText = (hz) => decimals(hz / 1e6, 6) + ' MHz';

// Segment bars between the 9/51 columns and the 8/50/92 rows; pointed ends.
const T = 5.25; // half thickness, also the taper length
const IN = 2.2;
function hbar(x1, x2, y) {
  const a = x1 + IN, b = x2 - IN;
  return [[a, y], [a + T, y - T], [b - T, y - T], [b, y], [b - T, y + T], [a + T, y + T]];
}
function vbar(x, y1, y2) {
  const a = y1 + IN, b = y2 - IN;
  return [[x, a], [x + T, a + T], [x + T, b - T], [x, b], [x - T, b - T], [x - T, a + T]];
}
const GEOMETRY = {
  a: hbar(9, 51, 8), b: vbar(51, 8, 50), c: vbar(51, 50, 92), d: hbar(9, 51, 92),
  e: vbar(9, 50, 92), f: vbar(9, 8, 50), g: hbar(9, 51, 50),
};
const pointsOf = (pts) => pts.map(([x, y]) => `${x},${y}`).join(' ');

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  return el;
}

function digitSvg() {
  const svg = svgEl('svg', { viewBox: '-4 0 68 100', 'aria-hidden': 'true' });
  const g = svgEl('g', { transform: 'translate(5 0) skewX(-5)' });
  const unlit = svgEl('g', { class: 'seg-off' });
  const lit = svgEl('g', { class: 'seg-on' });
  const segs = {};
  for (const [name, pts] of Object.entries(GEOMETRY)) {
    unlit.append(svgEl('polygon', { points: pointsOf(pts) }));
    segs[name] = svgEl('polygon', { points: pointsOf(pts), class: 'seg' });
    lit.append(segs[name]);
  }
  g.append(unlit, lit);
  svg.append(g);
  return { svg, segs };
}

function dotSvg() {
  const svg = svgEl('svg', { viewBox: '0 0 22 100', class: 'fd-dot', 'aria-hidden': 'true' });
  svg.append(svgEl('circle', { cx: 9, cy: 91, r: 6 }));
  return svg;
}

export class FreqDisplay {
  constructor(host, opts = {}) {
    this.host = host;
    this.opts = opts;
    this.value = -1;
    this.latest = undefined; // last value offered while editing
    this.editing = false;
    this.clickTimer = 0;
    this.pressFrom = 0; // the value before the last first press of a click
    this.clickMoved = false; // that click has tuned
    this.cells = [];
    host.classList.add('freq-display');
    host.tabIndex = 0;
    host.setAttribute('role', 'spinbutton');
    this.digits = document.createElement('div');
    this.digits.className = 'fd-digits';
    PLACES.forEach((place, i) => {
      if (place === 100000 || place === 100) this.digits.append(dotSvg());
      const cell = document.createElement('span');
      cell.className = 'fd-cell' + (place < 100 ? ' small' : '');
      cell.dataset.place = place;
      const { svg, segs } = digitSvg();
      cell.append(svg);
      this.digits.append(cell);
      this.cells[i] = { el: cell, segs, ch: null, place };
    });
    host.append(this.digits);
    if (opts.unit) {
      const unit = document.createElement('span');
      unit.className = 'fd-unit';
      unit.textContent = 'MHz';
      host.append(unit);
    }
    host.addEventListener('wheel', (e) => this.onWheel(e), { passive: false });
    host.addEventListener('click', (e) => this.onClick(e));
    host.addEventListener('dblclick', (e) => this.onDoubleClick(e));
    host.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !this.editing && e.target === host) { e.preventDefault(); this.edit(); }
    });
    this.set(0);
  }

  set(v) {
    if (this.editing) { this.latest = v; return; }
    if (v === this.value) return;
    this.value = v;
    if (!v) {
      this.host.classList.add('nodata');
      this.paint(cellChars(0));
      this.host.removeAttribute('aria-valuenow');
      this.host.setAttribute('aria-valuetext', '—');
      return;
    }
    this.host.classList.remove('nodata');
    this.paint(cellChars(v));
    this.host.setAttribute('aria-valuenow', String(Math.round(v)));
    this.host.setAttribute('aria-valuetext', mhzText(v));
  }

  paint(chars) {
    chars.forEach((ch, i) => {
      const cell = this.cells[i];
      if (cell.ch === ch) return;
      const was = segmentsOf(cell.ch ?? ' ');
      const now = segmentsOf(ch);
      for (const s of 'abcdefg') {
        if (was.includes(s) !== now.includes(s) || cell.ch === null) {
          cell.segs[s].classList.toggle('on', now.includes(s));
        }
      }
      cell.ch = ch;
      cell.el.dataset.ch = ch;
    });
  }

  change(delta) {
    return clampHz(this.value + delta);
  }

  // Without a frequency there is nothing to tune from: a step from 0 would land on 30 kHz.
  get hasData() {
    return this.value > 0;
  }

  onWheel(e) {
    e.preventDefault();
    if (this.editing || !e.deltaY || !this.hasData) return;
    const cell = e.target.closest?.('.fd-cell');
    const place = cell ? Number(cell.dataset.place) : 100;
    this.opts.onChange?.(this.change(e.deltaY < 0 ? place : -place));
  }

  // A click tunes only once it is clear that it does not start a double-click, which asks for
  // typed entry: the radio must not move because the operator wanted to type.
  onClick(e) {
    if (this.editing || !this.hasData) return;
    const cell = e.target.closest?.('.fd-cell');
    if (!cell) return;
    this.cancelClick();
    if (e.detail > 1) return; // the second press of a double-click
    this.pressFrom = this.value;
    this.clickMoved = false;
    const r = cell.getBoundingClientRect();
    const place = Number(cell.dataset.place);
    const delta = e.clientY < r.top + r.height / 2 ? place : -place;
    this.clickTimer = setTimeout(() => {
      this.clickTimer = 0;
      if (this.editing || !this.hasData) return;
      const f = this.change(delta);
      if (f === this.value) return;
      this.clickMoved = true;
      this.opts.onChange?.(f);
    }, CLICK_WAIT_MS);
  }

  cancelClick() {
    clearTimeout(this.clickTimer);
    this.clickTimer = 0;
  }

  // A double-click slower than the wait has tuned once already: the entry starts from the value
  // before that press, and the radio is put back there.
  onDoubleClick(e) {
    e.preventDefault();
    this.cancelClick();
    if (this.clickMoved && this.pressFrom > 0) {
      this.clickMoved = false;
      this.opts.onChange?.(this.pressFrom);
      this.edit(this.pressFrom);
      return;
    }
    this.edit();
  }

  edit(from = this.value) {
    if (this.editing) return;
    this.cancelClick();
    this.editing = true;
    this.latest = undefined;
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'fd-input';
    input.value = khzText(from);
    input.setAttribute('aria-label', t('vfo.typedFreq'));
    input.spellcheck = false;
    let done = false;
    const finish = (commit) => {
      if (done) return;
      done = true;
      const f = commit ? parseFreq(input.value) : undefined;
      input.remove();
      this.digits.hidden = false;
      this.editing = false;
      // show what arrived during the edit, else repaint what was shown
      const shown = this.latest !== undefined ? this.latest : this.value;
      this.value = -1;
      for (const c of this.cells) c.ch = null;
      this.set(shown);
      this.host.focus();
      if (f !== undefined) this.opts.onChange?.(f);
    };
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') { e.preventDefault(); finish(true); }
      else if (e.key === 'Escape') { e.preventDefault(); finish(false); }
    });
    input.addEventListener('blur', () => finish(true));
    input.addEventListener('wheel', (e) => e.stopPropagation());
    input.addEventListener('click', (e) => e.stopPropagation());
    input.addEventListener('dblclick', (e) => e.stopPropagation());
    this.digits.hidden = true;
    this.host.insertBefore(input, this.digits);
    input.focus();
    input.select();
  }
}
