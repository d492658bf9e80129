// The program as a process: time from its start until "/" answers (median of several starts), and
// its CPU and resident memory in demonstration with one page reading the frames, taken from /proc.
//   node bench/program_bench.mjs [starts] [seconds]
// TAV_BIN overrides the program, TAV_PAGE_CLIENT the page stand-in (bench/page_client). Prints
// figures, and last a JSON line for bench/run; asserts nothing. Linux only (/proc).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const STARTS = Number(process.argv[2] || 9);
const SECONDS = Number(process.argv[3] || 20);
const BIN = process.env.TAV_BIN || path.resolve('build/tavrin710');
const PAGE = process.env.TAV_PAGE_CLIENT || path.resolve('build/bench/page_client');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

function clockTicks() {
  try { return Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100; } catch { return 100; }
}

// Starts the program with a configuration folder of its own and no browser; resolves with its
// port as soon as the console names it.
function launch() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'tav-bench-'));
  const t0 = nowMs();
  const wall0 = Date.now();
  const proc = spawn(BIN, [], {
    env: { ...process.env, XDG_CONFIG_HOME: dir, BROWSER: 'none' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  const removeDir = () => rmSync(dir, { recursive: true, force: true });
  const stop = () => new Promise((done) => {
    if (proc.exitCode !== null || proc.signalCode) { removeDir(); done(); return; }
    const kill = setTimeout(() => proc.kill('SIGKILL'), 3000);
    proc.once('exit', () => { clearTimeout(kill); removeDir(); done(); });
    proc.kill('SIGTERM');
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { proc.kill('SIGKILL'); reject(new Error('no web address in 15 s:\n' + out)); }, 15000);
    proc.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/serveur web : http:\/\/127\.0\.0\.1:(\d+)\/\?k=([0-9a-f]+)\n/);
      if (m) {
        clearTimeout(timer);
        resolve({ proc, port: Number(m[1]), key: m[2], t0, wall0, log: () => out, stop });
      }
    });
    proc.stderr.on('data', (c) => { out += c; });
    proc.once('exit', (code) => { clearTimeout(timer); removeDir(); reject(new Error(`program ended (${code}):\n${out}`)); });
  });
}

function getRoot(port) {
  return new Promise((resolve) => {
    const req = http.get({ host: '127.0.0.1', port, path: '/', agent: false }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode === 200));
    });
    req.on('error', () => resolve(false));
  });
}

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Milliseconds from `wall0` (Date.now() at spawn) to the console line holding `text`, whose
// stamp is the local time of day to the millisecond.
function lineAt(out, text, wall0) {
  const m = out.match(new RegExp(`^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3}) .*${text}`, 'm'));
  if (!m) return NaN;
  const d = new Date(wall0);
  d.setHours(Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4]));
  return d.getTime() - wall0;
}

// Process start until the first 200 answer to "/", and where that time went: until main's first
// console line (loading the program), until the listener is up (our start-up), until "/" answers.
async function startToServe() {
  const times = [];
  const toMain = [];
  const toListen = [];
  for (let i = 0; i < STARTS; ++i) {
    const p = await launch();
    let ms = NaN;
    for (let tries = 0; tries < 5000; ++tries) {
      if (await getRoot(p.port)) { ms = nowMs() - p.t0; break; }
      await sleep(1);
    }
    await p.stop();
    if (Number.isFinite(ms)) times.push(ms);
    toMain.push(lineAt(p.log(), '=== démarrage', p.wall0));
    toListen.push(lineAt(p.log(), 'serveur web :', p.wall0));
    await sleep(200);
  }
  return { times, toMain: median(toMain), toListen: median(toListen) };
}

// What starting any process costs on this machine right now: spawn to exit of /bin/true.
async function bareStarts() {
  const times = [];
  for (let i = 0; i < STARTS; ++i) {
    const t0 = nowMs();
    await new Promise((resolve) => spawn('/bin/true', [], { stdio: 'ignore' }).once('exit', resolve));
    times.push(nowMs() - t0);
  }
  return times;
}

