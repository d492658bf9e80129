import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';
import { BINS } from './spectrum_fixtures.mjs';

const m = await load('core/scale_measure');
const { t } = await load('core/texts');

// A band of stations: the same line seen at f and, shifted by `lag` points, at f + n.
const peaks = [120, 260, 300, 410, 555, 600, 720];
function lineAt(shiftPts) {
  const out = new Float32Array(BINS).fill(-120);
  for (const p of peaks) {
    for (let i = 0; i < BINS; i++) {
      const g = (i - (p - shiftPts)) / 3;
      out[i] = Math.max(out[i], -120 + 50 * Math.exp(-g * g));
    }
  }
  return out;
}

test('the correlation finds the real width of the 850 points', () => {
  const e = 100000;
  const n = 25000;
  const u = e / (BINS - 1);
  for (const k of [1, 850 / 790, 1.15]) {
    const lag = n / (k * u);
    const got = m.scaleFromAverages(lineAt(0), lineAt(lag), n, e);
    assert.ok(Math.abs(got - k) < 0.004, `k ${k}: measured ${got}`);
  }
});

test('untrustworthy correlations are refused with the operator\'s message', () => {
  const flat = new Float32Array(BINS).fill(-120);
  assert.throws(() => m.scaleFromAverages(flat, flat, 25000, 100000), { message: t(m.MSG_WEAK) });
  // a shift that gives a factor outside 0.95..1.2 but inside the lag range
  const u = 100000 / (BINS - 1);
  const lag = 25000 / (1.23 * u);
  assert.throws(() => m.scaleFromAverages(lineAt(0), lineAt(lag), 25000, 100000),
    { message: /^Mesure incohérente \(123,\d %\)\. Recommencez sur une porteuse stable\.$/ });
});

// A fake display: frames come from a fake radio that follows setFreq unless told not to.
function rig({ family = 'center', stale = false, follows = true } = {}) {
  const listeners = new Set();
  let tuned = 7100000;
  const tunes = [];
  const timers = [];
  const src = {
    frame: { family, navLow: 7050000, navHigh: 7150000 },
    stale: () => stale,
    addRawListener: (fn) => listeners.add(fn),
    removeRawListener: (fn) => listeners.delete(fn),
  };
  const fake = { setTimeout: (fn) => { timers.push(fn); return timers.length; }, clearTimeout: () => {} };
  const setFreq = (f) => { tunes.push(f); if (follows) tuned = f; };
  const u = 100000 / (BINS - 1);
  // one frame to every listener; the radio's line is shifted by the real scale
  const emit = () => {
    const lag = (tuned - 7100000) / ((850 / 790) * u);
    for (const fn of [...listeners]) fn({ vfo: tuned }, lineAt(lag));
  };
  return { src, fake, setFreq, tunes, emit, fireTimers: () => timers.forEach((t) => t()), listeners };
}

test('a scale measurement tunes away, measures and always tunes back', async () => {
  const r = rig();
  const p = m.measureScale(r.src, r.setFreq, 7100000, r.fake);
  for (let i = 0; i < 40 && r.listeners.size; i++) { r.emit(); await Promise.resolve(); }
  const k = await p;
  assert.ok(Math.abs(k - 850 / 790) < 0.004, `k ${k}`);
  assert.deepEqual(r.tunes, [7125000, 7100000]);
  assert.equal(r.listeners.size, 0);
});

test('a scale measurement fails at once on a stale scope or another window family, without tuning', async () => {
  for (const [opts, msg] of [[{ stale: true }, m.MSG_STALE], [{ family: 'fix' }, m.MSG_FAMILY], [{ family: 'cursor' }, m.MSG_FAMILY]]) {
    const r = rig(opts);
    await assert.rejects(m.measureScale(r.src, r.setFreq, 7100000, r.fake), { message: t(msg) });
    assert.deepEqual(r.tunes, []);
  }
});

test('a radio that does not follow times out and is tuned back', async () => {
  const r = rig({ follows: false });
  const p = m.measureScale(r.src, r.setFreq, 7100000, r.fake);
  for (let i = 0; i < 15; i++) { r.emit(); await Promise.resolve(); }
  assert.deepEqual(r.tunes, [7125000]);
  r.emit();
  r.fireTimers();
  await assert.rejects(p, { message: t(m.MSG_TIMEOUT) });
  assert.deepEqual(r.tunes, [7125000, 7100000]);
  assert.equal(r.listeners.size, 0);
});
