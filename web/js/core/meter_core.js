// Meter numbers: scale positions, marks, read-out texts, ballistics and the transmit bars.
// No DOM here.
import { fmt0, fmt1 } from './fmt.js';

export const S0 = -54;
const PEAK_HOLD_MS = 1500;

// Position on the scale, 0 = left end, 1 = right end.
export function position(mode, v) {
  if (mode === 'tx') return Math.min(1, Math.max(0, v / 100));
  if (v <= 0) return Math.max(0, ((v + 54) / 54) * 0.6);
  return Math.min(1, 0.6 + (v / 60) * 0.4);
}

export const MARKS = {
  rx: [[-48, '1'], [-36, '3'], [-24, '5'], [-12, '7'], [0, '9'], [20, '+20'], [40, '+40'], [60, '+60']],
  tx: [[25, '25'], [50, '50'], [75, '75'], [100, '100 W']],
};

export const overRange = (mode, v) => (mode === 'rx' ? v >= 20 : v >= 100);

export function sText(v) {
  if (v <= 0) return 'S' + Math.max(0, Math.round(9 + v / 6));
  return 'S9+' + Math.round(v);
}

export const dbmText = (v) => fmt0(v - 73) + ' dBm';
export const powerText = (v) => fmt0(v) + ' W';

// Scale labels that would print over each other. Each label {text, x, align, size, first}
// is placed in turn, the `first` ones (the scale's ends and S9) before the others from left to
// right: at its size if it keeps `gap` from every label placed, else at the smaller size
// `small` gives for it, else not at all. measure(text, size) gives {width, left, right}: the
// advance, and the ink's extent from the advance's start. Gives each label with the size it
// got, or null where it is dropped.
export function fitLabels(labels, measure, gap, small) {
  const order = labels.map((l, i) => i);
  order.sort((a, b) => (labels[b].first ? 1 : 0) - (labels[a].first ? 1 : 0) || a - b);
  const boxes = [];
  const out = labels.map(() => null);
  for (const i of order) {
    const l = labels[i];
    for (const size of [l.size, small(l.size)]) {
      const m = measure(l.text, size);
      const start = l.align === 'right' ? l.x - m.width : l.align === 'center' ? l.x - m.width / 2 : l.x;
      const x0 = start + m.left;
      const x1 = start + m.right;
      if (boxes.every(([a, b]) => x1 + gap <= a || x0 >= b + gap)) {
        boxes.push([x0, x1]);
        out[i] = { ...l, size };
        break;
      }
    }
  }
  return out;
}

// Panel meter: receive labels on a scale linear in dB from -48 to +40.
export const PANEL_RX = [[-48, 'S1'], [-42, '2'], [-30, '4'], [-24, '5'], [-12, '7'], [-6, '8'], [0, '9'],
  [10, '+10'], [20, '+20'], [40, '+40']];
export const PANEL_TX = [[5, '5'], [25, '25'], [50, '50'], [75, '75'], [100, '100']];

export function panelPosition(mode, v) {
  const p = mode === 'tx' ? v / 100 : (v + 48) / 88;
  return Math.min(1, Math.max(0, p));
}

// The state of the needle: eased value, peak hold, mode switches.
export class Needle {
  constructor() {
    this.mode = 'rx';
    this.target = S0;
    this.shown = S0;
    this.peak = S0;
    this.peakAt = 0;
    this.idle = false;
  }

  setRx(db) {
    this.idle = false;
    if (this.mode === 'tx') { this.mode = 'rx'; this.shown = S0; this.peak = S0; }
    this.target = db;
  }

  setTx(watts) {
    this.idle = false;
    if (this.mode === 'rx') { this.mode = 'tx'; this.shown = 0; this.peak = 0; }
    this.target = watts;
  }

  setIdle() {
    this.mode = 'rx';
    this.target = S0;
    this.idle = true;
  }

  // One animation step; returns how far `shown` moved.
  step(dtMs, now) {
    const dt = Math.min(100, Math.max(0, dtMs));
    const tau = this.target > this.shown ? 20 : 110;
    const before = this.shown;
    this.shown += (this.target - this.shown) * (1 - Math.exp(-dt / tau));
    if (this.shown > this.peak || now - this.peakAt >= PEAK_HOLD_MS) {
      this.peak = this.shown;
      this.peakAt = now;
    }
    return Math.abs(this.shown - before);
  }

  // True when no further step can move `shown` by more than `eps` and the peak sits on it:
  // the animation may sleep until the next reading or the end of the hold.
  settled(eps) {
    return Math.abs(this.target - this.shown) <= eps && Math.abs(this.peak - this.shown) <= eps;
  }

  // When the peak hold ends and the peak falls back to `shown` (ms, same clock as step).
  holdEnds() { return this.peakAt + PEAK_HOLD_MS; }

  // Brings a needle that slept from `from` to `now` to where frames all along would have put it:
  // `shown` eased the rest of its way, and the peak re-taken every 1.5 s meanwhile, so that a
  // fall after a quiet spell keeps the same hold as with frames all along.
  catchUp(from, now) {
    const dt = Math.max(0, now - from);
    if (dt === 0) return;
    const tau = this.target > this.shown ? 20 : 110;
    this.shown += (this.target - this.shown) * (1 - Math.exp(-dt / tau));
    if (this.shown > this.peak) {
      this.peak = this.shown;
      this.peakAt = now;
    } else if (now - this.peakAt >= PEAK_HOLD_MS) {
      this.peakAt += Math.floor((now - this.peakAt) / PEAK_HOLD_MS) * PEAK_HOLD_MS;
      this.peak = this.shown;
    }
  }
}

// Whether the needle or its peak moved by a screen pixel or more since last drawn. at, was:
// {shown, peak} along the scale in canvas pixels (was null: never drawn); perPixel: canvas
// pixels to a screen pixel. The meter's canvas has at least two pixels to each of the screen's,
// and a move of one of them alone shows as a shade, not as motion.
export function needleMoved(at, was, perPixel = 1) {
  return !was || Math.abs(at.shown - was.shown) >= perPixel || Math.abs(at.peak - was.peak) >= perPixel;
}

// What the page feeds the needle from the state mirror.
export function feedNeedle(needle, s) {
  if (s.tx) needle.setTx(s.poW ?? 0);
  else if (!('sDb' in s) && !('poW' in s)) needle.setIdle();
  else needle.setRx(s.sDb ?? S0);
}

const clamp01 = (v) => Math.min(1, Math.max(0, v));

// The three transmit bars: text, bar fraction and state class ('' when not transmitting).
export function txBars(s) {
  if (!s.tx) {
    return { swr: { text: '—', frac: 0, cls: '' }, alc: { text: '—', frac: 0, cls: '' }, comp: { text: '—', frac: 0, cls: '' } };
  }
  const swr = typeof s.swr === 'number' ? s.swr : 1;
  const alc = (typeof s.mAlc === 'number' ? s.mAlc : 0) / 255;
  const comp = typeof s.compDb === 'number' ? s.compDb : 0;
  return {
    swr: { text: fmt1(swr), frac: clamp01((swr - 1) / 2), cls: swr >= 2 ? 'bad' : 'hot' },
    alc: { text: fmt0(100 * alc) + ' %', frac: clamp01(alc), cls: alc > 0.85 ? 'bad' : 'hot' },
    comp: { text: fmt0(comp) + ' dB', frac: clamp01(comp / 20), cls: 'hot' },
  };
}
