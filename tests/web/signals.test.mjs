import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';
import { line, frame, at } from './spectrum_fixtures.mjs';

const { ScopeCore } = await load('core/scope_core');
const sg = await load('core/signals');
const { Recognizer } = sg;

// A display holding one frame (the first frame after a clear is taken as it is).
function view(db, low, high, opts = {}) {
  const core = new ScopeCore({ scaleK: 1, ...opts });
  core.ingest(frame(db, low, high), 0);
  return new Recognizer(core);
}

test('snap steps, round carriers, wheel and drag rules', () => {
  for (const [r, n] of [[0.5, 1], [1, 1], [3, 5], [40, 50], [117.8, 500], [600, 1000], [4000, 5000], [9000, 5000]]) {
    assert.equal(sg.snapStep(r), n, `snap for ${r} Hz/px`);
  }
  for (const [f, want] of [[7100340, 7100000], [7100360, 7100500], [7100640, 7100500], [7100660, 7101000],
    [7100349, 7100000], [7100351, 7100500], [7099640, 7099500], [7099649, 7099500], [7099651, 7100000]]) {
    assert.equal(sg.niceRound(f), want, `niceRound ${f}`);
  }
  for (const [rx, dir, want] of [[7074050, 1, 7074100], [7074050, -1, 7074000], [7074000, 1, 7074100], [7074000, -1, 7073900]]) {
    assert.equal(sg.wheelTarget(rx, 100, dir), want, `wheel ${rx} ${dir}`);
  }
  assert.ok(sg.dragFreq('center', 7100000, 50, 10) < 7100000, 'center: drag right lowers');
  assert.ok(sg.dragFreq('fix', 7100000, 50, 10) > 7100000, 'fix: drag right raises');
  assert.equal(sg.dragFreq('cursor', 7100000, 33, 10), 7100330);
});

const W = at(7000000, 7100000); // about 117.8 Hz per point
const R = 100000 / 1700; // Hz per pixel on a 1700 px view

test('CW: a click near a carrier tunes to its strongest point; Alt, weak signals and far clicks stay plain', () => {
  const sigF = W.f(400);
  const db = line(-120, W.carrier(sigF, -80), W.carrier(W.f(600), -116));
  const rec = view(db, 7000000, 7100000);
  const snapN = sg.snapStep(R);
  const cases = [
    { what: 'near the signal', f: sigF + 5 * R, alt: false, want: Math.round(sigF / snapN) * snapN, sig: true },
    { what: 'Alt held', f: sigF + 5 * R, alt: true, want: Math.round((sigF + 5 * R) / snapN) * snapN, sig: false },
    { what: 'too far away', f: sigF + 20 * R, alt: false, want: Math.round((sigF + 20 * R) / snapN) * snapN, sig: false },
    { what: 'weak signal', f: W.f(600) + R, alt: false, want: Math.round((W.f(600) + R) / snapN) * snapN, sig: false },
  ];
  for (const c of cases) {
    assert.equal(rec.tuneTarget(c.f, R, c.alt, 'CW-U'), c.want, c.what);
    assert.equal(!!rec.lastSig, c.sig, `${c.what}: signal recognised`);
  }
  rec.tuneTarget(sigF, R, false, 'CW-L');
  assert.deepEqual(rec.lastSig, { lo: Math.round(sigF / snapN) * snapN - 120, hi: Math.round(sigF / snapN) * snapN + 120 });
  rec.core.opts.smart = false;
  assert.equal(rec.tuneTarget(sigF + 5 * R, R, false, 'CW-U'), Math.round(sigF / snapN) * snapN, 'CW ignores smart');
});

// A voice signal of known extent over a 30 kHz window (about 35 Hz per point).
const V = at(7130000, 7160000);
const voice = (from, to) => line(-120, V.band(from, to, -80));

