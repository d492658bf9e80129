import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';
import { line, frame, at, BINS } from './spectrum_fixtures.mjs';

const sc = await load('core/scope_core');
const pal = await load('scope/palettes');
const { ScopeCore, SCALE_FT710 } = sc;

const near = (a, b, eps, what) => assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} not within ${eps} of ${b}`);
const flat = (db) => line(db);

test('displayed edges follow scaleK around the frame centre; out-of-range factors count as 1', () => {
  const cases = [
    [SCALE_FT710, 7046203, 7153797],
    [1, 7050000, 7150000],
    [1.3, 7050000, 7150000],
    [0.8, 7050000, 7150000],
    [undefined, 7050000, 7150000],
  ];
  for (const [k, lo, hi] of cases) {
    const c = new ScopeCore({ scaleK: k });
    c.ingest(frame(flat(-120), 7050000, 7150000), 0);
    near(c.low, lo, 1, `low for k=${k}`);
    near(c.high, hi, 1, `high for k=${k}`);
    assert.equal(c.frame.navLow, 7050000);
    assert.equal(c.frame.navHigh, 7150000);
  }
});

test('a new width restarts the averages; a pure move shifts them under the new edges', () => {
  const w = at(7050000, 7150000);
  const i0 = 425;
  const fSig = w.f(i0);
  const sig = line(-120, w.carrier(fSig, -60));
  const c = new ScopeCore({ scaleK: 1, smooth: 9 });
  c.ingest(frame(sig, 7050000, 7150000), 0);
  assert.equal(c.avg[i0], -60);

  // moving the window up by 10 points keeps the signal at its frequency
  const m = 10;
  const dLow = m * w.bin;
  const moved = at(7050000 + dLow, 7150000 + dLow);
  const r = c.ingest(frame(line(-120, moved.carrier(fSig, -60)), 7050000 + dLow, 7150000 + dLow), 85);
  assert.equal(r.cleared, false);
  near(r.shiftFrac, -dLow / 100000, 1e-9, 'waterfall shift');
  assert.equal(c.avg[i0 - m], -60, 'avg follows the signal');
  assert.equal(c.pk[i0 - m], -60);
  assert.equal(c.avg[BINS - 1], c.avg[BINS - 1 - m], 'vacated end repeats the nearest point');

  // a new span: history restarts from this frame
  const r2 = c.ingest(frame(flat(-110), 7000000, 7200000), 170);
  assert.equal(r2.cleared, true);
  assert.equal(c.avg[i0 - m], -110);
  assert.equal(c.settle, 23, 'floors settle with fast weights after a clear');

  // a jump of the left edge by a whole window also restarts
  const r3 = c.ingest(frame(flat(-100), 8000000, 8200000), 255);
  assert.equal(r3.cleared, true);
  assert.equal(c.avg[0], -100);
});

test('smoothing: fast rise over two frames, fast fall, slow noise', () => {
  const cases = [
    // [start dB, next two frames dB, expected avg after the two frames]
    { what: 'fast rise', start: -120, next: -80, check: (a) => a > -100 },
    { what: 'fast fall', start: -60, next: -120, check: (a) => a < -90 },
    { what: 'noise barely moves', start: -120, next: -117, check: (a) => a > -119.9 && a < -119.6 },
  ];
  for (const { what, start, next, check } of cases) {
    const c = new ScopeCore({ scaleK: 1, smooth: 9, auto: false });
    const base = flat(-120);
    c.ingest(frame(base, 7e6, 7.1e6), 0); // floors at -120
    const l = line(-120, (i) => (i >= 400 && i < 450 ? start : -Infinity));
    for (let k = 0; k < 60; k++) c.ingest(frame(l, 7e6, 7.1e6), k);
    const n = line(-120, (i) => (i >= 400 && i < 450 ? next : -Infinity));
    c.ingest(frame(n, 7e6, 7.1e6), 100);
    c.ingest(frame(n, 7e6, 7.1e6), 200);
    assert.ok(check(c.avg[420]), `${what}: avg ${c.avg[420]}`);
    assert.ok(c.pk[420] >= c.avg[420]);
  }
});

test('a rise of the noise floor by more than 12 dB moves both floors at once and restarts the lines', () => {
  const c = new ScopeCore({ scaleK: 1 });
  for (let k = 0; k < 40; k++) c.ingest(frame(flat(-120), 7e6, 7.1e6), k * 85);
  near(c.floor, -120, 0.01, 'floor');
  c.ingest(frame(flat(-100), 7e6, 7.1e6), 40 * 85);
  assert.equal(c.floor, -100);
  assert.equal(c.traceFloor, -100);
  assert.equal(c.avg[100], -100);
  // a smaller rise is followed gradually
  c.ingest(frame(flat(-95), 7e6, 7.1e6), 41 * 85);
  assert.ok(c.floor > -100 && c.floor < -95);
  // with auto off the floors stay put
  c.opts.auto = false;
  const f = c.floor;
  c.ingest(frame(flat(-70), 7e6, 7.1e6), 42 * 85);
  assert.equal(c.floor, f);
});

test('easing moves the drawn line by 1 - e^(-dt/30) and snaps within 0.05 dB', () => {
  const c = new ScopeCore({ scaleK: 1 });
  c.ingest(frame(flat(-120), 7e6, 7.1e6), 0);
  c.avg[5] = -90;
  c.avg[6] = -120.04;
  c.ease(30);
  near(c.disp[5], -120 + 30 * (1 - Math.exp(-1)), 1e-4, 'eased');
  assert.equal(c.disp[6], c.avg[6]);
  c.ease(1000); // limited to 100 ms
  near(c.disp[5], -90 - (30 * Math.exp(-1)) * Math.exp(-100 / 30), 1e-3, 'dt clamp');
});

test('sliding maximum and minimum match a brute-force window', () => {
  const rnd = (() => { let s = 7; return () => ((s = (s * 16807) % 2147483647) / 2147483647); })();
  const src = Float32Array.from({ length: BINS }, () => Math.round(rnd() * 100));
  const out = new Float32Array(BINS);
  const q = new Int32Array(BINS);
  for (const r of [0, 1, 3, 40, 900]) {
    for (const wantMax of [true, false]) {
      sc.slidingExtreme(src, r, out, q, wantMax);
      for (let i = 0; i < BINS; i += 37) {
        const win = src.slice(Math.max(0, i - r), Math.min(BINS, i + r + 1));
        assert.equal(out[i], wantMax ? Math.max(...win) : Math.min(...win), `r=${r} i=${i}`);
      }
    }
  }
});

test('detect curve: flat first 3 dB, steep next 6, slope s above; off passes through', () => {
  const F = -120;
  const cases = [
    [1, 3, F + 1.8], [1, 9, F + 1.8 + 12], [1, 19, F + 1.8 + 12 + 9],
    [2, 3, F + 1.05], [2, 9, F + 1.05 + 18], [3, 9, F + 0.45 + 24], [3, 19, F + 0.45 + 24 + 7],
    [0, 19, F + 19],
  ];
  for (const [lvl, e, want] of cases) near(sc.detectMap(F + e, F, lvl), want, 1e-9, `level ${lvl} at +${e}`);
});

function shaped(db, opts, mode = 'USB', times = [0]) {
  const c = new ScopeCore({ scaleK: 1, detect: 0, fill: 0, envelope: 0, ...opts });
  c.ingest(frame(db, 7e6, 7.1e6), 0);
  let out;
  for (const t of times) out = c.shapeLine(0.05, mode, t);
  return { c, out };
}

test('envelope bridges gaps narrower than its window, not wider ones; level 0 changes nothing', () => {
  const w = at(7e6, 7.1e6); // ~118 Hz per point
  const db = line(-120, w.band(7050000, 7050500, -70), w.band(7050900, 7051400, -70), w.band(7060000, 7060400, -70));
  const gapPoint = w.index(7050700);
  const farPoint = w.index(7055000);
  const plain = shaped(db, { envelope: 0 }).out;
  assert.equal(plain[gapPoint], -120);
  const env = shaped(db, { envelope: 4 }).out; // 1500 Hz window
  assert.ok(env[gapPoint] > -75, `gap bridged: ${env[gapPoint]}`);
  assert.equal(env[farPoint], -120, 'a 4.5 kHz gap stays open');
  const light = shaped(db, { envelope: 1 }).out; // 250 Hz window
  assert.ok(light[gapPoint] < -110, 'a 400 Hz gap stays open with the 250 Hz window');
});

test('dip filling raises a dip inside a voice signal by the chosen fraction, only in voice modes', () => {
  const w = at(7e6, 7.03e6); // ~35 Hz per point
  const dipFrom = 7015000;
  const db = line(-120, (i) => {
    const f = w.f(i);
    if (f < 7014000 || f > 7016500) return -Infinity;
    return f >= dipFrom && f <= dipFrom + 200 ? -100 : -70;
  });
  const dip = w.index(dipFrom + 100);
  for (const [fill, mode, want] of [[2, 'USB', -85], [3, 'LSB', -77.5], [1, 'AM', -92.5], [2, 'CW-U', -100], [0, 'USB', -100], [2, '', -85]]) {
    const c = new ScopeCore({ scaleK: 1, detect: 0, envelope: 0, fill, smooth: 9 });
    c.ingest(frame(db, 7e6, 7.03e6), 0);
    const out = c.shapeLine(0.05, mode, 0);
    near(out[dip], want, 0.01, `fill ${fill} in ${mode}`);
    assert.equal(out[w.index(7014000) - 3], -120, 'outside the signal untouched');
    assert.equal(out[w.index(7014500)], -70, 'top untouched');
  }
});

test('definition keeps the strongest point of each group; narrow canvases keep the strongest per pixel', () => {
  const src = Float32Array.from({ length: BINS }, (_, i) => (i === 101 ? 5 : i % 7));
  const v = new Float32Array(BINS);
  const x = new Float32Array(BINS);
  for (const [n, groups] of [[1, 850], [2, 425], [3, 284], [4, 213]]) {
    assert.equal(sc.groupMax(src, n, v, x), groups, `def ${n}`);
  }
  const g = sc.groupMax(src, 2, v, x);
  assert.equal(v[50], 5); // points 100, 101
  assert.equal(x[50], 100.5);
  const pv = new Float32Array(BINS);
  const px = new Float32Array(BINS);
  const n = sc.perPixelMax(v, x, g, 100, pv, px);
  assert.equal(n, 100);
  assert.equal(Math.max(...pv), 6);
  assert.equal(sc.perPixelMax(v, x, g, 1000, pv, px), g, 'wide canvases keep every group');
});

test('waterfall rows: interpolated when wider than the line, strongest point per pixel when narrower', () => {
  const src = Float32Array.from({ length: BINS }, (_, i) => i);
  const wide = sc.resampleRow(src, 1699, new Float32Array(1699));
  assert.equal(wide[0], 0);
  near(wide[1], 0.5, 1e-6, 'between points');
  assert.equal(wide[1698], 849);
  const narrow = sc.resampleRow(src, 425, new Float32Array(425));
  assert.equal(narrow[0], 1);
  assert.equal(narrow[424], 849);
});

test('waterfall colours: contrast 40 and bright 0 span floor - 6 dB to floor + 58 dB; hot pixels sparkle', () => {
  const floor = -120;
  const opts = { contrast: 40, bright: 0, sigBoost: false };
  const row = Float32Array.from([floor - 6, floor - 20, floor + 7, floor + 9, floor + 58]);
  const out = sc.colorIndices(row, 5, floor, opts, new Uint8Array(5), () => 0);
  // one sparkle per 25 pixels, drawn at the first pixel of each run
  assert.equal(out[0], 0);
  assert.equal(out[1], 0);
  assert.equal(out[2], Math.trunc(13 * 255 / 64));
  assert.equal(out[3], Math.trunc(15 * 255 / 64) + 10);
  assert.equal(out[4], 255);
  const boosted = sc.colorIndices(row, 5, floor, { ...opts, sigBoost: true }, new Uint8Array(5), () => 0.5);
  const uHot = 14 * 255 / 64;
  assert.equal(boosted[3], Math.trunc(uHot + (15 * 255 / 64 - uHot) * 2.2) + 10 + Math.floor(70 * 0.25));
  const bright = sc.colorIndices(row, 5, floor, { ...opts, bright: 10 }, new Uint8Array(5), () => 0);
  assert.ok(bright[2] > out[2], 'brightness moves the window down');
});

test('palettes: stops interpolated over 256 entries, unknown keys use classique', () => {
  const c = pal.paletteRGB('classique');
  assert.deepEqual([...c.slice(0, 3)], [0, 0, 0]);
  assert.deepEqual([...c.slice(255 * 3)], [255, 255, 255]);
  // entry 128 (0.50196) lies between .42 #0022c8 and .52 #0a6cff
  const t = (128 / 255 - 0.42) / 0.1;
  assert.deepEqual([...c.slice(128 * 3, 129 * 3)], [Math.trunc(10 * t), Math.trunc(0x22 + (0x6c - 0x22) * t), Math.trunc(200 + 55 * t)]);
  assert.deepEqual(pal.paletteRGB('nope'), c);
  const turbo = pal.paletteRGB('turbo');
  assert.deepEqual([...turbo.slice(255 * 3)], [0xd9, 0x3a, 0x12]);
  const p32 = pal.palette32('classique');
  assert.equal(p32[255], 0xffffffff);
  assert.equal(p32[0], 0xff000000);
  const set = pal.signalSet('unknown');
  assert.equal(set.fill[0], 'rgba(255,222,90,0.910)');
  assert.equal(pal.signalSet('orange').fill[3], 'rgba(120,28,0,0.595)');
});

test('dip filling joins runs closer than 900 Hz into one signal, not runs further apart', () => {
  const w = at(7e6, 7.03e6); // ~35 Hz per point
  const twoRuns = (gapHz) => line(-120, w.band(7010000, 7010800, -70), w.band(7010800 + gapHz, 7011600 + gapHz, -70));
  const cases = [[600, -95], [1200, -120]];
  for (const [gapHz, want] of cases) {
    const c = new ScopeCore({ scaleK: 1, detect: 0, envelope: 0, fill: 2 });
    c.ingest(frame(twoRuns(gapHz), 7e6, 7.03e6), 0);
    const out = c.shapeLine(0.05, 'USB', 0);
    near(out[w.index(7010800 + gapHz / 2)], want, 0.01, `gap of ${gapHz} Hz`);
  }
});
