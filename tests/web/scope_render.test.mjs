// The scope renderer outside a browser: canvases that note what is drawn, frames and settings
// sent as the page sends them (by command), and what comes back to the page.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';
import { line, frame, at, BINS } from './spectrum_fixtures.mjs';

// A 2D context that accepts every call and notes the ones that put pixels on the canvas.
function fakeContext(cv) {
  const gradient = { addColorStop() {} };
  const saved = [];
  const own = {
    canvas: cv,
    globalCompositeOperation: 'source-over',
    save: () => { saved.push(own.globalCompositeOperation); },
    restore: () => { own.globalCompositeOperation = saved.pop() ?? 'source-over'; },
    // Points of paths that clear the canvas: the cut corners.
    moveTo: (x, y) => { if (own.globalCompositeOperation === 'destination-out') cv.ops.cleared.push([x, y]); },
    createLinearGradient: () => gradient,
    createRadialGradient: () => gradient,
    createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    getImageData: (x, y, w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4).fill(cv.tag) }),
    translate: (x, y) => { cv.ops.moved.push(y); },
    measureText: (t) => ({ width: 6 * String(t).length }),
    putImageData: () => { cv.ops.put++; },
    drawImage: () => { cv.ops.image++; },
    fillText: (t) => { cv.ops.text.push(String(t)); },
    fill: () => { cv.ops.fill++; },
    clip: () => { cv.ops.clip++; },
    stroke: () => { cv.ops.stroke++; },
  };
  return new Proxy(own, {
    get: (o, k) => (k in o ? o[k] : () => {}),
    set: (o, k, v) => { o[k] = v; return true; },
  });
}

class FakeCanvas {
  static count = 0;

  constructor(w = 300, h = 150) {
    this.width = w;
    this.height = h;
    this.ops = { put: 0, image: 0, fill: 0, stroke: 0, clip: 0, text: [], cleared: [], moved: [] };
    // What its pixels read as, to tell canvases apart.
    this.tag = ++FakeCanvas.count;
    this.ctx = fakeContext(this);
  }
  // As a browser does, the first call's attributes stay with the canvas.
  getContext(kind, attrs) {
    this.attrs ??= attrs || {};
    return this.ctx;
  }
}

globalThis.OffscreenCanvas = FakeCanvas;
globalThis.ImageData ??= class { constructor(data, w, h) { Object.assign(this, { data, width: w, height: h }); } };

const R = await load('scope/scope_render');
const { ScopeRenderer, runCommand, runLoop, packFrame, mergeOptions, frameHeader } = R;
const { OPTION_DEFAULTS } = await load('core/scope_core');

const LOW = 7050000;
const HIGH = 7150000;
const a = at(LOW, HIGH);
const DB = line(-120, a.carrier(7074000, -60), a.band(7100000, 7102700, -80));
const SIZES = { w: 1200, specH: 300, wfH: 140, dpr: 1 };

// cv: the scale's canvas and each pane's opaque one, or with cut corners the pane's own, which
// has them; screen: all of the page's.
function renderer() {
  const screen = { spec: new FakeCanvas(), specBody: new FakeCanvas(), scale: new FakeCanvas(), wf: new FakeCanvas(),
    wfBody: new FakeCanvas() };
  const summaries = [];
  const r = new ScopeRenderer(screen, (s) => summaries.push(s));
  runCommand(r, { t: 'sizes', v: SIZES });
  const pane = (id) => (r.page.cut > 0 ? screen[id] : screen[`${id}Body`]);
  const cv = { get spec() { return pane('spec'); }, scale: screen.scale, get wf() { return pane('wf'); } };
  return { r, cv, screen, summaries };
}

// The frame as the page sends it: header and the levels' buffer.
const send = (r, f, mode = 'USB') => runCommand(r, packFrame(f, mode).msg);

