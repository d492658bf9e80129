// From dB levels to what is drawn: the weak-signal curve of the trace and the waterfall's
// colour indices.

const DETECT = [null, [0.6, 2, 0.9], [0.35, 3, 0.8], [0.15, 4, 0.7]];

// The weak-signal curve: flattens the first 3 dB above the floor, steepens the next 6.
export function detectMap(v, floor, level) {
  const p = DETECT[level];
  if (!p) return v;
  const [k, g, s] = p;
  const e = v - floor;
  if (e <= 3) return floor + e * k;
  if (e <= 9) return floor + 3 * k + (e - 3) * g;
  return floor + 3 * k + 6 * g + (e - 9) * s;
}

// Waterfall colour indices for one row of dB values; `rand` gives uniform numbers in [0, 1).
export function colorIndices(row, width, floor, opts, out, rand = Math.random) {
  const a = floor - 6 - opts.bright;
  const b = a + 90 - 0.65 * opts.contrast;
  const k = 255 / (b - a);
  const hot = floor + 8;
  const uHot = (hot - a) * k;
  let sparkle = 0;
  for (let x = 0; x < width; x++) {
    const v = row[x];
    let u = (v - a) * k;
    if (x % 25 === 0) { const r = rand(); sparkle = Math.floor(70 * r * r); }
    if (v > hot) {
      if (opts.sigBoost) u = uHot + (u - uHot) * 2.2;
      u = Math.trunc(u) + 10 + sparkle;
    } else {
      u = Math.trunc(u);
    }
    out[x] = u < 0 ? 0 : u > 255 ? 255 : u;
  }
  return out;
}