function procStat(pid) {
  // Fields after the command name, which is in parentheses and may hold spaces.
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { ticks: Number(f[11]) + Number(f[12]), threads: Number(f[17]) };
}

function procStatus(pid) {
  const kb = {};
  for (const line of readFileSync(`/proc/${pid}/status`, 'utf8').split('\n')) {
    const m = line.match(/^(VmRSS|VmHWM|RssAnon|RssFile|RssShmem):\s+(\d+) kB/);
    if (m) kb[m[1]] = Number(m[2]);
  }
  return kb;
}

// CPU and memory of the program while one page reads the demonstration's frames.
async function withOnePage() {
  const p = await launch();
  try {
    const page = spawn(PAGE, [String(p.port), p.key, String(SECONDS + 3)], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const attached = new Promise((resolve, reject) => {
      page.stdout.on('data', (c) => { out += c; if (out.includes('attached')) resolve(); });
      page.stderr.on('data', (c) => { err += c; });
      page.once('exit', (code) => reject(new Error(`page_client ended (${code}): ${err}`)));
    });
    const finished = new Promise((resolve) => page.once('exit', resolve));
    await attached;
    await sleep(2000); // the demonstration settles
    const hz = clockTicks();
    const s0 = procStat(p.proc.pid);
    const t0 = nowMs();
    const rss = [];
    let last = procStatus(p.proc.pid);
    while (nowMs() - t0 < SECONDS * 1000) {
      await sleep(500);
      last = procStatus(p.proc.pid);
      rss.push(last.VmRSS);
    }
    const s1 = procStat(p.proc.pid);
    const wall = (nowMs() - t0) / 1000;
    await finished;
    const lastLine = out.trim().split('\n').pop();
    const client = lastLine.startsWith('{') ? JSON.parse(lastLine) : {};
    return {
      cpuPercent: ((s1.ticks - s0.ticks) / hz / wall) * 100,
      rssMeanMB: rss.reduce((a, b) => a + b, 0) / rss.length / 1024,
      rssMaxMB: Math.max(...rss) / 1024,
      rssAnonMB: last.RssAnon / 1024,
      rssFileMB: last.RssFile / 1024,
      hwmMB: last.VmHWM / 1024,
      threads: s1.threads,
      pageFps: client.fps,
    };
  } finally {
    await p.stop();
  }
}

const { times: starts, toMain, toListen } = await startToServe();
const serveMs = starts.length ? median(starts) : NaN;
const bareMs = median(await bareStarts());
console.log(`start to serving "/": ${starts.length} starts, median ${serveMs.toFixed(1)} ms `
  + `(min ${Math.min(...starts).toFixed(1)}, max ${Math.max(...starts).toFixed(1)}; target < 50 ms); `
  + `/bin/true spawn to exit meanwhile: median ${bareMs.toFixed(1)} ms`);
console.log(`  median from the start: first console line ${toMain} ms, listener up ${toListen} ms `
  + '(console stamps are whole milliseconds)');
const run = await withOnePage();
const f = (v, d = 2) => (v ?? NaN).toFixed(d);
console.log(`demonstration, one page, ${SECONDS} s: CPU ${f(run.cpuPercent)} % of one core (target < 2), `
  + `RSS mean ${f(run.rssMeanMB)} MB, max ${f(run.rssMaxMB)} MB (target < 20; anon ${f(run.rssAnonMB)}, `
  + `file ${f(run.rssFileMB)}, peak ${f(run.hwmMB)}), ${run.threads} threads, page got ${f(run.pageFps, 3)} frames/s`);
console.log(JSON.stringify({ bench: 'program', starts: starts.length, serveMedianMs: serveMs, bareStartMs: bareMs,
  mainLineMs: toMain, listenLineMs: toListen, ...run }));
