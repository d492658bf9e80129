// Script time of painting one spectrum trace in pixels (flat view, 1770 × 329, as at 1920 × 1080),
// measured in thread CPU time so that a busy machine changes the figure little. Between paints
// the line moves as the easing moves it: by a share of the noise.
//   node bench/trace_raster_bench.mjs [repetitions]
import {
  SUB, TraceLayer, lineBuckets, columnSpans, lineAtColumns, solidRows, fadeRows,
} from '../web/js/scope/trace_raster.js';

const W = 1770;
const H = 329;
const N = 850;
const REPS = Number(process.argv[2] || 400);

// Noise near the bottom with a few strong signals, like the demonstration's band.
let seed = 7;
const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
const xs = new Float32Array(N);
const ys = new Float32Array(N);
for (let i = 0; i < N; i++) {
  xs[i] = (i * W) / (N - 1);
  let y = 300 - rnd() * 18;
  for (const [c, wd, hgt] of [[120, 6, 280], [300, 14, 200], [520, 3, 320], [700, 25, 120]]) {
    const d = (i - c) / wd;
    y -= hgt * Math.exp(-d * d);
  }
  ys[i] = y;
}
const base = Float32Array.from(ys);
const layer = new TraceLayer(W, H);
const qMin = new Float32Array(W * SUB);
const qMax = new Float32Array(W * SUB);
const yAt = new Float32Array(W);
const stroke = (r, rows, alpha, clip) => ({ top: new Float32Array(W), bot: new Float32Array(W), r, rows, alpha, clip });
const strokes = [
  stroke(2.2, solidRows(H, 255, 224, 120, 140), 0.4, H),
  stroke(0.7, solidRows(H, 255, 255, 255, 255), 1, H),
  stroke(3.85, solidRows(H, 255, 255, 255, 230), 0.4, 120),
  stroke(0.85, fadeRows(H, 20, 120), 1, 120),
];
const fill = solidRows(H, 72, 142, 250, 200);

let frame = 0;
function paint() {
  frame++;
  for (let i = 0; i < N; i++) ys[i] = base[i] + 4 * Math.sin(i * 0.7 + frame * 0.9);
  lineAtColumns(xs, ys, N, W, yAt);
  lineBuckets(xs, ys, N, W, qMin, qMax);
  for (const s of strokes) columnSpans(qMin, qMax, W, Math.max(0.5, s.r), s.top, s.bot);
  layer.paint(yAt, fill, strokes);
}

for (let i = 0; i < 50; i++) paint(); // warm the compiler
const times = [];
for (let i = 0; i < REPS; i++) {
  const t0 = process.cpuUsage();
  paint();
  const d = process.cpuUsage(t0);
  times.push((d.user + d.system) / 1000);
}
times.sort((a, b) => a - b);
const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(3);
console.log(`trace_raster_bench: ${W}x${H}, ${N} points, ${REPS} paints: CPU median ${q(0.5)} ms, p99 ${q(0.99)} ms`);
let rowsPainted = 0;
for (let c = 0; c < W; c++) rowsPainted += layer.dirtyBot[c] - layer.dirtyTop[c];
console.log('rows painted per paint', rowsPainted);