describe('frames sent to the renderer', () => {
  test('a frame by command is ingested and answered with the tuning summary', () => {
    const { r, summaries } = renderer();
    send(r, frame(DB, LOW, HIGH));
    assert.equal(summaries.length, 1);
    const s = summaries[0];
    assert.equal(s.hasData, true);
    assert.equal(s.frame.vfo, Math.round((LOW + HIGH) / 2));
    assert.equal(s.frame.navLow, LOW);
    assert.ok(!('levels' in s.frame), 'the summary carries no levels');
    assert.equal(s.db[a.index(7074000)], -60);
    assert.equal(s.avg.length, BINS);
    assert.ok(s.floor < -110, `floor from the noise (${s.floor})`);
    assert.equal(r.mode, 'USB', 'the receive mode travels with the frame');
    // The summary's lines are copies: the next frame does not change them.
    const before = s.db[a.index(7074000)];
    send(r, frame(line(-120), LOW, HIGH));
    assert.equal(summaries[0].db[a.index(7074000)], before);
    assert.equal(summaries.length, 2);
  });

  test('line buffers handed back with a frame carry the next summary; anything else is left alone', () => {
    const { r, summaries } = renderer();
    send(r, frame(DB, LOW, HIGH));
    const back = ['db', 'avg', 'pk', 'shape'].map((k) => summaries[0][k].buffer);
    const withSpare = (spare) => ({ ...packFrame(frame(DB, LOW, HIGH), 'USB').msg, spare });
    runCommand(r, withSpare(back));
    const s = summaries[1];
    assert.deepEqual(['db', 'avg', 'pk', 'shape'].map((k) => s[k].buffer), back, 'the same buffers, filled again');
    assert.equal(s.db[a.index(7074000)], -60);
    // Wrong counts and sizes are not taken: the summary gets buffers of its own.
    for (const bad of [back.slice(0, 3), [...back.slice(0, 3), new ArrayBuffer(16)], 'x', [1, 2, 3, 4]]) {
      runCommand(r, withSpare(bad));
      const t = summaries.at(-1);
      assert.ok(!back.includes(t.db.buffer), `not reused for ${String(bad)}`);
      assert.equal(t.shape.length, BINS);
    }
  });

  test('packFrame hands over the socket buffer itself, and copies levels that are not one', () => {
    const buf = new ArrayBuffer(878);
    const levels = new Uint8Array(buf, 28, BINS);
    levels[5] = 200;
    const { msg, transfer } = packFrame({ family: 'fix', exact: true, low: 1, high: 2, vfo: 1, spanIdx: 3, modeCode: '1', levels }, 'LSB');
    assert.equal(msg.buf, buf);
    assert.deepEqual(transfer, [buf]);
    assert.equal(msg.offset, 28);
    assert.equal(msg.mode, 'LSB');
    assert.deepEqual(msg.frame, { family: 'fix', exact: true, low: 1, high: 2, vfo: 1, spanIdx: 3, modeCode: '1' });
    for (const [what, lv] of [['a short array', [9, 8, 7]], ['nothing', undefined]]) {
      const p = packFrame({ low: 1, high: 2, levels: lv }, '').msg;
      const got = new Uint8Array(p.buf, p.offset, BINS);
      assert.equal(got.length, BINS, what);
      assert.equal(got[0], lv ? 9 : 0, what);
      assert.equal(got[BINS - 1], 0, what);
    }
    assert.deepEqual(frameHeader({ a: 1, levels: [1] }), { a: 1 });
  });

  test('frames received and frames drawn are counted', () => {
    const { r } = renderer();
    send(r, frame(DB, LOW, HIGH));
    r.draw(0);
    r.draw(16);
    send(r, frame(DB, LOW, HIGH));
    send(r, frame(DB, LOW, HIGH));
    r.draw(32);
    assert.deepEqual(runCommand(r, { t: "stats" }), { framesIn: 3, framesDrawn: 2, draws: 3, ticks: 0 });
  });

  test('unknown and malformed commands are ignored', () => {
    const { r } = renderer();
    for (const m of [null, {}, { t: 'nope' }, { t: '__proto__' }, { t: 'constructor' }]) {
      assert.equal(runCommand(r, m), undefined);
    }
  });
});

