import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const tr = await load('scope/trace_raster');
const { SUB, TraceLayer, lineBuckets, columnSpans, lineAtColumns, solidRows, fadeRows, blendRect } = tr;

const W = 40;
const H = 30;
const rgba = (p) => [p & 255, (p >>> 8) & 255, (p >>> 16) & 255, p >>> 24];

// A polyline over the whole width, through the given y values at evenly spaced x.
function polyline(ys) {
  const xs = Float32Array.from(ys, (_, i) => (i * W) / (ys.length - 1));
  return { xs, ys: Float32Array.from(ys), count: ys.length };
}

// Everything the page computes before painting: the fill line and the strokes' spans.
function scene(ys, strokeDefs) {
  const { xs, ys: y, count } = polyline(ys);
  const yAt = new Float32Array(W);
  lineAtColumns(xs, y, count, W, yAt);
  const qMin = new Float32Array(W * SUB);
  const qMax = new Float32Array(W * SUB);
  lineBuckets(xs, y, count, W, qMin, qMax);
  const strokes = strokeDefs.map(({ r, rows, alpha = 1, clip = H }) => {
    const s = { top: new Float32Array(W), bot: new Float32Array(W), r, rows, alpha, clip };
    columnSpans(qMin, qMax, W, Math.max(0.5, r), s.top, s.bot);
    return s;
  });
  return { yAt, strokes };
}

const FILL = solidRows(H, 0, 0, 255, 255);
const LINE = solidRows(H, 255, 255, 255, 255);
const GLOW = solidRows(H, 255, 200, 0, 128);

test('the line is bucketed by quarter pixels and read at column centres', () => {
  const { xs, ys, count } = polyline([10, 10, 20, 20, 20]); // points at x = 0, 10, 20, 30, 40
  const qMin = new Float32Array(W * SUB);
  const qMax = new Float32Array(W * SUB);
  lineBuckets(xs, ys, count, W, qMin, qMax);
  // flat part: one value; the slope from x=10 to 20 rises 1 per pixel
  assert.equal(qMin[5 * SUB], 10);
  assert.equal(qMax[5 * SUB], 10);
  assert.equal(qMin[12 * SUB], 12);
  assert.equal(qMax[12 * SUB + SUB - 1], 13);

  const top = new Float32Array(W);
  const bot = new Float32Array(W);
  columnSpans(qMin, qMax, W, 0.5, top, bot);
  assert.deepEqual([top[12], bot[12]], [12, 13], 'a column spans what the line does inside it');
  columnSpans(qMin, qMax, W, 2.5, top, bot);
  assert.deepEqual([top[12], bot[12]], [10, 15], 'a wider reach takes in the neighbours');

  const yAt = new Float32Array(W);
  lineAtColumns(xs, ys, count, W, yAt);
  assert.equal(yAt[12], 12.5);
  assert.equal(yAt[0], 10);

  // a line that covers only part of the width leaves the rest without a value
  lineAtColumns(Float32Array.of(5, 15), Float32Array.of(3, 3), 2, W, yAt);
  assert.ok(Number.isNaN(yAt[2]) && Number.isNaN(yAt[20]));
  assert.equal(yAt[10], 3);
  lineBuckets(Float32Array.of(5, 15), Float32Array.of(3, 3), 2, W, qMin, qMax);
  assert.equal(qMin[30 * SUB], Infinity);
});

test('the fill covers the rows below the line, its top pixel in proportion', () => {
  const L = new TraceLayer(W, H);
  const { yAt } = scene(Array(5).fill(20.25), []);
  L.paint(yAt, FILL, []);
  const px = (x, y) => rgba(L.px[y * W + x]);
  assert.deepEqual(px(10, 19), [0, 0, 0, 0], 'clear above the line');
  assert.deepEqual(px(10, 20), [0, 0, 255, 191], 'three quarters of the top pixel');
  assert.deepEqual(px(10, 21), [0, 0, 255, 255]);
  assert.deepEqual(px(10, H - 1), [0, 0, 255, 255]);
});