test('SSB: the carrier is found from the edge of the signal, on the side of the sideband', () => {
  const carrier = 7145000;
  const cases = [
    { mode: 'USB', db: voice(carrier + 250, carrier + 2700), click: carrier + 1500, want: carrier },
    { mode: 'LSB', db: voice(carrier - 2700, carrier - 250), click: carrier - 1500, want: carrier },
    { mode: 'USB', db: voice(carrier + 300, carrier + 2900), click: carrier + 2000, want: carrier, gap: 900 },
  ];
  for (const c of cases) {
    const rec = view(c.db, 7130000, 7160000, c.gap ? { edgeGap: c.gap } : {});
    assert.equal(rec.tuneTarget(c.click, 17.6, false, c.mode), c.want, `${c.mode} gap ${c.gap ?? 250}`);
    assert.ok(rec.lastSig && rec.lastSig.hi - rec.lastSig.lo > 2000, 'signal extent kept');
  }
});

test('SSB: no carrier for narrow signals, wide spans, smart off or an empty screen', () => {
  const carrier = 7145000;
  const plainOf = (f, r) => Math.round(f / sg.snapStep(r)) * sg.snapStep(r);
  const narrow = view(voice(carrier - 900, carrier - 250), 7130000, 7160000);
  assert.equal(narrow.tuneTarget(carrier - 600, 17.6, false, 'LSB'), plainOf(carrier - 600, 17.6), 'narrower than 1000 Hz');
  const wideWin = at(6750000, 7250000); // 500 kHz: about 589 Hz per point
  const wide = view(line(-120, wideWin.band(7100000, 7103000, -70)), 6750000, 7250000);
  assert.equal(wide.ssbEdge(7101500, -1), null, 'above 400 Hz per point no edge is searched');
  assert.equal(wide.tuneTarget(7101500, 300, false, 'USB'), plainOf(7101500, 300));
  const off = view(voice(carrier + 250, carrier + 2700), 7130000, 7160000, { smart: false });
  assert.equal(off.tuneTarget(carrier + 1500, 17.6, false, 'USB'), carrier + 1500);
  const quiet = view(line(-120), 7130000, 7160000);
  assert.equal(quiet.ssbEdge(carrier, 1), null);
  const outside = view(voice(carrier + 250, carrier + 2700), 7130000, 7160000);
  assert.equal(outside.ssbEdge(7200000, -1), null, 'outside the window');
});

test('AM: the carrier is the strongest point within 2.5 kHz, rounded to a round figure', () => {
  const A = at(7150000, 7250000);
  const carrier = A.f(A.index(7205000) + 1); // a point near 7205.1 kHz
  const db = line(-120, A.band(carrier - 4500, carrier + 4500, -95), A.carrier(carrier, -60));
  const rec = view(db, 7150000, 7250000);
  assert.equal(rec.tuneTarget(carrier + 1800, R, false, 'AM'), 7205000);
  assert.deepEqual(rec.lastSig, { lo: 7202000, hi: 7208000 });
  assert.equal(rec.tuneTarget(carrier + 1800, R, false, 'AM-N'), 7205000);
  assert.equal(rec.tuneTarget(carrier + 4000, R, false, 'FM'), Math.round((carrier + 4000) / 100) * 100, 'other modes plain');
});

test('measureGap reads the distance from a carrier to the edge of the signal beside it', () => {
  const carrier = 7145000;
  const usb = view(voice(carrier + 300, carrier + 2800), 7130000, 7160000);
  const g = usb.measureGap(carrier, -1);
  assert.ok(g !== null && Math.abs(g - 300) < 40, `USB gap ${g}`);
  const lsb = view(voice(carrier - 2800, carrier - 200), 7130000, 7160000);
  const g2 = lsb.measureGap(carrier, 1);
  assert.ok(g2 !== null && Math.abs(g2 - 200) < 40, `LSB gap ${g2}`);
  const far = view(voice(carrier + 1200, carrier + 3700), 7130000, 7160000);
  assert.equal(far.measureGap(carrier, -1), null, 'a gap beyond 800 Hz is no calibration');
});