describe('settings sent to the renderer', () => {
  test('options are merged and clamped alike on both sides', () => {
    const o = { ...OPTION_DEFAULTS };
    const changed = mergeOptions(o, { speed: 9, def: 0.2, palette: 'turbo', bogus: 1, bright: undefined });
    assert.equal(o.speed, 6);
    assert.equal(o.def, 1);
    assert.equal(o.palette, 'turbo');
    assert.ok(!('bogus' in o));
    assert.equal(o.bright, OPTION_DEFAULTS.bright);
    assert.deepEqual([...changed].sort(), ['def', 'palette', 'speed']);
    assert.equal(mergeOptions(o, null).size, 0);
  });

  test('a new scaleK clears the history; markers, hover, page and fallback reach the drawing', () => {
    const { r, cv } = renderer();
    runCommand(r, { t: 'fallback', centre: 3700000, span: 20000 });
    assert.equal(r.low, 3690000, 'the edges before any frame');
    send(r, frame(DB, LOW, HIGH));
    runCommand(r, { t: 'options', v: { scaleK: 1.05 } });
    assert.equal(r.core.hasData, false);
    runCommand(r, { t: 'markers', v: { rx: 3700000, lo: 3697000, hi: 3700000 } });
    runCommand(r, { t: 'page', v: { skin: 'modern', bodyClass: 'x' } });
    assert.equal(r.page.skin, 'modern');
    runCommand(r, { t: 'hover', v: { x: 100, target: 3699000, sig: { lo: 3698000, hi: 3700000 } } });
    runCommand(r, { t: 'options', v: { reticle: true } });
    cv.scale.ops.text.length = 0;
    r.draw(0);
    assert.ok(cv.scale.ops.text.length > 0, 'the scale is labelled');
    assert.deepEqual(r.sizes, SIZES);
    assert.equal(cv.spec.width, 1200);
    assert.equal(cv.scale.height, 30);
    assert.equal(cv.wf.height, 140);
  });
});

// Every look drawn once with data: a fault in any drawing step shows here, where the browser's
// animation loop would swallow it.
describe('drawing every view', () => {
  const VIEWS = [
    ['flat view', {}],
    ['flat view, peak, instrument background, detect off', { peak: true, bg: 'instrument', detect: 0 }],
    ['flat view, no background, coarse definition', { bg: 'none', def: 4 }],
    ['carpet view', { reliefLvl: 3 }],
    ['deepest carpet', { reliefLvl: 5, sigColor: 'orange' }],
  ];
  for (const [what, opts] of VIEWS) {
    test(what, () => {
      const { r, cv } = renderer();
      runCommand(r, { t: 'options', v: opts });
      runCommand(r, { t: 'markers', v: { rx: 7074000, lo: 7074000, hi: 7076700, tx: 7080000, other: 7090000 } });
      runCommand(r, { t: 'hover', v: { x: 200, target: 7074000, sig: { lo: 7073900, hi: 7074100 } } });
      runCommand(r, { t: 'options', v: { reticle: true } });
      for (let k = 0; k < 4; k++) {
        send(r, frame(DB, LOW + k * 1000, HIGH + k * 1000));
        r.draw(k * 85);
      }
      assert.ok(cv.spec.ops.image + cv.spec.ops.fill > 0, 'the pane is drawn');
      assert.ok(cv.wf.ops.image > 0, 'the waterfall is copied to the screen');
      assert.ok(r.waterfall.ctx.canvas.ops.put > 0, 'waterfall rows are written');
      assert.equal(runCommand(r, { t: 'stats' }).framesDrawn, 4);
    });
  }

  test('the pixels of a canvas are read back by name, nothing for an unknown one', () => {
    const { r } = renderer();
    const px = runCommand(r, { t: 'pixels', canvas: 'wf' });
    assert.equal(px.width, 1200);
    assert.equal(px.data.length, 1200 * 140 * 4);
    assert.equal(runCommand(r, { t: 'pixels', canvas: 'nope' }), null);
  });
});

