import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const mc = await load('core/meter_core');
const NN = '\u202F';

test('scale positions and texts of the S-meter and the power meter', () => {
  const cases = [
    // mode, value, position, big text
    ['rx', -60, 0, 'S0'], ['rx', -54, 0, 'S0'], ['rx', -27, 0.3, 'S5'], ['rx', -12, 0.6 * 42 / 54, 'S7'],
    ['rx', -3, 0.6 * 51 / 54, 'S9'], ['rx', 0, 0.6, 'S9'], ['rx', 10, 0.6 + 0.4 / 6, 'S9+10'], ['rx', 70, 1, 'S9+70'],
    ['tx', -5, 0, '-5 W'], ['tx', 50, 0.5, '50 W'], ['tx', 150, 1, '150 W'],
  ];
  for (const [mode, v, pos, text] of cases) {
    assert.ok(Math.abs(mc.position(mode, v) - pos) < 1e-9, `${mode} ${v}: ${mc.position(mode, v)}`);
    assert.equal(mode === 'rx' ? mc.sText(v) : mc.powerText(v), text);
  }
  assert.equal(mc.dbmText(0), '-73 dBm');
  assert.equal(mc.dbmText(-54), '-127 dBm');
  assert.equal(mc.overRange('rx', 20), true);
  assert.equal(mc.overRange('rx', 0), false);
  assert.equal(mc.overRange('tx', 100), true);
  assert.equal(mc.panelPosition('rx', -48), 0);
  assert.equal(mc.panelPosition('rx', 40), 1);
});

test('needle: fast rise, slow fall, mode switches restart from the left, peak falls back after 1.5 s', () => {
  const n = new mc.Needle();
  n.setRx(0);
  n.step(20, 0);
  assert.ok(Math.abs(n.shown - (-54 + 54 * (1 - Math.exp(-1)))) < 1e-9, 'rise with tau 20 ms');
  for (let t = 0; t < 1000; t += 16) n.step(16, t);
  assert.ok(Math.abs(n.shown) < 0.01);
  n.setRx(-30);
  n.step(110, 1100);
  const fell = -30 * (1 - Math.exp(-100 / 110)); // dt is limited to 100 ms
  assert.ok(Math.abs(n.shown - fell) < 0.02, `fall with tau 110 ms: ${n.shown}`);
  assert.ok(n.peak > -1, 'peak held');
  for (let t = 1116; t < 2000; t += 16) n.step(16, t);
  assert.ok(n.peak > -1, 'still held before 1.5 s');
  for (let t = 2000; t < 2800; t += 16) n.step(16, t);
  assert.ok(Math.abs(n.peak - n.shown) < 1, `peak back to the level: ${n.peak} vs ${n.shown}`);

  n.setRx(20);
  for (let t = 3000; t < 4000; t += 16) n.step(16, t);
  n.setTx(50);
  assert.equal(n.mode, 'tx');
  assert.equal(n.shown, 0, 'transmit restarts from 0 W');
  assert.equal(n.peak, 0);
  n.setRx(-10);
  assert.equal(n.shown, -54);
  n.setIdle();
  assert.equal(n.idle, true);
  assert.equal(n.target, -54);
});

test('the page feeds the needle from the state: power while transmitting, idle without readings', () => {
  const cases = [
    [{ tx: 1, poW: 42, sDb: -10 }, 'tx', 42, false],
    [{ tx: 2 }, 'tx', 0, false],
    [{ tx: 0, sDb: -20 }, 'rx', -20, false],
    [{ tx: 0, poW: 0 }, 'rx', -54, false],
    [{}, 'rx', -54, true],
  ];
  for (const [s, mode, target, idle] of cases) {
    const n = new mc.Needle();
    mc.feedNeedle(n, s);
    assert.deepEqual([n.mode, n.target, n.idle], [mode, target, idle], JSON.stringify(s));
  }
});

test('transmit bars: values, fractions and alarms while transmitting, dashes otherwise', () => {
  const rx = mc.txBars({ tx: 0, swr: 3 });
  for (const k of ['swr', 'alc', 'comp']) assert.deepEqual(rx[k], { text: '—', frac: 0, cls: '' });
  const cases = [
    [{ tx: 1 }, 'swr', { text: '1,0', frac: 0, cls: 'hot' }],
    [{ tx: 1, swr: 2 }, 'swr', { text: '2,0', frac: 0.5, cls: 'bad' }],
    [{ tx: 1, swr: 1.9 }, 'swr', { text: '1,9', frac: 0.45, cls: 'hot' }],
    [{ tx: 1, swr: 5 }, 'swr', { text: '5,0', frac: 1, cls: 'bad' }],
    [{ tx: 1, mAlc: 255 }, 'alc', { text: '100 %', frac: 1, cls: 'bad' }],
    [{ tx: 1, mAlc: 102 }, 'alc', { text: '40 %', frac: 0.4, cls: 'hot' }],
    [{ tx: 1, compDb: 10 }, 'comp', { text: '10 dB', frac: 0.5, cls: 'hot' }],
    [{ tx: 1, compDb: 30 }, 'comp', { text: '30 dB', frac: 1, cls: 'hot' }],
    [{ tx: 1 }, 'comp', { text: '0 dB', frac: 0, cls: 'hot' }],
  ];
  for (const [s, k, want] of cases) {
    const got = mc.txBars(s)[k];
    assert.equal(got.text, want.text, `${k} ${JSON.stringify(s)}`);
    assert.ok(Math.abs(got.frac - want.frac) < 1e-9, `${k} fraction ${got.frac}`);
    assert.equal(got.cls, want.cls);
  }
  assert.equal(mc.powerText(1000), `1${NN}000 W`);
});

