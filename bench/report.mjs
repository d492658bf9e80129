// The table of bench/run: one row per figure, with its target and whether it was met.
//   node bench/report.mjs <logs folder> [revision] [quick|full]
// Reads <name>.json (a benchmark's last line) and <name>.load (1-minute load before and after).
import { existsSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [dir, revision = '?', kind = 'full'] = process.argv.slice(2);

function result(name) {
  const file = path.join(dir, `${name}.json`);
  if (!existsSync(file)) return null;
  const text = readFileSync(file, 'utf8').trim();
  if (!text) return null;
  try { return JSON.parse(text); } catch { return null; }
}

function load(name) {
  const file = path.join(dir, `${name}.load`);
  return existsSync(file) ? readFileSync(file, 'utf8').trim().split(/\s+/).join('→') : '';
}

const num = (v) => typeof v === 'number' && Number.isFinite(v);
const fix = (v, d) => (num(v) ? v.toFixed(d) : '—');

// Each row: which benchmark, what is shown, the target, and how to judge it: the text shown,
// whether the target is met, whether the figure is there at all. "bare" figures are what a thread
// doing nothing but wait achieved meanwhile: the machine's own limit at that moment.
const rows = [
  ['engine', 'poll cadence (polls/s ÷ 50)', '≥ 0.98',
    (r) => [`${fix(r.cadence, 3)} (${fix(r.pollsPerSecond, 1)}/s; bare 20 ms timer ${fix(r.bareCadence, 3)})`, r.cadence >= 0.98, num(r.cadence)]],
  ['engine', 'setting to wire, p50 / p99', 'p99 ≤ 25 ms',
    (r) => [`${fix(r.setP50Ms, 1)} / ${fix(r.setP99Ms, 1)} ms`, r.setP99Ms <= 25, num(r.setP99Ms)]],
  ...[1, 8].map((n) => ['rigctl', `rigctl p99 ÷ rigctld, ${n} client${n > 1 ? 's' : ''}`, '≤ 0.50', (r) => {
    const row = (r.rows || []).find((x) => x.clients === n) || {};
    return [`${fix(row.p99Ratio, 2)} (${fix(row.oursP99Us, 0)} µs vs ${fix(row.rigctldP99Us, 0)} µs)`,
      row.p99Ratio <= 0.5, num(row.p99Ratio)];
  }]),
  // flrig itself is not in Debian 12: the figure stands alone.
  ...[1, 8].map((n) => ['flrig', `flrig rig.get_vfo round trip, ${n} client${n > 1 ? 's' : ''}`, 'figure only', (r) => {
    const row = (r.rows || []).find((x) => x.clients === n) || {};
    return [`p50 ${fix(row.p50Us, 0)} µs, p99 ${fix(row.p99Us, 0)} µs (${fix(row.perSecond, 0)}/s)`,
      row.ok === true, num(row.p99Us)];
  }]),
  ['vcat', 'virtual port "FA;" round trip, p50 / p99', 'p99 ≤ 5 ms',
    (r) => [`${fix(r.p50Us, 0)} / ${fix(r.p99Us, 0)} µs (${fix(r.perSecond, 0)}/s; answer alone p99 ${fix(r.answerP99Us, 0)} µs)`,
      r.ok && r.p99Us <= 5000, num(r.p99Us)]],
  ...[1, 10].flatMap((n) => {
    const pick = (r) => (r.runs || []).find((x) => x.pages === n) || {};
    const pages = `${n} page${n > 1 ? 's' : ''}`;
    return [
      ['scope', `scope cadence, fps ÷ nominal, ${pages}`, '1.00 ± 0.01', (r) => {
        const x = pick(r);
        return [`${fix(x.ratio, 4)} (${fix(x.fps, 2)} fps)`, Math.abs(x.ratio - 1) <= 0.01, num(x.ratio)];
      }],
      ['scope', `scope gap p99, ${pages}`, '< 95 ms', (r) => {
        const x = pick(r);
        return [`${fix(x.gapP99Ms, 1)} ms (p50 ${fix(x.gapP50Ms, 1)}; bare ticker p99 ${fix(x.bareGapP99Ms, 1)})`, x.gapP99Ms < 95, num(x.gapP99Ms)];
      }],
    ];
  }),
  ['program', 'CPU, demonstration + 1 page', '< 2 % of a core',
    (r) => [`${fix(r.cpuPercent, 2)} %`, r.cpuPercent < 2, num(r.cpuPercent)]],
  ['program', 'resident memory, same run', '< 20 MB',
    (r) => [`${fix(r.rssMaxMB, 1)} MB max (anon ${fix(r.rssAnonMB, 1)}, file ${fix(r.rssFileMB, 1)})`, r.rssMaxMB < 20, num(r.rssMaxMB)]],
  ['program', 'start to serving "/", median', '< 50 ms',
    (r) => [`${fix(r.serveMedianMs, 1)} ms (${r.starts} starts; main at ${fix(r.mainLineMs, 0)}, listening at `
      + `${fix(r.listenLineMs, 0)}; bare /bin/true ${fix(r.bareStartMs, 1)})`, r.serveMedianMs < 50, num(r.serveMedianMs)]],
  ['page', 'page time per frame, median', '≤ 3 ms',
    (r) => [`${fix(r.medianMs, 2)} ms (${r.frames} frames)`, r.medianMs <= 3, num(r.medianMs)]],
  ['page', 'page time per frame, p99', '≤ 8 ms',
    (r) => [`${fix(r.p99Ms, 2)} ms (thread CPU ${fix(r.cpuP99Ms, 2)}; without the ${r.gcFrames} frames with collector work `
      + `${fix(r.quietP99Ms, 2)}${r.afterStartupGc === false ? '; the start-up collection was not seen' : ''})`,
    r.p99Ms <= 8, num(r.p99Ms)]],
  ['page', 'page longest task', '≤ 50 ms',
    (r) => [`${fix(r.longestTaskMs, 1)} ms`, r.longestTaskMs <= 50, num(r.longestTaskMs)]],
  ...[['both', '≤ 25 %', 25], ['wf', '≤ 10 %', 10]].map(([view, target, most]) => [
    'pagecpu', `browser CPU, view "${view}", software rendering`, target + ' of a core', (r) => {
      const v = r.views?.[view] || {};
      const spread = r.rounds > 1 ? `, ${fix(v.min, 1)}–${fix(v.max, 1)} over ${r.rounds} rounds` : '';
      return [`${fix(v.percent, 1)} % (about:blank ${fix(r.blankPercent, 1)} %${spread}`
        + `${r.software?.software ? '' : '; NOT software rendering'})`, v.percent <= most && r.software?.software, num(v.percent)];
    }]),
];

const table = rows.map(([bench, what, target, judge]) => {
  const r = result(bench);
  if (!r) {
    const ran = existsSync(path.join(dir, `${bench}.txt`));
    return [what, ran ? `failed: see ${bench}.txt` : 'not run', target, '—', load(bench)];
  }
  const [figure, ok, present] = judge(r);
  return [what, figure, target, present ? (ok ? 'met' : 'MISSED') : '—', load(bench)];
});

const head = ['figure', 'measured', 'target', 'result', 'load'];
const widths = head.map((h, i) => Math.max(h.length, ...table.map((row) => row[i].length)));
const line = (cells) => cells.map((c, i) => c.padEnd(widths[i])).join('  ').trimEnd();
console.log(`bench/run ${kind}, revision ${revision}, ${new Date().toISOString().slice(0, 16)}Z, `
  + `${os.cpus().length} cores; load = 1-minute load average before→after`);
console.log(line(head));
console.log(widths.map((w) => '-'.repeat(w)).join('  '));
for (const row of table) console.log(line(row));
const missed = table.filter((row) => row[3] === 'MISSED').length;
const absent = table.filter((row) => row[3] === '—').length;
console.log(`${table.length - missed - absent} met, ${missed} missed, ${absent} not measured; `
  + `whole outputs in ${dir}`);
