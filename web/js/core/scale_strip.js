// Tick spacing of the frequency scale under the spectrum. No DOM here.

const MAJOR_STEPS = [10, 20, 50, 100, 200, 500, 1000, 2000, 2500, 5000, 10000, 20000, 25000, 50000,
  100000, 200000, 250000, 500000, 1000000];

// First step whose spacing on screen is at least 92 px.
export function majorStep(spanHz, widthPx) {
  const pxPerHz = widthPx / spanHz;
  return MAJOR_STEPS.find((s) => s * pxPerHz >= 92) ?? 1000000;
}

// Minor ticks divide the step by 5, or by 4 when it begins with 2 (not 25).
export function minorDivisions(step) {
  const lead = String(step);
  return lead[0] === '2' && lead[1] !== '5' ? 4 : 5;
}

// Multiples of step within [low, high].
export function ticksIn(low, high, step) {
  const out = [];
  for (let f = Math.ceil(low / step) * step; f <= high; f += step) out.push(f);
  return out;
}