test('a needle that sleeps while still and catches up ends where frames all along would have put it', () => {
  // Frames every 16 ms throughout, against frames only while moving and a catch-up on waking.
  const steady = new mc.Needle();
  const sleepy = new mc.Needle();
  const readings = [[0, 0], [600, -30], [5000, -40], [5030, -10], [9100, -48]]; // [ms, dB]
  let slept = null;
  let t = 0;
  for (const [at, db] of readings) {
    for (; t < at; t += 16) {
      steady.step(16, t);
      if (slept === null) {
        sleepy.step(16, t);
        if (sleepy.settled(0.02)) slept = t;
      }
    }
    if (slept !== null) { sleepy.catchUp(slept, t); slept = null; }
    steady.setRx(db);
    sleepy.setRx(db);
    for (const n of [steady, sleepy]) assert.ok(Math.abs(n.shown - steady.shown) < 0.05, `shown at ${t} ms`);
    assert.ok(Math.abs(sleepy.peak - steady.peak) < 0.05, `peak at ${t} ms: ${sleepy.peak} vs ${steady.peak}`);
  }
  // A fall after a quiet spell: the peak stays up for a while instead of following at once.
  for (let u = t; u < t + 100; u += 16) sleepy.step(16, u);
  assert.ok(sleepy.peak > sleepy.shown + 5, `peak held: ${sleepy.peak} over ${sleepy.shown}`);
  assert.ok(!sleepy.settled(0.02), 'the needle is still falling');
});

test('scale labels that would touch are shrunk, else dropped; the ends and S9 go first', () => {
  // Every character 10 units wide at size 10, its ink the whole advance.
  const measure = (text, size) => ({ width: size * text.length, left: 0, right: size * text.length });
  const small = (size) => size * 0.8;
  const at = (xs, texts, first = []) => texts.map((text, i) => ({ text, x: xs[i], align: 'center', size: 10,
    first: first.includes(i) }));
  const cases = [
    // what, labels, expected [text, size] or null per label
    ['room for all', at([0, 40, 80], ['1', '3', '5']), [['1', 10], ['3', 10], ['5', 10]]],
    ['a neighbour too close shrinks', at([0, 28], ['+20', '+40']), [['+20', 10], ['+40', 8]]],
    ['too close even shrunk: dropped', at([0, 20, 40], ['+20', '+40', '+60'], [2]),
      [['+20', 10], null, ['+60', 10]]],
    ['the first ones win over their left neighbours', at([0, 8], ['7', '9'], [1]), [null, ['9', 10]]],
  ];
  for (const [what, labels, want] of cases) {
    const got = mc.fitLabels(labels, measure, 1, small).map((l) => (l ? [l.text, l.size] : null));
    assert.deepEqual(got, want, what);
  }
  // Alignment: a right-aligned end label reaches left of its point by its width.
  const ends = [{ text: '75', x: 75, align: 'center', size: 10 }, { text: '100 W', x: 100, align: 'right', size: 10, first: true }];
  assert.deepEqual(mc.fitLabels(ends, measure, 1, small).map((l) => l && l.text), [null, '100 W']);
});

test('the needle counts as moved by a screen pixel, in canvas pixels per screen pixel', () => {
  const cases = [
    // at, was, canvas pixels per screen pixel, moved
    [{ shown: 10, peak: 10 }, null, 2, true],
    [{ shown: 10, peak: 10 }, { shown: 10, peak: 10 }, 1, false],
    [{ shown: 11, peak: 10 }, { shown: 10, peak: 10 }, 1, true],
    [{ shown: 11.5, peak: 10 }, { shown: 10, peak: 10 }, 2, false],
    [{ shown: 8, peak: 10 }, { shown: 10, peak: 10 }, 2, true],
    [{ shown: 10, peak: 12.5 }, { shown: 10, peak: 10 }, 2, true],
    [{ shown: 10, peak: 9.2 }, { shown: 10, peak: 10 }, 1, false],
  ];
  for (const [at, was, per, moved] of cases) {
    assert.equal(mc.needleMoved(at, was, per), moved, `${JSON.stringify(at)} from ${JSON.stringify(was)} at ${per}`);
  }
});
