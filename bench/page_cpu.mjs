// CPU of the whole browser showing the page, in headless Chromium at 1920 × 1080 with software
// rendering forced, demonstration running: every browser process's utime + stime from /proc over
// a window, for the page in each view ("both", "spec", "wf") and for about:blank in the same run,
// which is the browser's own floor. Prints figures, and last a JSON line for bench/run; asserts
// nothing.
//   node bench/page_cpu.mjs [seconds] [settle seconds] [rounds]   (defaults 20, 8, 1)
// TAV_BIN overrides the program path; TAV_WEB=web serves the page files from that folder instead
// of the program (bench/page_server.mjs); TAV_VIEWS=wf,both measures only those views; TAV_CAP=30
// (or 15) measures with the page's cap on images a second, as the operator may set it; TAV_SKIN=classic
// with that skin instead of the default; TAV_RELIEF=3 with the spectrum's relief at that depth.
// With rounds > 1 the views are measured again in turn and each figure is the median of its
// rounds, with the lowest and highest beside it.
import os from 'node:os';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startProgram, openProbe, probeSend, until, removeDir, chooseSetting, pageParts } from '../tests/browser/harness.mjs';
import { servePageFiles } from './page_server.mjs';

const SECONDS = Number(process.argv[2] || 20);
const SETTLE = Number(process.argv[3] || 8);
const ROUNDS = Math.max(1, Number(process.argv[4] || 1));
const CAP = Number(process.env.TAV_CAP || 0);
const SKIN = process.env.TAV_SKIN || '';
const RELIEF = Number(process.env.TAV_RELIEF || 0);
const VIEWS = (process.env.TAV_VIEWS || 'both,spec,wf').split(',').filter((v) => ['both', 'spec', 'wf'].includes(v));
const BUTTONS = { both: 'viewBoth', spec: 'viewSpec', wf: 'viewWf' };
// Clock ticks per second of /proc/<pid>/stat: 100 on every Linux this runs on (USER_HZ).
const HZ = 100;

// utime + stime (ticks) and the process's kind (its --type, "browser" for the main process).
function procTimes(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // Chromium rewrites its helpers' command lines with spaces between the arguments.
    const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const type = cmd.find((a) => a.startsWith('--type='))?.slice(7) || 'browser';
    return { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), type, name: path.basename(cmd[0] || '') };
  } catch {
    return null; // gone meanwhile
  }
}

// utime + stime (ticks) of each thread of a process, by thread name (numbers left out, so that
// a pool's threads add up): where a process spends its time.
function threadTimes(pid) {
  const out = new Map();
  let tids = [];
  try { tids = readdirSync(`/proc/${pid}/task`); } catch { return out; }
  for (const tid of tids) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[\d/:]+$/, '');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.set(`${tid}`, { name, ticks: Number(f[11]) + Number(f[12]) });
    } catch { /* gone meanwhile */ }
  }
  return out;
}

// Every process under this one (the browser and its helpers), the program's own left out.
function browserProcesses(programPid) {
  const all = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    const p = procTimes(Number(d));
    if (p) all.set(Number(d), p);
  }
  // The first ancestor that is this process or the program, if any.
  const root = (pid) => {
    for (let p = pid; p; p = all.get(p)?.ppid) if (p === process.pid || p === programPid) return p;
    return 0;
  };
  const mine = new Map();
  for (const [pid, p] of all) if (pid !== process.pid && root(pid) === process.pid) mine.set(pid, p);
  return mine;
}

