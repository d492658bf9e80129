// Pixel work for the spectrum trace and the carpet's bars, done in script on a 32-bit view of an
// ImageData.
// Without a GPU the browser rasterises a wide anti-aliased stroke of an 850-point line in
// milliseconds on the page's main thread; walking the pixel columns once costs a fraction.
// No DOM here. Pixels are little-endian RGBA words with straight alpha, as in an ImageData: the
// trace is painted on a layer of its own that the page draws over the background.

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

// A trace layer that keeps its picture between paints and repaints, in each column, only the
// rows that can differ: from the higher of the old and new tops down to the lower of the rows
// the old and new strokes reached. Below that both pictures are the plain fill.
export class TraceLayer {
  constructor(w, h) {
    this.w = w;
    this.h = h;
    this.px = new Uint32Array(w * h);
    this.top = new Int32Array(w);     // first row painted
    this.bot = new Int32Array(w);     // rows from here down are plain fill (or clear)
    this.filled = new Uint8Array(w);  // the column has a fill
    this.dirtyTop = new Int32Array(w);  // rows whose pixels the last paint changed
    this.dirtyBot = new Int32Array(w);
    this.fillRows = null;
    this.reset();
  }

  // Empty the picture.
  clear() {
    this.px.fill(0);
    this.top.fill(this.h);
    this.bot.fill(this.h);
    this.filled.fill(0);
  }

  // Forget what the picture holds: the next paint repaints every column from top to bottom.
  reset() {
    this.top.fill(0);
    this.bot.fill(this.h);
    this.filled.fill(2); // neither state: any paint counts as a change
    this.shape = '';
  }

  // Whether each column's line and strokes moved by `still` pixels or more since the column was
  // last painted; every column counts as moved when the strokes are not the same kind as then.
  // Notes the strokes' kind; the columns' positions are noted as they are painted.
  movedColumns(yAt, strokes, still, out) {
    const { w } = this;
    const shape = strokes.map((s) => [s.r, s.alpha, s.clip].join(':')).join('|');
    const same = still > 0 && shape === this.shape && strokes.every((s, k) => s.rows === this.strokeRows[k]);
    this.shape = shape;
    this.strokeRows = strokes.map((s) => s.rows);
    if (!this.was || this.was.length < strokes.length * 2 + 1) {
      this.was = Array.from({ length: strokes.length * 2 + 1 }, () => new Float32Array(w));
      out.fill(1, 0, w);
      return;
    }
    if (!same) { out.fill(1, 0, w); return; }
    const far = (a, b) => a !== b && !(Math.abs(a - b) < still);
    const ly = this.was[0];
    for (let c = 0; c < w; c++) {
      let m = far(yAt[c], ly[c]) && !(yAt[c] !== yAt[c] && ly[c] !== ly[c]);
      for (let k = 0; !m && k < strokes.length; k++) {
        m = far(strokes[k].top[c], this.was[2 * k + 1][c]) || far(strokes[k].bot[c], this.was[2 * k + 2][c]);
      }
      out[c] = m ? 1 : 0;
    }
  }

  // yAt: the line at each column centre (NaN: no line there); fillRows: row colours of the fill;
  // strokes: [{ top, bot, r, rows, alpha, clip }] in paint order, top/bot per column as from
  // columnSpans, r the half-thickness, rows their row colours, clip the first row left alone.
  // still > 0: a column whose line and strokes moved by less than that many pixels since it was
  // last painted keeps its picture (the easing's last steps, too small to see).
  paint(yAt, fillRows, strokes, still = 0) {
    const { w, h, px } = this;
    if (fillRows !== this.fillRows) { this.fillRows = fillRows; this.reset(); }
    if (!this.moved || this.moved.length !== w) this.moved = new Uint8Array(w);
    this.movedColumns(yAt, strokes, still, this.moved);
    const was = this.was;
    if (!this.R || this.R.length !== h) {
      this.R = new Float32Array(h);
      this.G = new Float32Array(h);
      this.B = new Float32Array(h);
      this.A = new Float32Array(h);
    }
    const { R, G, B, A } = this;
    const n = strokes.length;
    for (let c = 0; c < w; c++) {
      if (!this.moved[c]) {
        this.dirtyTop[c] = 0;
        this.dirtyBot[c] = 0;
        continue;
      }
      was[0][c] = yAt[c];
      for (let k = 0; k < n; k++) { was[2 * k + 1][c] = strokes[k].top[c]; was[2 * k + 2][c] = strokes[k].bot[c]; }
      const ft = yAt[c];
      const hasFill = ft < h ? 1 : 0; // false for NaN
      let newTop = hasFill ? Math.max(0, Math.floor(ft)) : h;
      let newBot = hasFill ? Math.min(h, newTop + 1) : 0;
      for (let k = 0; k < n; k++) {
        const s = strokes[k];
        const t = s.top[c] - s.r;
        const b = Math.min(s.bot[c] + s.r, s.clip, h);
        if (!(b > t)) continue;
        const y0 = Math.max(0, Math.floor(t));
        if (y0 < newTop) newTop = y0;
        const y1 = Math.ceil(b);
        if (y1 > newBot) newBot = y1;
      }
      if (newBot < newTop) newBot = newTop;
      const a = Math.min(this.top[c], newTop);
      const z = this.filled[c] !== hasFill ? h : Math.max(this.bot[c], newBot);
      // premultiplied colours of rows a..z, the fill first
      for (let y = a, q = a * 4; y < z; y++, q += 4) {
        if (hasFill && y + 1 > ft) {
          const sa = (fillRows[q + 3] / 255) * (y >= ft ? 1 : y + 1 - ft);
          R[y] = fillRows[q] * sa; G[y] = fillRows[q + 1] * sa; B[y] = fillRows[q + 2] * sa; A[y] = sa;
        } else {
          R[y] = 0; G[y] = 0; B[y] = 0; A[y] = 0;
        }
      }
      for (let k = 0; k < n; k++) {
        const s = strokes[k];
        const t = s.top[c] - s.r;
        const b = Math.min(s.bot[c] + s.r, s.clip, h);
        if (!(b > t)) continue;
        const rows = s.rows;
        const k255 = s.alpha / 255;
        const y1 = Math.min(z, Math.ceil(b));
        for (let y = Math.max(a, Math.floor(t)); y < y1; y++) {
          const cov = Math.min(b, y + 1) - Math.max(t, y);
          const q = y * 4;
          const sa = rows[q + 3] * k255 * cov;
          const keep = 1 - sa;
          R[y] = rows[q] * sa + R[y] * keep; G[y] = rows[q + 1] * sa + G[y] * keep;
          B[y] = rows[q + 2] * sa + B[y] * keep; A[y] = sa + A[y] * keep;
        }
      }
      // Rows that repaint to the same pixels are left out of the dirty rows: what is shown of
      // the layer is copied again only where it changed.
      let d0 = z;
      let d1 = a;
      for (let y = a, p = a * w + c; y < z; y++, p += w) {
        const pa = A[y];
        let v = 0;
        if (pa > 0) {
          const u = 1 / pa;
          v = ((((pa * 255 + 0.5) | 0) << 24) | (((B[y] * u + 0.5) | 0) << 16) | (((G[y] * u + 0.5) | 0) << 8)
            | ((R[y] * u + 0.5) | 0)) >>> 0;
        }
        if (px[p] === v) continue;
        px[p] = v;
        if (y < d0) d0 = y;
        d1 = y + 1;
      }
      this.top[c] = newTop;
      this.bot[c] = newBot;
      this.filled[c] = hasFill;
      this.dirtyTop[c] = d0 < d1 ? d0 : 0;
      this.dirtyBot[c] = d0 < d1 ? d1 : 0;
    }
  }
}

