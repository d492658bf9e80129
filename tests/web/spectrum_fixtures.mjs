// Synthetic spectrum frames for the display and recognition tests.
export const BINS = 850;

// dB line: flat noise at `noise` dB plus the given shapes; every shape is (i, freqOf) => dB or -Infinity.
export function line(noise, ...shapes) {
  const out = new Float32Array(BINS);
  for (let i = 0; i < BINS; i++) {
    let v = noise;
    for (const s of shapes) v = Math.max(v, s(i));
    out[i] = v;
  }
  return out;
}

// A frame record carrying the dB line as radio levels (0.5 dB per level, 0 = -140 dB).
export function frame(db, low, high, extra = {}) {
  const levels = new Uint8Array(BINS);
  for (let i = 0; i < BINS; i++) levels[i] = Math.max(0, Math.min(255, Math.round((db[i] + 140) * 2)));
  return { family: 'center', exact: true, low, high, vfo: Math.round((low + high) / 2), spanIdx: 6, modeCode: '4', levels, ...extra };
}

// Shapes over frequency, for a window low..high.
export const at = (low, high) => {
  const bin = (high - low) / (BINS - 1);
  const f = (i) => low + i * bin;
  return {
    bin,
    f,
    index: (hz) => Math.round((hz - low) / bin),
    carrier: (hz, db) => (i) => (Math.abs(f(i) - hz) <= bin / 2 ? db : -Infinity),
    band: (from, to, db) => (i) => (f(i) >= from && f(i) <= to ? db : -Infinity),
  };
};
