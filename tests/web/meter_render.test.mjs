import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

// A 2D context that draws nothing: it keeps what is set on it, counts full redraws (each starts
// with clearRect) and answers what the drawing asks of it.
function fakeContext(count) {
  const answers = {
    createLinearGradient: () => ({ addColorStop() {} }),
    createRadialGradient: () => ({ addColorStop() {} }),
    measureText: () => ({ width: 10 }),
    clearRect: () => { count.draws++; },
    getImageData: (x, y, w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
  };
  return new Proxy({}, {
    get: (t, k) => (k in t ? t[k] : answers[k] || (() => {})),
    set: (t, k, v) => { t[k] = v; return true; },
  });
}

const count = { draws: 0 };
const spare = { draws: 0 };
globalThis.OffscreenCanvas = class {
  constructor(w, h) { this.width = w; this.height = h; }
  getContext() { return fakeContext(spare); }
};
const { MeterRenderer, lookOf, runMeterCommand } = await load('meter/meter_render');

test('the look follows the page body: kind, panel and modern skins, colour, readiness', () => {
  const cases = [
    // skin, classes, smcolor, expected fields
    ['', ['sk-ready'], 'orange', { ready: true, kind: 'bar', panel: false, noBg: false, blue: false, short: false }],
    ['', ['futur'], 'orange', { ready: false, kind: 'bar', short: true }],
    ['modern', ['sk-ready', 'smetre'], 'orange', { kind: 'panel', panel: true, modern: true, noBg: true }],
    ['ship', ['sk-ready', 'smvu'], 'bleu', { kind: 'arc', panel: true, modern: true, blue: true }],
    ['dalleso', ['sk-ready'], 'orange', { panel: true, modern: false, short: true }],
    ['', ['sk-ready', 'smnobg'], 'orange', { panel: false, noBg: true }],
    ['darkred', ['sk-ready'], 'orange', { blue: true }],
  ];
  for (const [skin, classes, smcolor, want] of cases) {
    const look = lookOf(skin, classes, smcolor);
    for (const [k, v] of Object.entries(want)) assert.equal(look[k], v, `${skin} ${classes} ${k}`);
  }
});

test('the meter animates only while its needle or its peak moves, and drops the peak after its hold', () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  const realNow = performance.now;
  let now = 1000;
  performance.now = () => now;
  try {
    let queue = [];
    const canvas = { width: 0, height: 0, getContext: () => fakeContext(count) };
    const r = new MeterRenderer(canvas, (fn) => { queue.push(fn); return queue.length; });
    // Frames every 16 ms for `ms`, as long as the meter asks for them; gives how many ran.
    const run = (ms) => {
      let n = 0;
      for (const end = now + ms; now < end && queue.length; n++) {
        now += 16;
        const fns = queue;
        queue = [];
        for (const fn of fns) fn(now);
      }
      return n;
    };
    const send = (m) => runMeterCommand(r, m);

    send({ t: 'size', v: { w: 680, h: 144, ratio: 2 } });
    run(100);
    assert.equal(count.draws, 0, 'nothing drawn before the skin is on');
    assert.equal(queue.length, 0, 'and no frames asked for');

    send({ t: 'look', v: lookOf('', ['sk-ready'], 'orange') });
    run(100);
    assert.equal(count.draws, 1, 'drawn once when the skin is on');
    assert.equal(queue.length, 0, 'a still needle sleeps');

    send({ t: 'feed', s: { tx: 0, sDb: 0 } });
    const rising = run(1000);
    assert.ok(Math.abs(r.n.shown) <= 0.02, `risen to S9: ${r.n.shown}`);
    assert.equal(queue.length, 0, 'asleep once risen');
    assert.ok(rising < 30, `frames only while rising: ${rising}`);
    assert.ok(count.draws > 5, 'the rise is drawn');

    send({ t: 'feed', s: { tx: 0, sDb: -30 } });
    const fellAt = now;
    run(3000);
    assert.equal(queue.length, 0, 'asleep once fallen');
    assert.ok(now - fellAt < 1500, 'the needle settles before the hold ends');
    assert.ok(r.n.peak > -1, `the peak is held at S9: ${r.n.peak}`);
    const draws = count.draws;
    now = fellAt + 1600;
    mock.timers.tick(1600);
    assert.equal(queue.length, 1, 'the end of the hold asks for a frame');
    run(100);
    assert.ok(Math.abs(r.n.peak - r.n.shown) <= 0.02, `the peak falls back: ${r.n.peak}`);
    assert.equal(count.draws, draws + 1, 'and is drawn');
    assert.equal(queue.length, 0);

    // A mode switch restarts the needle from the left end and wakes the loop.
    send({ t: 'feed', s: { tx: 1, poW: 50 } });
    assert.equal(r.n.mode, 'tx');
    assert.ok(run(1000) > 3);
    assert.ok(Math.abs(r.n.shown - 50) <= 0.02);
    const px = runMeterCommand(r, { t: 'pixels', x: 0, y: 0, w: 2, h: 1 });
    assert.deepEqual([px.width, px.height, px.data.length], [2, 1, 8]);
  } finally {
    performance.now = realNow;
    mock.timers.reset();
  }
});