test('strokes are laid over the fill in order, and stop at their clip row', () => {
  const L = new TraceLayer(W, H);
  const { yAt, strokes } = scene(Array(5).fill(20.5), [{ r: 2, rows: GLOW, alpha: 0.5 }, { r: 0.5, rows: LINE }]);
  L.paint(yAt, FILL, strokes);
  const px = (y) => rgba(L.px[y * W + 10]);
  assert.deepEqual(px(20), [255, 255, 255, 255], 'the line on top');
  // the glow alone above the fill: its colour at a quarter opacity
  assert.deepEqual(px(18), [255, 200, 0, 32]);
  // the glow over the opaque fill: a mix, still opaque
  const [r, g, b, a] = px(22);
  assert.equal(a, 255);
  assert.ok(r > 20 && r < 50 && b > 200, `glow over fill ${[r, g, b]}`);
  assert.deepEqual(px(10), [0, 0, 0, 0]);

  const C = new TraceLayer(W, H);
  const clipped = scene(Array(5).fill(10.5), [{ r: 2, rows: LINE, clip: 10 }]);
  C.paint(clipped.yAt, FILL, clipped.strokes);
  assert.deepEqual(rgba(C.px[9 * W + 10]), [255, 255, 255, 255]);
  assert.deepEqual(rgba(C.px[11 * W + 10]), [0, 0, 255, 255], 'below the clip only the fill');
});

test('painting over an old picture gives the picture of a fresh layer; the dirty rows are the changed ones', () => {
  const strokes = [{ r: 2.2, rows: GLOW, alpha: 0.4 }, { r: 0.7, rows: LINE }, { r: 1, rows: LINE, clip: 12 }];
  const spiky = [25, 24, 3, 26, 25, 18, 25, 27, 2, 25, 24];
  const cases = [
    ['the line rises', [25, 25, 25, 25, 25], [10, 12, 8, 11, 9]],
    ['the line falls', [5, 8, 4, 9, 6], [26, 27, 25, 28, 26]],
    ['a signal appears and goes', [25, 25, 25, 25, 25, 25, 25], spiky],
    ['a signal goes', spiky, [25, 25, 25, 25, 25, 25, 25]],
    ['the line leaves the pane', [20, 21, 22], [40, 45, 50]],
    ['the line comes back', [40, 45, 50], [20, 21, 22]],
  ];
  for (const [what, before, after] of cases) {
    const L = new TraceLayer(W, H);
    const a = scene(before, strokes);
    L.paint(a.yAt, FILL, a.strokes);
    const old = L.px.slice();
    const b = scene(after, strokes);
    L.paint(b.yAt, FILL, b.strokes);
    const fresh = new TraceLayer(W, H);
    fresh.paint(b.yAt, FILL, b.strokes);
    assert.deepEqual(L.px, fresh.px, what);
    for (let c = 0; c < W; c++) {
      const changed = [];
      for (let y = 0; y < H; y++) {
        const i = y * W + c;
        if (old[i] !== L.px[i]) {
          changed.push(y);
          assert.ok(y >= L.dirtyTop[c] && y < L.dirtyBot[c], `${what}: (${c}, ${y}) changed outside the dirty rows`);
        }
      }
      // and no wider: the dirty rows are what is copied to the screen again
      const span = changed.length ? [changed[0], changed.at(-1) + 1] : [0, 0];
      assert.deepEqual([L.dirtyTop[c], L.dirtyBot[c]], span, `${what}: dirty rows of column ${c}`);
    }
  }
});

test('painted with a still distance, columns that moved less keep their picture, the others are repainted', () => {
  const strokes = [{ r: 2.2, rows: GLOW, alpha: 0.4 }, { r: 0.7, rows: LINE }];
  const flat = Array(W + 1).fill(20);
  const raised = flat.map((y, i) => (i < 5 ? 18 : y));
  const cases = [
    // what, line before, line after, strokes after, whether a column is repainted (undefined:
    // either, where the raised part's slope and glow reach)
    ['a third of a pixel everywhere', flat, flat.map((y) => y + 0.3), strokes, () => false],
    ['two pixels at the left end only', flat, raised, strokes, (c) => (c < 4 ? true : c >= 12 ? false : undefined)],
    ['other strokes', flat, flat.map((y) => y + 0.3), [{ r: 1, rows: LINE }], () => true],
  ];
  for (const [what, before, after, strokesAfter, repainted] of cases) {
    const L = new TraceLayer(W, H);
    const a = scene(before, strokes);
    L.paint(a.yAt, FILL, a.strokes, 1);
    const old = L.px.slice();
    const b = scene(after, strokesAfter);
    L.paint(b.yAt, FILL, b.strokes, 1);
    const fresh = new TraceLayer(W, H);
    fresh.paint(b.yAt, FILL, b.strokes);
    for (let c = 0; c < W; c++) {
      const col = (px) => Array.from({ length: H }, (_, y) => px[y * W + c]);
      if (repainted(c)) assert.deepEqual(col(L.px), col(fresh.px), `${what}: column ${c} as painted afresh`);
      else if (repainted(c) === false) {
        assert.deepEqual(col(L.px), col(old), `${what}: column ${c} kept`);
        assert.equal(L.dirtyBot[c], L.dirtyTop[c], `${what}: column ${c} not dirty`);
      }
    }
  }
});