describe('what a tick redraws', () => {
  test('easing redraws the spectrum alone; a row, markers or hover redraw the waterfall too', () => {
    const { r, screen } = renderer();
    // What reaches the screen, across new sizes.
    const cv = { spec: screen.specBody, wf: screen.wfBody };
    send(r, frame(DB, LOW, HIGH));
    r.waterfall.finish();
    let t = 0;
    r.animate(t += 16);
    send(r, frame(line(-120, a.carrier(7074000, -20)), LOW, HIGH));
    r.waterfall.finish();
    r.animate(t += 16);
    const spec0 = cv.spec.ops.image;
    const wf0 = cv.wf.ops.image;
    for (let k = 0; k < 5; k++) r.animate(t += 16);
    assert.ok(cv.spec.ops.image > spec0, 'the easing spectrum is redrawn');
    assert.equal(cv.wf.ops.image, wf0, 'the still waterfall is left alone');
    for (const [what, m] of [['markers', { t: 'markers', v: { rx: 7074000 } }], ['hover', { t: 'hover', v: { x: 10 } }],
      ['sizes', { t: 'sizes', v: { ...SIZES, wfH: 120 } }], ['redraw', { t: 'redraw' }]]) {
      const before = cv.wf.ops.image;
      runCommand(r, m);
      r.animate(t += 16);
      assert.ok(cv.wf.ops.image > before, what);
    }
    const before = cv.wf.ops.image;
    send(r, frame(DB, LOW, HIGH));
    r.waterfall.finish();
    r.animate(t += 16);
    assert.ok(cv.wf.ops.image > before, 'a new row');
  });

  // What the flat pane draws at one tick after a change: nothing, the strips where the trace
  // moved (clipped to them), or all of it.
  test('the flat pane draws where the trace moved by a pixel, all of it for markers, nothing hidden', () => {
    // Half a dB in one frame moves the averaged line by a fraction of that: under a pixel here.
    const cases = [
      ['a step under a pixel', SIZES, (r) => send(r, frame(line(-120, a.carrier(7074000, -119.5)), LOW, HIGH)), 'nothing'],
      ['a new carrier', SIZES, (r) => send(r, frame(line(-120, a.carrier(7074000, -40)), LOW, HIGH)), 'strips'],
      ['new markers', SIZES, (r) => runCommand(r, { t: 'markers', v: { rx: 7074000 } }), 'all'],
      ['a new carrier, page hidden', SIZES, (r) => {
        runCommand(r, { t: 'visible', v: false });
        send(r, frame(line(-120, a.carrier(7074000, -40)), LOW, HIGH));
      }, 'nothing'],
    ];
    for (const [what, sizes, change, want] of cases) {
      const { r, cv } = renderer();
      runCommand(r, { t: 'sizes', v: sizes });
      runCommand(r, { t: 'options', v: { reliefLvl: 0, range: 45 } });
      send(r, frame(line(-120), LOW, HIGH));
      let t = 0;
      for (let k = 0; k < 30; k++) r.animate(t += 16); // settled
      change(r);
      const before = { ...cv.spec.ops };
      r.animate(t += 16);
      const ops = cv.spec.ops;
      const got = ops.image === before.image && ops.put === before.put ? 'nothing' : ops.clip > before.clip ? 'strips' : 'all';
      assert.equal(got, want, what);
    }
  });

  test('shown again, the page is drawn whole; a cap draws that many images a second', () => {
    const { r, cv } = renderer();
    runCommand(r, { t: 'visible', v: false });
    send(r, frame(DB, LOW, HIGH));
    let t = 0;
    for (let k = 0; k < 10; k++) r.animate(t += 16);
    assert.equal(cv.spec.ops.image + cv.wf.ops.image, 0, 'nothing drawn while hidden');
    runCommand(r, { t: 'visible', v: true });
    r.animate(t += 16);
    assert.ok(cv.spec.ops.image > 0 && cv.wf.ops.image > 0, 'both panes drawn when shown');
    for (const [cap, most] of [[0, 60], [30, 31], [15, 16]]) {
      runCommand(r, { t: 'cap', v: cap });
      const draws = r.stats().draws;
      // A second of animation frames, each with something to draw.
      for (let k = 0; k < 60; k++) { runCommand(r, { t: 'redraw' }); r.animate(t += 1000 / 60); }
      const n = r.stats().draws - draws;
      assert.ok(n <= most && n >= most - 2, `cap ${cap}: ${n} images in a second`);
    }
  });

  // The loop on hand-driven animation frames (queue: those asked for). The waterfall's rows,
  // spread over real time, are written at once.
  function looped(sizes = SIZES) {
    const { r, cv } = renderer();
    runCommand(r, { t: 'sizes', v: sizes });
    const queue = [];
    runLoop(r, (fn) => queue.push(fn));
    let t = 0;
    const run = (n) => {
      for (let k = 0; k < n && queue.length; k++) { r.waterfall.finish(); queue.shift()(t += 16); }
    };
    return { r, cv, queue, run };
  }

  test('the loop sleeps when nothing more moves and wakes on a command or new fonts', () => {
    const { r, queue, run } = looped();
    send(r, frame(DB, LOW, HIGH));
    run(200);
    assert.equal(queue.length, 0, 'settled: no frame asked for');
    for (const [what, wake] of [
      ['a frame', () => send(r, frame(line(-120, a.carrier(7074000, -20)), LOW, HIGH))],
      ['markers', () => runCommand(r, { t: 'markers', v: { rx: 7074000 } })],
      ['redraw', () => runCommand(r, { t: 'redraw' })],
      ['fonts', () => r.fontsChanged()],
    ]) {
      const draws = r.stats().draws;
      wake();
      assert.equal(queue.length, 1, `${what} asks for one frame`);
      wake();
      assert.equal(queue.length, 1, `${what} twice still asks for one`);
      run(200);
      assert.ok(r.stats().draws > draws, `${what} is drawn`);
      assert.equal(queue.length, 0, `${what}: asleep again`);
    }
    // A question changes nothing to draw.
    runCommand(r, { t: 'stats' });
    runCommand(r, { t: 'pixels', canvas: 'wf', x: 0, y: 0, w: 1, h: 1 });
    assert.equal(queue.length, 0, 'questions leave it asleep');
  });

  test('the loop runs while the trace eases in view, not for a hidden one or a hidden page', () => {
    const cases = [
      ['spectrum shown', SIZES, null, true],
      ['waterfall only', { ...SIZES, specH: 0 }, null, false],
      ['page hidden', SIZES, (r) => runCommand(r, { t: 'visible', v: false }), false],
    ];
    for (const [what, sizes, before, awake] of cases) {
      const { r, queue, run } = looped(sizes);
      send(r, frame(line(-120), LOW, HIGH));
      run(200);
      before?.(r);
      send(r, frame(line(-120, a.carrier(7074000, -20)), LOW, HIGH));
      run(2);
      assert.equal(queue.length > 0, awake, what);
    }
  });

  test('a frame that throws keeps the loop going', () => {
    const { r, queue, run } = looped();
    r.animate = () => { throw new Error('bad frame'); };
    run(3);
    assert.equal(queue.length, 1);
  });

  // The view's corners are cleared on whichever canvas reaches them, by the skin's cut.
  const CORNERS = [
    ['both panes', { specH: 300, wfH: 140 }, { spec: ['tl', 'tr'], scale: [], wf: ['bl', 'br'] }],
    ['spectrum only', { specH: 300, wfH: 0 }, { spec: ['tl', 'tr'], scale: ['bl', 'br'], wf: [] }],
    ['waterfall only', { specH: 0, wfH: 140 }, { spec: [], scale: ['tl', 'tr'], wf: ['bl', 'br'] }],
  ];
  for (const [what, sizes, want] of CORNERS) {
    test(`cut corners, ${what}`, () => {
      const { r, cv } = renderer();
      runCommand(r, { t: 'sizes', v: { ...SIZES, ...sizes } });
      runCommand(r, { t: 'page', v: { skin: 'ship', bodyClass: 'scope-cut', cut: 18 } });
      send(r, frame(DB, LOW, HIGH));
      r.draw(0);
      for (const [id, corners] of Object.entries(want)) {
        const c = cv[id];
        const name = ([x, y]) => (y === 0 ? 't' : 'b') + (x === 0 ? 'l' : 'r');
        const seen = c.ops.cleared.filter(([x, y]) => (x === 0 || x === c.width) && (y === 0 || y === c.height));
        assert.deepEqual([...new Set(seen.map(name))].sort(), corners, `${id}: ${JSON.stringify(c.ops.cleared)}`);
      }
      // A square view clears nothing.
      runCommand(r, { t: 'page', v: { bodyClass: '', cut: 0 } });
      for (const c of Object.values(cv)) c.ops.cleared.length = 0;
      r.draw(16);
      for (const [id, c] of Object.entries(cv)) assert.deepEqual(c.ops.cleared, [], id);
    });
  }
});