// Blends a rectangle of one colour (r, g, b: 0..255) at opacity `alpha` over the opaque pixels
// of a picture w × h (words as in an ImageData; an Int32Array view is the fastest), each pixel
// along its edges by the part of it the rectangle covers, as an anti-aliased fill does; whatever
// falls outside the picture is left out.
export function blendRect(px, w, h, x, y, rw, rh, r, g, b, alpha) {
  const xa = Math.max(0, x);
  const xb = Math.min(w, x + rw);
  const ya = Math.max(0, y);
  const yb = Math.min(h, y + rh);
  if (!(xb > xa && yb > ya && alpha > 0)) return;
  const rb = (b << 16) | r;
  const gg = g << 8;
  // Rows first..last - 1 are covered whole; the rows above and below them in part.
  const first = Math.ceil(ya);
  const last = Math.floor(yb);
  const c1 = Math.ceil(xb);
  for (let c = Math.floor(xa); c < c1; c++) {
    const a = 256 * alpha * (Math.min(c + 1, xb) - Math.max(c, xa));
    if (first > last) { mix(px, Math.floor(ya) * w + c, rb, gg, (a * (yb - ya) + 0.5) | 0); continue; }
    if (first > ya) mix(px, (first - 1) * w + c, rb, gg, (a * (first - ya) + 0.5) | 0);
    const k = (a + 0.5) | 0;
    // mix() over the rows covered whole, its products taken out of the loop (a seventh faster).
    const rbk = rb * k;
    const ggk = gg * k;
    const keep = 256 - k;
    for (let p = first * w + c, end = last * w + c; p < end; p += w) {
      const d = px[p];
      px[p] = 0xff000000 | ((((d & 0xff00ff) * keep + rbk) >>> 8) & 0xff00ff) | ((((d & 0xff00) * keep + ggk) >>> 8) & 0xff00);
    }
    if (yb > last) mix(px, last * w + c, rb, gg, (a * (yb - last) + 0.5) | 0);
  }
}

// k/256 of the colour rb (red and blue) and gg (green) over pixel p. Red and blue are worked on
// side by side in one word: neither product reaches the other's byte.
function mix(px, p, rb, gg, k) {
  const d = px[p];
  px[p] = 0xff000000 | ((((d & 0xff00ff) * (256 - k) + rb * k) >>> 8) & 0xff00ff)
    | ((((d & 0xff00) * (256 - k) + gg * k) >>> 8) & 0xff00);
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

// The changed rows of a layer's last paint over strips of `strip` columns: [x, y, w, h] each,
// strips where nothing changed left out.
export function stripRects(layer, strip) {
  const { w, dirtyTop, dirtyBot } = layer;
  const rects = [];
  for (let x0 = 0; x0 < w; x0 += strip) {
    const x1 = Math.min(w, x0 + strip);
    let d0 = Infinity;
    let d1 = 0;
    for (let c = x0; c < x1; c++) {
      if (dirtyBot[c] <= dirtyTop[c]) continue;
      if (dirtyTop[c] < d0) d0 = dirtyTop[c];
      if (dirtyBot[c] > d1) d1 = dirtyBot[c];
    }
    if (d1 > d0) rects.push([x0, d0, x1 - x0, d1 - d0]);
  }
  return rects;
}

// The largest difference between the first n values of a and b; Infinity where either is not a
// number, so that a line appearing or going counts as a move.
export function largestShift(a, b, n) {
  let most = 0;
  for (let i = 0; i < n; i++) {
    const d = Math.abs(a[i] - b[i]);
    if (!(d <= most)) most = d === d ? d : Infinity;
  }
  return most;
}