// A meter whose animation frames the test runs: `frames(n)` runs up to n of them, 16 ms apart on
// `clock`, while the meter asks for them; `pending()` is how many it has asked for.
function handDrivenMeter(seen, clock) {
  let queue = [];
  const canvas = { width: 0, height: 0, getContext: () => fakeContext(seen) };
  const r = new MeterRenderer(canvas, (fn) => { queue.push(fn); return queue.length; });
  const frames = (n) => {
    for (let k = 0; k < n && queue.length; k++) {
      const fns = queue;
      queue = [];
      for (const fn of fns) fn(clock.t += 16);
    }
  };
  return { r, frames, pending: () => queue.length };
}

test('a needle moving by less than a pixel is not drawn; a hidden meter sleeps and is drawn when shown', () => {
  const realNow = performance.now;
  const clock = { t: 1000 };
  performance.now = () => clock.t;
  const { r, frames, pending } = handDrivenMeter(count, clock);
  const send = (m) => runMeterCommand(r, m);
  // 680 device px for 0 to S9+60: a pixel is about a quarter of a dB.
  send({ t: 'size', v: { w: 680, h: 144, ratio: 2 } });
  send({ t: 'look', v: lookOf('', ['sk-ready'], 'orange') });
  send({ t: 'feed', s: { tx: 0, sDb: -20 } });
  frames(200);
  // A new reading is drawn (its read-out changes), then each frame that moved the needle by
  // a pixel or more: a tenth of a dB is far less than that.
  for (const [what, sDb, fewest, most] of [['a tenth of a dB up', -19.9, 1, 1], ['three dB down', -23, 3, 40]]) {
    const draws = count.draws;
    send({ t: 'feed', s: { tx: 0, sDb } });
    frames(200);
    const n = count.draws - draws;
    assert.ok(n >= fewest && n <= most, `${what}: drawn ${n} times`);
  }
  send({ t: 'visible', v: false });
  send({ t: 'feed', s: { tx: 0, sDb: 10 } });
  frames(50);
  assert.equal(pending(), 0, 'no frames asked for while hidden');
  const draws = count.draws;
  send({ t: 'visible', v: true });
  frames(200);
  assert.ok(count.draws > draws, 'drawn when shown');
  assert.ok(Math.abs(r.n.shown - 10) < 0.05, `and the needle has reached the reading: ${r.n.shown}`);
  performance.now = realNow;
});

// On a screen of pixel ratio 1 the meter's canvas has two pixels to each of the screen's: the
// falling needle is drawn once per screen pixel it passes, and at rest exactly where it stopped.
test('a moving needle is drawn per screen pixel, a settled one where it stopped', () => {
  const realNow = performance.now;
  const clock = { t: 1000 };
  performance.now = () => clock.t;
  try {
    const fall = (dpr, sDb) => {
      const seen = { draws: 0 };
      const { r, frames, pending } = handDrivenMeter(seen, clock);
      runMeterCommand(r, { t: 'size', v: { w: 680, h: 144, ratio: 2, dpr } });
      runMeterCommand(r, { t: 'look', v: lookOf('', ['sk-ready'], 'orange') });
      runMeterCommand(r, { t: 'pose', v: { mode: 'rx', target: -10, shown: -10, peak: -10, peakAt: clock.t, idle: false } });
      frames(10);
      const before = seen.draws;
      // The needle falls slowly: its last steps are under a screen pixel.
      runMeterCommand(r, { t: 'feed', s: { tx: 0, sDb } });
      frames(400);
      assert.equal(pending(), 0, `ratio ${dpr}, to ${sDb}: asleep once fallen`);
      const at = r.pixelsAt();
      assert.ok(Math.abs(at.shown - r.drawnAt.shown) < 1,
        `ratio ${dpr}, to ${sDb}: drawn where it stopped (${at.shown}, drawn ${r.drawnAt.shown})`);
      return seen.draws - before;
    };
    let fine = 0;
    let coarse = 0;
    for (const sDb of [-15, -16, -19, -22]) {
      fine += fall(2, sDb);
      coarse += fall(1, sDb);
    }
    assert.ok(fine > 40, `the falls are drawn: ${fine} times`);
    assert.ok(coarse < 0.8 * fine, `per screen pixel, fewer draws: ${coarse} against ${fine} per canvas pixel`);
  } finally {
    performance.now = realNow;
  }
});

