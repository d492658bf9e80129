// Dip filling: where signals were heard in the last 2.5 s, a dip of the drawn line between them
// is raised part of the way toward the lower of its two sides.
import { BINS } from './scope_options.js';
import { windowMax } from './line_ops.js';

const ACTIVE_MS = 2500;

// v: the line, changed in place; lastActive[i]: when point i was last above the threshold; bin:
// Hz per point; frac: how far a dip is raised (0..1); work: scratch arrays {active (Uint8Array),
// runs (Int32Array, 2 × BINS), leftMax, rightMax, tmp, queue}, each of at least BINS points.
export function fillDips(v, lastActive, bin, frac, now, work) {
  if (!(bin > 0)) return;
  const gapPts = Math.max(1, Math.round(900 / bin));
  const maxPts = Math.max(3, Math.round(3200 / bin));
  const minRun = Math.max(2, Math.round(200 / bin));
  const reach = Math.max(1, Math.round(1500 / bin));
  const act = work.active;
  for (let i = 0; i < BINS; i++) act[i] = now - lastActive[i] <= ACTIVE_MS ? 1 : 0;
  // Runs of active points, bridging up to two inactive ones.
  const runs = work.runs;
  let nr = 0;
  let i = 0;
  while (i < BINS) {
    if (!act[i]) { i++; continue; }
    const s = i;
    let e = i;
    let j = i + 1;
    while (j < BINS) {
      if (act[j]) { e = j; j++; continue; }
      if (j + 1 < BINS && act[j + 1]) { e = j + 1; j += 2; continue; }
      if (j + 2 < BINS && !act[j + 1] && act[j + 2]) { e = j + 2; j += 3; continue; }
      break;
    }
    runs[nr * 2] = s;
    runs[nr * 2 + 1] = e;
    nr++;
    i = e + 1;
  }
  let r = 0;
  while (r < nr) {
    const gs = runs[r * 2];
    let ge = runs[r * 2 + 1];
    let q = r;
    while (q + 1 < nr) {
      const ps = runs[q * 2];
      const pe = runs[q * 2 + 1];
      const ns = runs[(q + 1) * 2];
      const ne = runs[(q + 1) * 2 + 1];
      if (ns - pe - 1 > gapPts || ne - gs + 1 > maxPts || pe - ps + 1 < minRun || ne - ns + 1 < minRun) break;
      ge = ne;
      q++;
    }
    if (ge - gs + 1 >= 3) {
      windowMax(v, gs, ge, reach, -1, work.leftMax, work.queue);
      windowMax(v, gs, ge, -1, reach, work.rightMax, work.queue);
      for (let p = gs; p <= ge; p++) {
        const L = work.leftMax[p];
        const R = work.rightMax[p];
        const lowSide = L < R ? L : R;
        if (v[p] < lowSide) work.tmp[p] = v[p] + frac * (lowSide - v[p]);
        else work.tmp[p] = v[p];
      }
      for (let p = gs; p <= ge; p++) v[p] = work.tmp[p];
    }
    r = q + 1;
  }
}