// Each pane is drawn on an opaque canvas over it, which the compositor need not blend over what
// lies beneath. With cut corners the opaque canvas stops short of the view's outer edge by the
// cut, and the pane's own canvas holds that band, whose corners must show what is behind the view.
describe('the panes on the screen', () => {
  test('the opaque canvas holds the pane, or all but the band of its cut edge, which its own holds', () => {
    const { r, screen } = renderer();
    assert.deepEqual([screen.specBody.attrs.alpha, screen.wfBody.attrs.alpha], [false, false], 'opaque');
    send(r, frame(DB, LOW, HIGH));
    const { w, specH, wfH } = SIZES;
    // Per pane: [canvas, height, the pane's first row on it] for its opaque and its own canvas.
    const LOOKS = [
      [0, { spec: [['specBody', specH, 0], ['spec', 1]], wf: [['wfBody', wfH, 0], ['wf', 1]] }],
      [18, { spec: [['specBody', specH - 18, 18], ['spec', 18, 0]], wf: [['wfBody', wfH - 18, 0], ['wf', 18, wfH - 18]] }],
      [0, { spec: [['specBody', specH, 0], ['spec', 1]], wf: [['wfBody', wfH, 0], ['wf', 1]] }],
    ];
    for (const [cut, panes] of LOOKS) {
      runCommand(r, { t: 'page', v: { cut } });
      for (const c of Object.values(screen)) Object.assign(c.ops, { image: 0, moved: [] });
      r.draw(0);
      for (const [id, parts] of Object.entries(panes)) {
        for (const [name, height, from] of parts) {
          const c = screen[name];
          const what = `cut ${cut}: ${name}`;
          if (from === undefined) {
            assert.equal(c.ops.image, 0, `${what} left alone`);
            assert.deepEqual([c.width, c.height], [1, 1], `${what} holds nothing`);
            continue;
          }
          assert.deepEqual([c.width, c.height], [w, height], `${what} size`);
          assert.ok(c.ops.image > 0, `${what} drawn`);
          assert.deepEqual([...new Set(c.ops.moved)], from ? [-from] : [], `${what} shows the pane from row ${from}`);
        }
        // Read back, the pane is whole, each row from the canvas that shows it.
        const px = runCommand(r, { t: 'pixels', canvas: id });
        assert.equal(px.height, { spec: specH, wf: wfH }[id]);
        const rowOf = Object.fromEntries(parts.filter((p) => p[2] !== undefined).map(([name, , from]) => [name, from]));
        for (const [name, from] of Object.entries(rowOf)) {
          assert.equal(px.data[(from * w) * 4], screen[name].tag, `${id}: row ${from} from ${name}`);
        }
      }
    }
  });

  // A canvas drawn on is composited again: the band is left alone while the trace moves below it.
  test('with cut corners the band is drawn again only where the trace reaches it', () => {
    const { r, screen } = renderer();
    runCommand(r, { t: 'options', v: { reliefLvl: 0, range: 45 } });
    runCommand(r, { t: 'page', v: { cut: 18 } });
    send(r, frame(line(-120), LOW, HIGH));
    let t = 0;
    for (let k = 0; k < 30; k++) r.animate(t += 16); // settled
    for (const [what, level, band] of [['a weak carrier', -105, false], ['a carrier over the top', -40, true]]) {
      const before = [screen.specBody.ops.image, screen.spec.ops.image];
      for (let k = 0; k < 4; k++) {
        send(r, frame(line(-120, a.carrier(7074000, level)), LOW, HIGH));
        for (let j = 0; j < 5; j++) r.animate(t += 16);
      }
      assert.ok(screen.specBody.ops.image > before[0], `${what}: the pane drawn`);
      assert.equal(screen.spec.ops.image > before[1], band, `${what}: the band drawn`);
    }
  });
});