// CPU over `seconds` as % of one core, in all and by process kind.
async function measure(programPid, seconds) {
  const before = browserProcesses(programPid);
  const threads0 = new Map([...before.keys()].map((pid) => [pid, threadTimes(pid)]));
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = browserProcesses(programPid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const byType = {};
  const byThread = {};
  let total = 0;
  for (const [pid, p] of after) {
    const was = before.get(pid);
    const d = p.ticks - (was && was.type === p.type ? was.ticks : 0);
    const pct = (d / HZ / wall) * 100;
    byType[p.type] = (byType[p.type] || 0) + pct;
    total += pct;
    const t0s = threads0.get(pid) || new Map();
    for (const [tid, t] of threadTimes(pid)) {
      const key = `${p.type} ${t.name}`;
      byThread[key] = (byThread[key] || 0) + ((t.ticks - (t0s.get(tid)?.ticks || 0)) / HZ / wall) * 100;
    }
  }
  return { total, byType, byThread, load: os.loadavg()[0] };
}

// Software rendering, as the browser itself reports it, and its GPU process's command line.
async function softwareCheck(browser, programPid) {
  const cdp = await browser.newBrowserCDPSession();
  const { gpu } = await cdp.send('SystemInfo.getInfo');
  await cdp.detach();
  const status = gpu.featureStatus || {};
  const gpuProc = [...browserProcesses(programPid)].find(([, p]) => p.type === 'gpu-process');
  const devices = (gpu.devices || []).map((d) => `${d.vendorString} ${d.deviceString}`.trim()).filter(Boolean);
  return {
    compositing: status.gpu_compositing,
    canvas: status['2d_canvas'],
    rasterization: status.rasterization,
    devices,
    gpuProcess: !!gpuProc,
    software: /software|disabled|unavailable/.test(status.gpu_compositing || '')
      && /software|disabled|unavailable/.test(status['2d_canvas'] || ''),
  };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const prog = await startProgram();
const files = process.env.TAV_WEB ? await servePageFiles(prog.port, process.env.TAV_WEB) : null;
const url = files ? `${files.url}?k=${prog.key}` : prog.url;
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  // No GPU: the compositor and the canvases draw in software, as on a machine without one.
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-gpu-compositing', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const load0 = os.loadavg();
const rounds = [];
try {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  const software = await softwareCheck(browser, prog.proc.pid);
  let demoOn = false;
  for (let round = 0; round < ROUNDS; round++) {
    const row = {};
    await page.goto('about:blank');
    await page.waitForTimeout(SETTLE * 1000);
    row.blank = await measure(prog.proc.pid, SECONDS);
    await page.goto(url);
    await page.waitForSelector('#bands .key', { state: 'attached', timeout: 60000 });
    if (!demoOn) {
      await openProbe(page);
      await probeSend(page, { t: 'demo' });
      await until(page, (s) => s.freqA > 0, 'the demonstration radio', 30000);
      await page.evaluate(() => window.__probe.ws.close()); // its copy of every frame is not the page's
      demoOn = true;
    }
    const { scope, meter } = await pageParts(page);
    await page.waitForFunction((s) => s.hasData, scope, { timeout: 30000 });
    if (SKIN) {
      await page.waitForFunction(() => !!document.getElementById('set-skin'), null, { timeout: 30000 });
      await chooseSetting(page, 'set-skin', SKIN);
    }
    if (RELIEF) await scope.evaluate((s, lvl) => s.setOptions({ reliefLvl: lvl }), RELIEF);
    if (CAP) await page.evaluate(([s, m, cap]) => { s.setFrameCap(cap); m?.setFrameCap(cap); }, [scope, meter, CAP]);
    for (const view of VIEWS) {
      await page.evaluate((id) => document.getElementById(id).click(), BUTTONS[view]);
      await page.waitForTimeout(SETTLE * 1000);
      const s0 = await scope.evaluate((s) => s.renderStats());
      const m = await measure(prog.proc.pid, SECONDS);
      const s1 = await scope.evaluate((s) => s.renderStats());
      m.drawsPerS = (s1.draws - s0.draws) / SECONDS;
      m.framesPerS = (s1.framesIn - s0.framesIn) / SECONDS;
      row[view] = m;
    }
    rounds.push(row);
  }

  const kinds = ['blank', ...VIEWS];
  const summary = {};
  for (const k of kinds) {
    const totals = rounds.map((r) => r[k].total);
    const types = {};
    for (const t of new Set(rounds.flatMap((r) => Object.keys(r[k].byType)))) {
      types[t] = median(rounds.map((r) => r[k].byType[t] || 0));
    }
    summary[k] = { percent: median(totals), min: Math.min(...totals), max: Math.max(...totals), byType: types,
      loads: rounds.map((r) => r[k].load) };
    const threadNames = new Set(rounds.flatMap((r) => Object.keys(r[k].byThread)));
    summary[k].byThread = Object.fromEntries([...threadNames].map((t) => [t, median(rounds.map((r) => r[k].byThread[t] || 0))])
      .filter(([, v]) => v >= 0.5).sort((a, b) => b[1] - a[1]));
    if (k !== 'blank') {
      summary[k].drawsPerS = median(rounds.map((r) => r[k].drawsPerS));
      summary[k].framesPerS = median(rounds.map((r) => r[k].framesPerS));
    }
  }

  const f = (v, d = 1) => (v ?? NaN).toFixed(d);
  console.log(`page_cpu: ${SECONDS} s after ${SETTLE} s of settling, ${ROUNDS} round${ROUNDS > 1 ? 's' : ''}, 1920x1080,`
    + `${CAP ? ` capped at ${CAP} images a second,` : ''}${SKIN ? ` skin ${SKIN},` : ''}${RELIEF ? ` relief ${RELIEF},` : ''}`
    + ` ${os.cpus().length} cores; % of one core, all browser processes`);
  console.log(`  software rendering: ${software.software ? 'yes' : 'NO'} (compositing ${software.compositing}, canvas `
    + `${software.canvas}, rasterization ${software.rasterization}; GPU process ${software.gpuProcess ? 'running' : 'absent'})`);
  for (const k of kinds) {
    const s = summary[k];
    const parts = Object.entries(s.byType).sort((a, b) => b[1] - a[1]).map(([t, v]) => `${t} ${f(v)}`).join(', ');
    const spread = ROUNDS > 1 ? ` (${f(s.min)}–${f(s.max)})` : '';
    const draws = k === 'blank' ? '' : `; ${f(s.drawsPerS)} scope draws/s for ${f(s.framesPerS)} frames/s`;
    console.log(`  ${k.padEnd(5)} ${f(s.percent).padStart(5)} %${spread}: ${parts}${draws}; load ${s.loads.map((l) => f(l, 2)).join(' ')}`);
    const busiest = Object.entries(s.byThread).slice(0, 8).map(([t, v]) => `${t} ${f(v)}`).join(', ');
    if (busiest) console.log(`        threads: ${busiest}`);
  }
  console.log(`  load average at start ${load0.map((v) => v.toFixed(2)).join(' ')}, at end ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  // Last line, for bench/run.
  console.log(JSON.stringify({ bench: 'pagecpu', seconds: SECONDS, settle: SETTLE, rounds: ROUNDS, cap: CAP, skin: SKIN, relief: RELIEF, software,
    blankPercent: summary.blank.percent, bothPercent: summary.both?.percent, specPercent: summary.spec?.percent,
    wfPercent: summary.wf?.percent, views: summary }));
} finally {
  await browser.close();
  await files?.close();
  await prog.stop();
  removeDir(prog.dir);
}
