// Operations on whole lines of points: order statistics, sliding extremes, shifts and the
// reductions from the spectrum's points to the pixels that show them.
import { BINS } from './scope_options.js';

// The k-th smallest value of src (k from 0), using scratch (same length) for the sort.
export function nthValue(src, k, scratch) {
  scratch.set(src);
  scratch.sort();
  return scratch[k];
}

// out[i] = max (or min) of src over [i - r, i + r], in linear time with a monotonic index queue.
export function slidingExtreme(src, r, out, queue, wantMax) {
  const n = src.length;
  let head = 0;
  let tail = 0;
  let next = 0;
  for (let i = 0; i < n; i++) {
    const hi = Math.min(n - 1, i + r);
    for (; next <= hi; next++) {
      const v = src[next];
      while (tail > head && (wantMax ? src[queue[tail - 1]] <= v : src[queue[tail - 1]] >= v)) tail--;
      queue[tail++] = next;
    }
    while (queue[head] < i - r) head++;
    out[i] = src[queue[head]];
  }
  return out;
}

// out[i] = max of src over [i - a, i + b] ∩ [from, to] for i in [from, to]; -Infinity when empty.
// a or b may be negative (a window entirely on one side).
export function windowMax(src, from, to, a, b, out, queue) {
  let head = 0;
  let tail = 0;
  let next = from;
  for (let i = from; i <= to; i++) {
    const hi = Math.min(to, i + b);
    for (; next <= hi; next++) {
      const v = src[next];
      while (tail > head && src[queue[tail - 1]] <= v) tail--;
      queue[tail++] = next;
    }
    const lo = Math.max(from, i - a);
    while (head < tail && queue[head] < lo) head++;
    out[i] = head < tail && lo <= hi ? src[queue[head]] : -Infinity;
  }
  return out;
}

// Shifts arr by m points (new[i] = old[i + m]); the vacated end repeats the nearest kept point.
export function shiftLine(arr, m) {
  const n = arr.length;
  if (m === 0) return;
  if (Math.abs(m) >= n) { arr.fill(-140); return; }
  if (m > 0) {
    arr.copyWithin(0, m);
    arr.fill(arr[n - 1 - m], n - m);
  } else {
    arr.copyWithin(-m, 0, n + m);
    arr.fill(arr[-m], 0, -m);
  }
}

// Shifts a line of times by m points like shiftLine, the vacated end repeating the nearest kept
// point.
export function shiftTimes(arr, m) {
  const n = arr.length;
  if (m > 0) { arr.copyWithin(0, m); arr.fill(arr[n - 1 - m], n - m); }
  else if (m < 0) { arr.copyWithin(-m, 0, n + m); arr.fill(arr[-m], 0, -m); }
}

// Groups of n points shown as their maximum at the group's centre (index units).
// Returns the number of groups written to outV / outX.
export function groupMax(src, n, outV, outX) {
  const len = src.length;
  let g = 0;
  for (let s = 0; s < len; s += n) {
    const e = Math.min(len, s + n);
    let m = src[s];
    for (let i = s + 1; i < e; i++) if (src[i] > m) m = src[i];
    outV[g] = m;
    outX[g] = (s + e - 1) / 2;
    g++;
  }
  return g;
}

// Fewer pixels than groups: each pixel keeps the maximum of the groups that fall into it.
// Returns the number of points written.
export function perPixelMax(v, x, count, pixels, outV, outX) {
  if (pixels >= count) return count;
  let o = -1;
  let cur = -1;
  for (let i = 0; i < count; i++) {
    const px = Math.min(pixels - 1, Math.floor(((x[i] + 0.5) / BINS) * pixels));
    if (px !== cur) {
      o++;
      cur = px;
      outV[o] = v[i];
      outX[o] = ((px + 0.5) / pixels) * BINS - 0.5;
    } else if (v[i] > outV[o]) outV[o] = v[i];
  }
  return o + 1;
}

// One dB line resampled to a row of `width` pixels: linear interpolation when the row is at
// least as wide as the line, else the maximum of the points falling into each pixel.
export function resampleRow(src, width, out) {
  const n = src.length;
  if (width >= n) {
    const k = (n - 1) / Math.max(1, width - 1);
    for (let x = 0; x < width; x++) {
      const p = x * k;
      const i = Math.min(n - 2, Math.floor(p));
      const f = p - i;
      out[x] = src[i] + (src[i + 1] - src[i]) * f;
    }
    return out;
  }
  out.fill(-Infinity, 0, width);
  for (let i = 0; i < n; i++) {
    const x = Math.floor((i * width) / n);
    if (src[i] > out[x]) out[x] = src[i];
  }
  return out;
}
