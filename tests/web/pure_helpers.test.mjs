import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const controls = await load('ui/controls');
const freq = await load('ui/freq');
const plan = await load('core/band_plan');
const frame = await load('core/frame');

const BANDS = [
  ['160', 1800000, 2000000], ['80', 3500000, 4000000], ['40', 7000000, 7300000], ['30', 10100000, 10150000],
  ['20', 14000000, 14350000], ['17', 18068000, 18168000], ['15', 21000000, 21450000], ['12', 24890000, 24990000],
  ['10', 28000000, 29700000], ['6', 50000000, 54000000], ['GEN', 30000, 56000000], ['MW', 522000, 1710000],
].map(([label, low, high]) => ({ label, name: label + ' m', low, high }));

test('lit band key: inclusive ends, GEN for anything else above 0, nothing at 0', () => {
  const cases = [
    [14000000, '20'], [14350000, '20'], [13999999, 'GEN'], [7074000, '40'], [1000000, 'MW'],
    [50313000, '6'], [60000000, 'GEN'], [30000, 'GEN'], [0, undefined],
  ];
  for (const [f, want] of cases) assert.equal(controls.bandFor(f, BANDS), want, String(f));
  assert.equal(controls.bandFor(14000000, null), undefined);
});

test('delay faders: milliseconds from the radio sit at the nearest step', () => {
  const delays = [30, ...Array.from({ length: 33 }, (_, i) => (i + 1) * 100)];
  const cases = [[30, 0], [60, 0], [70, 1], [100, 1], [150, 1], [160, 2], [3000, 30], [3300, 33], [9999, 33], [0, 0]];
  for (const [ms, want] of cases) assert.equal(controls.nearestIndex(delays, ms), want, `${ms} ms`);
});

test('read-out formats and the AGC match', () => {
  assert.equal(controls.signedHz(150), '+150 Hz');
  assert.equal(controls.signedHz(0), '0 Hz');
  assert.equal(controls.signedHz(-1200), '-1\u202F200 Hz');
  assert.equal(controls.percent255(255), '100 %');
  assert.equal(controls.percent255(128), '50 %');
  assert.equal(controls.hzText(3200), '3\u202F200 Hz');
  const agc = [[5, 4, true], [4, 4, true], [5, 3, false], [3, 3, true], [0, 0, true], [2, 4, false]];
  for (const [v, opt, want] of agc) assert.equal(controls.agcMatch(v, opt), want, `${v} vs ${opt}`);
});

test('digit cells: blank leading 10 MHz, dashes without data, eight digits kept', () => {
  const cases = [
    [7074000, ' 7074000'],
    [14074000, '14074000'],
    [30000, ' 0030000'],
    [0, '--------'],
    [undefined, '--------'],
    [123456789, '23456789'],
    [14074000.6, '14074001'],
  ];
  for (const [hz, want] of cases) assert.equal(freq.cellChars(hz).join(''), want, String(hz));
});

test('segments of each character', () => {
  const cases = [['0', 'abcdef'], ['1', 'bc'], ['2', 'abdeg'], ['3', 'abcdg'], ['4', 'bcfg'], ['5', 'acdfg'],
    ['6', 'acdefg'], ['7', 'abc'], ['8', 'abcdefg'], ['9', 'abcdfg'], ['-', 'g'], [' ', '']];
  for (const [ch, want] of cases) assert.equal(freq.segmentsOf(ch), want, ch);
});

test('tuning is clamped to 30 kHz – 75 MHz; typed-entry and spoken texts', () => {
  assert.equal(freq.clampHz(74500000 + 1000000), 75000000);
  assert.equal(freq.clampHz(29995), 30000);
  assert.equal(freq.clampHz(20000), 30000);
  assert.equal(freq.khzText(14074000), '14074,000');
  assert.equal(freq.khzText(7074500), '7074,500');
  assert.equal(freq.khzText(0), '');
  assert.equal(freq.mhzText(14074000), '14,074000 MHz');
});

test('band plan lookup uses [low, high) segments', () => {
  const cases = [[14099500, 'beacon'], [14350000, undefined], [14349999, 'ssb'], [14070000, 'digi'],
    [1810000, 'cw'], [1809999, undefined], [29600000, 'fm'], [70000000, 'ssb'], [0, undefined]];
  for (const [f, want] of cases) assert.equal(plan.planAt(f), want, String(f));
  for (let i = 1; i < plan.PLAN.length; i++) {
    assert.ok(plan.PLAN[i - 1].high <= plan.PLAN[i].low, `segment ${i} overlaps`);
  }
  for (const s of plan.PLAN) assert.ok(plan.PLAN_NAMES[s.kind] && plan.PLAN_COLORS[s.kind], s.kind);
  assert.equal(plan.DIGI.length, 21);
  assert.ok(plan.DIGI.every((d) => d.mode === 'FT8' || d.mode === 'FT4'));
});

function makeFrame({ size = 878, first = 83, family = 0, flags = 1, lo = 14000000, hi = 14100000, vfo = 14074000,
  span = 6, mode = '2' } = {}) {
  const buf = new ArrayBuffer(size);
  const v = new DataView(buf);
  v.setUint8(0, first);
  if (size > 25) {
    v.setUint8(2, family);
    v.setUint8(3, flags);
    v.setUint32(8, lo, true);
    v.setUint32(12, hi, true);
    v.setUint32(16, vfo, true);
    v.setUint8(24, span);
    v.setUint8(25, mode.charCodeAt(0));
  }
  if (size >= 878) { v.setUint8(28, 11); v.setUint8(877, 99); }
  return buf;
}

test('spectrum frames: header fields read, short or foreign messages ignored', () => {
  const f = frame.parseFrame(makeFrame());
  assert.equal(f.family, 'center');
  assert.equal(f.exact, true);
  assert.equal(f.lo, 14000000);
  assert.equal(f.hi, 14100000);
  assert.equal(f.vfo, 14074000);
  assert.equal(f.span, 6);
  assert.equal(f.mode, '2');
  assert.equal(f.levels.length, 850);
  assert.equal(f.levels[0], 11);
  assert.equal(f.levels[849], 99);
  const families = [[0, 'center'], [1, 'cursor'], [2, 'fix'], [3, 'center'], [255, 'center']];
  for (const [code, want] of families) assert.equal(frame.parseFrame(makeFrame({ family: code })).family, want);
  assert.equal(frame.parseFrame(makeFrame({ flags: 2 })).exact, false);
  assert.equal(frame.parseFrame(makeFrame({ lo: 4000000000 })).lo, 4000000000, 'unsigned');
  assert.equal(frame.parseFrame(makeFrame({ size: 877 })), null);
  assert.equal(frame.parseFrame(makeFrame({ first: 82 })), null);
  assert.equal(frame.parseFrame('S'.repeat(900)), null);
  assert.notEqual(frame.parseFrame(makeFrame({ size: 900 })), null);
});