// The carpet's bars are blended in script into one picture a frame, shown on each of the pane's
// canvases under the current line.
test('the carpet is blended once a frame for both canvases, its bars where the signals are', () => {
  const { r, screen } = renderer();
  runCommand(r, { t: 'options', v: { reliefLvl: 3 } });
  runCommand(r, { t: 'page', v: { cut: 18 } });
  for (let k = 0; k < 6; k++) {
    send(r, frame(DB, LOW, HIGH));
    r.draw(k * 85);
  }
  const pic = r.carpet.pic;
  const puts = pic.cv.ops.put;
  const shown = [screen.specBody.ops.image, screen.spec.ops.image];
  r.draw(600);
  assert.equal(pic.cv.ops.put, puts + 1, 'one picture a frame');
  assert.ok(screen.specBody.ops.image > shown[0] && screen.spec.ops.image > shown[1], 'shown on both canvases');
  // The lines are a moment old: each bar stands at its signal's place across nearly the whole width.
  const { w } = SIZES;
  const h = SIZES.specH;
  const decor = r.carpet.decor.px;
  const cols = new Set();
  for (let p = 0; p < w * h; p++) if (pic.px[p] !== decor[p]) cols.add(p % w);
  const SIGNALS = [['the carrier', 0.2, 0.3], ['the band', 0.45, 0.58]];
  for (const [what, lo, hi] of SIGNALS) {
    assert.ok([...cols].some((c) => c >= lo * w && c <= hi * w), `${what} has bars`);
  }
  const stray = [...cols].filter((c) => !SIGNALS.some(([, lo, hi]) => c >= lo * w && c <= hi * w));
  assert.deepEqual(stray, [], 'no bars over the noise');
});