// A context that notes the text written and the lines stroked, with the state they were drawn in.
// Text is measured as a serif's bold digits: 0.7 of the font size per character.
function recordingContext(notes) {
  const state = { font: '10px x', textAlign: 'start', lineWidth: 1, strokeStyle: '#000' };
  const size = () => Number(/([\d.]+)px/.exec(state.font)[1]);
  const answers = {
    createLinearGradient: () => ({ addColorStop() {} }),
    createRadialGradient: () => ({ addColorStop() {} }),
    measureText: (t) => ({ width: 0.7 * size() * t.length }),
    fillText: (text, x, y) => notes.text.push({ text, x, y, align: state.textAlign, width: 0.7 * size() * text.length }),
    stroke: () => notes.strokes.push({ width: state.lineWidth, style: state.strokeStyle }),
  };
  return new Proxy(state, {
    get: (t, k) => (k in t ? t[k] : answers[k] || (() => {})),
    set: (t, k, v) => { t[k] = v; return true; },
  });
}

test('scale labels never print over each other; the arc needle is 5 px wide', () => {
  const notes = { text: [], strokes: [] };
  const Spare = globalThis.OffscreenCanvas;
  globalThis.OffscreenCanvas = class {
    constructor(w, h) { this.width = w; this.height = h; }
    getContext() { return recordingContext(notes); }
  };
  try {
    // The meter's canvas at 1920 x 1080 (about 340 x 72 CSS px) and narrower ones.
    const cases = [];
    for (const width of [340, 300, 260]) {
      for (const [skin, classes] of [['', []], ['hex', []], ['modern3', ['smvu']]]) {
        for (const feed of [{ tx: 0, sDb: -20 }, { tx: 1, poW: 50 }]) cases.push({ width, skin, classes, feed });
      }
    }
    for (const { width, skin, classes, feed } of cases) {
      const what = `${width} px, skin "${skin}", ${feed.tx ? 'transmit' : 'receive'}`;
      const canvas = { width: 0, height: 0, getContext: () => recordingContext(notes) };
      const r = new MeterRenderer(canvas, () => 1);
      runMeterCommand(r, { t: 'size', v: { w: width * 2, h: (classes.length ? 110 : 72) * 2, ratio: 2 } });
      runMeterCommand(r, { t: 'look', v: lookOf(skin, ['sk-ready', ...classes], 'orange') });
      runMeterCommand(r, { t: 'feed', s: feed });
      notes.text.length = 0;
      notes.strokes.length = 0;
      r.frame(performance.now() + 5000);
      // Scale labels: those written more than once per frame-less still picture, i.e. every text
      // but the read-outs, which stand apart at the right.
      const scale = notes.text.filter((t) => !/^(S\d|—|-?\d+ dBm|puissance|\d+ W$)/.test(t.text) || t.text === '100 W');
      const box = (t) => {
        const x0 = t.align === 'right' ? t.x - t.width : t.align === 'center' ? t.x - t.width / 2 : t.x;
        return [x0, x0 + t.width];
      };
      for (let i = 0; i < scale.length; i++) {
        for (let j = i + 1; j < scale.length; j++) {
          const [a, b] = [box(scale[i]), box(scale[j])];
          const apart = a[1] <= b[0] || b[1] <= a[0] || Math.abs(scale[i].y - scale[j].y) > 20;
          assert.ok(apart, `${what}: "${scale[i].text}" over "${scale[j].text}"`);
        }
      }
      const ends = feed.tx ? ['PO', '100 W'] : ['S', '9'];
      for (const e of ends) assert.ok(scale.some((t) => t.text === e), `${what}: "${e}" kept among ${scale.map((t) => t.text)}`);
      if (classes.includes('smvu')) {
        const needle = notes.strokes.filter((s) => s.style === '#ffd23c');
        assert.deepEqual(needle.map((s) => s.width), [10], `${what}: the needle at 5 CSS px (pixel ratio 2)`);
      }
    }
  } finally {
    globalThis.OffscreenCanvas = Spare;
  }
});