test('columns without a line are cleared, and new fill colours repaint everything', () => {
  const L = new TraceLayer(W, H);
  const a = scene([10, 10, 10], []);
  L.paint(a.yAt, FILL, []);
  const none = new Float32Array(W).fill(NaN);
  L.paint(none, FILL, []);
  assert.ok(L.px.every((p) => p === 0), 'nothing left of the old fill');

  L.paint(a.yAt, FILL, []);
  const red = solidRows(H, 255, 0, 0, 255);
  L.paint(a.yAt, red, []);
  assert.deepEqual(rgba(L.px[(H - 1) * W + 5]), [255, 0, 0, 255], 'the deep rows take the new colour too');

  L.clear();
  assert.ok(L.px.every((p) => p === 0));
  L.paint(a.yAt, red, []);
  assert.deepEqual(rgba(L.px[(H - 1) * W + 5]), [255, 0, 0, 255], 'a cleared layer paints whole columns again');
});

test('the white fade runs from opaque to clear between its rows', () => {
  const rows = fadeRows(10, 2, 6);
  const alpha = (y) => rows[y * 4 + 3];
  assert.deepEqual([alpha(0), alpha(1), alpha(6), alpha(9)], [255, 255, 0, 0]);
  assert.ok(alpha(3) > alpha(4) && alpha(4) > alpha(5) && alpha(5) > 0);
});

// The part of pixel (c, row) a rectangle covers, by geometry. A blend is within 1.5 of the exact
// mix: its weight is in 256ths and its result rounded down.
const cover = (c, row, x, y, w, h) => Math.max(0, Math.min(c + 1, x + w) - Math.max(c, x))
  * Math.max(0, Math.min(row + 1, y + h) - Math.max(row, y));

test('a blended rectangle covers its pixels in proportion and leaves the rest, edges and borders included', () => {
  const w = 8;
  const h = 6;
  const BG = [255, 40, 0];
  const bg = (0xff << 24) | (BG[2] << 16) | (BG[1] << 8) | BG[0];
  const CASES = [
    ['whole pixels, opaque', [2, 1, 3, 2], 1],
    ['whole pixels, half seen', [2, 1, 3, 2], 0.5],
    ['a quarter pixel off on each side', [1.25, 1.75, 2.5, 2.5], 0.8],
    ['within one row', [3, 2.2, 2, 0.5], 1],
    ['within one pixel', [4.3, 3.1, 0.4, 0.6], 0.9],
    ['over the left and top borders', [-2.5, -1.5, 4, 3], 1],
    ['over the right and bottom borders', [6.5, 4.5, 4, 4], 0.7],
    ['wholly outside', [9, 0, 2, 2], 1],
    ['no opacity', [2, 1, 3, 2], 0],
  ];
  for (const Words of [Int32Array, Uint32Array]) {
    for (const [what, [x, y, rw, rh], alpha] of CASES) {
      const px = new Words(w * h).fill(bg);
      // Blue over red: a carry between the colours worked on in one word would show.
      blendRect(px, w, h, x, y, rw, rh, 0, 200, 255, alpha);
      for (let row = 0; row < h; row++) {
        for (let c = 0; c < w; c++) {
          const k = alpha * cover(c, row, x, y, rw, rh);
          const want = [BG[0] * (1 - k), BG[1] + (200 - BG[1]) * k, 255 * k];
          const got = rgba(px[row * w + c]);
          const at = `${what} (${Words.name}), pixel ${c},${row}: ${got}`;
          assert.equal(got[3], 255, at);
          for (let i = 0; i < 3; i++) assert.ok(Math.abs(got[i] - want[i]) <= 1.5, `${at}, want ${want.map(Math.round)}`);
          if (k === 0) assert.equal(px[row * w + c] >>> 0, bg >>> 0, at);
        }
      }
    }
  }
});