describe('what the flat view draws', () => {
  // The instrument background's lines are the floor and every 6 dB above it; the curve that
  // flattens the noise hides the grid's dB labels only.
  test('the instrument lines and their labels stay with the detect curve on; the grid labels go', () => {
    const drawn = {};
    for (const detect of [0, 2]) {
      const { r } = renderer();
      runCommand(r, { t: 'options', v: { reliefLvl: 0, bg: 'instrument', detect } });
      send(r, frame(DB, LOW, HIGH));
      r.draw(0);
      const ops = r.backdrop.layer.cv.ops;
      drawn[detect] = { strokes: ops.stroke, plus: ops.text.filter((t) => /^\+\d+ dB$/.test(t)),
        grid: ops.text.filter((t) => /^-\d+ dB$/.test(t)).length };
    }
    assert.ok(drawn[0].plus.includes('+6 dB') && drawn[0].grid > 0, JSON.stringify(drawn[0]));
    // The curve steepens the first dB above the floor, so fewer lines fit: the same from the bottom.
    assert.deepEqual(drawn[2].plus.slice(0, 2), ['+6 dB', '+18 dB'], 'the +6 dB labels with the curve on');
    // One stroke for the grid, one per line: the floor and one below and at each label.
    assert.ok(drawn[2].strokes >= 1 + 2 * drawn[2].plus.length, 'the lines with the curve on');
    assert.equal(drawn[2].grid, 0, 'no grid labels with the curve on');
  });

  // A stroke cut at its clip row ends in a hard horizontal edge unless it has faded out by then.
  test('the strokes that stop above the bottom have faded out at their end', () => {
    const { r } = renderer();
    runCommand(r, { t: 'options', v: { reliefLvl: 0 } });
    for (let k = 0; k < 3; k++) { send(r, frame(line(-120, a.band(7070000, 7080000, -50)), LOW, HIGH)); r.draw(k * 85); }
    const h = SIZES.specH;
    const cut = r.trace.rs.strokes.filter((s) => s.clip < h);
    assert.ok(cut.length > 0, 'a strong signal has its white strokes');
    for (const s of cut) {
      const alpha = (y) => s.rows[y * 4 + 3];
      let most = 0;
      for (let y = 0; y < s.clip; y++) most = Math.max(most, alpha(y));
      const last = alpha(Math.max(0, Math.floor(s.clip) - 1));
      assert.ok(last <= 0.25 * most, `opacity ${last} of ${most} just above row ${s.clip}`);
    }
  });
});

describe('waterfall time marks', () => {
  // The label hangs below the newest row; near the ring's end it continues at the ring's top.
  test('a time mark is written whole wherever the newest row lies', () => {
    for (const [what, fromEnd, pieces] of [['mid-ring', 60, 1], ['near the end', 5, 2], ['last row', 1, 2]]) {
      const { r } = renderer();
      send(r, frame(DB, LOW, HIGH));
      r.waterfall.finish();
      const wf = r.waterfall;
      wf.head = wf.h - fromEnd;
      const ops = wf.ctx.canvas.ops;
      ops.text.length = 0;
      r.waterfall.timeMark(Date.UTC(2026, 0, 1, 12, 34, 45));
      assert.deepEqual(ops.text, Array(pieces).fill('12:34:45'), what);
    }
  });
});
