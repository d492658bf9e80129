// Pixel work for the spectrum trace, done in script on a Uint32Array view of an ImageData.
// Without a GPU the browser rasterises a wide anti-aliased stroke of an 850-point line in
// milliseconds on the page's main thread; walking the pixel columns once costs a fraction.
// No DOM here. Pixels are little-endian RGBA words with straight alpha: the trace is painted on
// a layer of its own that the page draws over the background.

export const SUB = 4; // buckets per pixel column

// Lowest and highest y of the polyline (xs, ys in pixel units, x ascending) over every
// 1/SUB-pixel bucket of x. Buckets that the line does not reach hold +Infinity / -Infinity.
export function lineBuckets(xs, ys, count, w, qMin, qMax) {
  const n = w * SUB;
  qMin.fill(Infinity, 0, n);
  qMax.fill(-Infinity, 0, n);
  const put = (j, lo, hi) => {
    if (j < 0 || j >= n) return;
    if (lo < qMin[j]) qMin[j] = lo;
    if (hi > qMax[j]) qMax[j] = hi;
  };
  if (count === 1) { put(Math.floor(xs[0] * SUB), ys[0], ys[0]); return; }
  for (let i = 0; i + 1 < count; i++) {
    const x0 = xs[i];
    const x1 = xs[i + 1];
    const y0 = ys[i];
    const y1 = ys[i + 1];
    if (!(x1 > x0)) { put(Math.floor(x0 * SUB), Math.min(y0, y1), Math.max(y0, y1)); continue; }
    const k = (y1 - y0) / (x1 - x0);
    const jEnd = Math.min(n - 1, Math.floor(x1 * SUB));
    for (let j = Math.max(0, Math.floor(x0 * SUB)); j <= jEnd; j++) {
      const ya = y0 + (Math.max(x0, j / SUB) - x0) * k;
      const yb = y0 + (Math.min(x1, (j + 1) / SUB) - x0) * k;
      if (ya < yb) { if (ya < qMin[j]) qMin[j] = ya; if (yb > qMax[j]) qMax[j] = yb; }
      else { if (yb < qMin[j]) qMin[j] = yb; if (ya > qMax[j]) qMax[j] = ya; }
    }
  }
}

// For every pixel column c, the y range the line covers within half a width `reach` of the
// column's centre (reach 0.5 = the column itself; wider reaches thicken steep parts sideways).
export function columnSpans(qMin, qMax, w, reach, top, bot) {
  const n = w * SUB;
  for (let c = 0; c < w; c++) {
    const a = Math.max(0, Math.floor((c + 0.5 - reach) * SUB + 1e-9));
    const b = Math.min(n, Math.ceil((c + 0.5 + reach) * SUB - 1e-9));
    let lo = Infinity;
    let hi = -Infinity;
    for (let j = a; j < b; j++) {
      if (qMin[j] < lo) lo = qMin[j];
      if (qMax[j] > hi) hi = qMax[j];
    }
    top[c] = lo;
    bot[c] = hi;
  }
}

// y of the polyline at every column centre, or NaN outside the line's x range.
export function lineAtColumns(xs, ys, count, w, out) {
  out.fill(NaN, 0, w);
  let i = 0;
  for (let c = 0; c < w; c++) {
    const x = c + 0.5;
    if (count < 2 || x < xs[0] || x > xs[count - 1]) continue;
    while (i + 2 < count && xs[i + 1] < x) i++;
    const x0 = xs[i];
    const x1 = xs[i + 1];
    out[c] = x1 > x0 ? ys[i] + ((x - x0) / (x1 - x0)) * (ys[i + 1] - ys[i]) : Math.min(ys[i], ys[i + 1]);
  }
}

const pack = (r, g, b, a) => ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;

// One colour with opacity a (0..1) over pixel p, in straight alpha (the layer starts clear).
function over(px, p, r, g, b, a) {
  const k = a >= 1 ? 255 : (a * 255 + 0.5) | 0;
  if (k <= 0) return;
  const d = px[p];
  const da = d >>> 24;
  if (da === 0 || k === 255) { px[p] = pack(r, g, b, k); return; }
  // out alpha = k + da (1 - k); the colours weighted by their share of it
  const oa = k * 255 + da * (255 - k);
  const ks = (k * 255) / oa;
  const kd = 1 - ks;
  px[p] = pack((r * ks + (d & 255) * kd + 0.5) | 0, (g * ks + ((d >>> 8) & 255) * kd + 0.5) | 0,
    (b * ks + ((d >>> 16) & 255) * kd + 0.5) | 0, (oa / 255 + 0.5) | 0);
}

// Fills every column from the line (yAt, anti-aliased in its top pixel) down to the bottom with
// the row colours of lut (RGBA per row, straight alpha), onto clear pixels. Returns the first
// row written (h when none); colTop, when given, keeps each column's first row written.
export function fillBelow(px, w, h, yAt, lut, colTop) {
  let first = h;
  for (let c = 0; c < w; c++) {
    const t = yAt[c];
    if (!(t < h)) continue; // NaN or below the pane
    const y0 = Math.max(0, Math.floor(t));
    if (y0 < first) first = y0;
    if (colTop && y0 < colTop[c]) colTop[c] = y0;
    let y = y0;
    if (t > y0) {
      const q = y * 4;
      px[y * w + c] = pack(lut[q], lut[q + 1], lut[q + 2], Math.round(lut[q + 3] * (y0 + 1 - t)));
      y++;
    }
    for (let p = y * w + c, q = y * 4; y < h; y++, p += w, q += 4) px[p] = pack(lut[q], lut[q + 1], lut[q + 2], lut[q + 3]);
  }
  return first;
}

// Paints each column's span [top - r, bot + r] with the row colours of lut times alpha over what
// is there; rows partly covered at the ends get their share. Rows at or below `clip` stay
// untouched. Returns the first row painted (h when none); colTop as for fillBelow.
export function paintSpans(px, w, h, top, bot, r, lut, alpha, clip = h, colTop = null) {
  const limit = Math.min(h, clip);
  let first = h;
  for (let c = 0; c < w; c++) {
    const t = top[c] - r;
    const b = Math.min(bot[c] + r, limit);
    if (!(b > t)) continue;
    const y0 = Math.max(0, Math.floor(t));
    const y1 = Math.min(limit, Math.ceil(b));
    if (y0 >= y1) continue;
    if (y0 < first) first = y0;
    if (colTop && y0 < colTop[c]) colTop[c] = y0;
    for (let y = y0; y < y1; y++) {
      const cov = Math.min(b, y + 1) - Math.max(t, y);
      const q = y * 4;
      over(px, y * w + c, lut[q], lut[q + 1], lut[q + 2], (lut[q + 3] / 255) * cov * alpha);
    }
  }
  return first;
}

// Row colours of one solid colour.
export function solidRows(h, r, g, b, a, out = new Uint8ClampedArray(h * 4)) {
  for (let y = 0; y < h; y++) { out[y * 4] = r; out[y * 4 + 1] = g; out[y * 4 + 2] = b; out[y * 4 + 3] = a; }
  return out;
}

// Row colours of white fading from opaque at y0 to transparent at y1.
export function fadeRows(h, y0, y1, out = new Uint8ClampedArray(h * 4)) {
  for (let y = 0; y < h; y++) {
    const yc = y + 0.5;
    const a = yc <= y0 ? 1 : yc >= y1 ? 0 : (y1 - yc) / (y1 - y0);
    out[y * 4] = 255; out[y * 4 + 1] = 255; out[y * 4 + 2] = 255; out[y * 4 + 3] = Math.round(a * 255);
  }
  return out;
}
