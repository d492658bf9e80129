// Main-thread cost of the spectrum page per received frame, in headless Chromium at 1920 × 1080,
// view "both", demonstration running; beside it the drawing workers' time per frame and whether
// the scope drew every frame. Prints figures, and last a JSON line for bench/run; asserts nothing.
//   node bench/page_bench.mjs [seconds]     (TAV_BIN overrides the program path; TAV_WEB=web serves
//                                           the page files from that folder instead of the program)
import os from 'node:os';
import { writeFileSync } from 'node:fs';
import { startProgram, launchBrowser, openProbe, probeSend, until, removeDir, pageParts } from '../tests/browser/harness.mjs';
import { servePageFiles } from './page_server.mjs';

const SECONDS = Number(process.argv[2] || 30);
const load0 = os.loadavg();

const quantiles = (arr) => {
  const sorted = Array.from(arr).sort((a, b) => a - b);
  return (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

// The outermost top-level tasks of one thread: they nest (a task runs its microtasks and mojo
// messages inside it), and only the outermost are counted, or the same time would be charged twice.
function topTasks(events, pid, tid) {
  const nested = events.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.cat.includes('toplevel')
    && typeof e.dur === 'number').sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const tasks = [];
  let end = -Infinity;
  for (const e of nested) {
    if (e.ts < end) continue;
    tasks.push(e);
    end = e.ts + e.dur;
  }
  return tasks;
}

// A task the garbage collectors posted (V8's heap, Blink's heap): the browser's, not the page's
// work, though the page's garbage feeds it.
const isCollector = (t) => /^v8\/src\/heap\//.test(t.args?.src_file || '');

// Sums one thread's top-level task time between consecutive frame marks; also over the frames
// in which no collector task ran, and how many had one.
function perFrame(tasks, stamps) {
  const none = { median: NaN, p99: NaN, cpuMedian: NaN, cpuP99: NaN, longest: NaN, tasks: 0, quietP99: NaN, gcFrames: 0 };
  if (stamps.length < 2) return none;
  const sums = new Float64Array(stamps.length - 1);
  const cpu = new Float64Array(stamps.length - 1);
  const gc = new Uint8Array(stamps.length - 1);
  let longest = 0;
  for (const t of tasks) {
    longest = Math.max(longest, t.dur / 1000);
    let lo = 0;
    let hi = stamps.length - 1;
    if (t.ts < stamps[0] || t.ts >= stamps[hi]) continue;
    while (hi - lo > 1) { const mid = (lo + hi) >> 1; if (stamps[mid] <= t.ts) lo = mid; else hi = mid; }
    sums[lo] += t.dur / 1000;
    cpu[lo] += (t.tdur ?? t.dur) / 1000;
    if (isCollector(t)) gc[lo] = 1;
  }
  const wall = quantiles(sums);
  const thread = quantiles(cpu);
  const quiet = quantiles(sums.filter((_, i) => !gc[i]));
  return { median: wall(0.5), p99: wall(0.99), cpuMedian: thread(0.5), cpuP99: thread(0.99), longest, tasks: tasks.length,
    quietP99: quiet(0.99), gcFrames: gc.reduce((a, b) => a + b, 0) };
}

// The page's main thread (where the frame marks are) and the scope's drawing worker, from the trace.
function threadsPerFrame(events) {
  const marks = events.filter((e) => e.name === 'tavFrame' && e.cat.includes('blink.user_timing'));
  if (!marks.length) return { main: perFrame([], []), worker: perFrame([], []), workerFound: false };
  const { pid, tid } = marks[0];
  const stamps = marks.map((m) => m.ts).sort((a, b) => a - b);
  const workers = events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.pid === pid
    && /DedicatedWorker/.test(e.args?.name || '')).map((e) => e.tid);
  // The page's dedicated workers are its drawing ones (the scope's and the meter's): their time
  // is summed per frame.
  const worker = workers.flatMap((w) => topTasks(events, pid, w));
  return { main: perFrame(topTasks(events, pid, tid), stamps), worker: perFrame(worker, stamps), workerFound: workers.length > 0 };
}

const prog = await startProgram();
const files = process.env.TAV_WEB ? await servePageFiles(prog.port, process.env.TAV_WEB) : null;
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(files ? `${files.url}?k=${prog.key}` : prog.url);
  await page.waitForSelector('#bands .key', { state: 'attached', timeout: 60000 });
  await openProbe(page);
  await probeSend(page, { t: 'demo' });
  await until(page, (s) => s.freqA > 0, 'the demonstration radio', 30000); // generous: the machine may be busy
  // The radio's first reading of every setting takes a few seconds, each one redrawing its
  // control: that is the page starting, not its steady state. Measured once 1.5 s have passed
  // with no state update but the S-meter's.
  await page.waitForFunction(() => {
    const p = window.__probe;
    if (!p.settled) {
      p.settled = performance.now();
      p.ws.addEventListener('message', (e) => {
        if (typeof e.data !== 'string') return;
        const m = JSON.parse(e.data);
        if (m.t === 'upd' && Object.keys(m.d || {}).some((k) => k !== 'sDb')) p.settled = performance.now();
      });
    }
    return performance.now() - p.settled > 1500;
  }, null, { timeout: 60000, polling: 100 });
  // The probe is the harness's, not the page's: closed so that its copy of every frame is not
  // charged to the page.
  await page.evaluate(() => window.__probe.ws.close());
  // The view keys may sit in a folded side panel: pressed from the page itself.
  await page.waitForSelector('#viewBoth', { state: 'attached', timeout: 60000 });
  await page.evaluate(() => document.getElementById('viewBoth').click());
  const { scope, meter } = await pageParts(page);
  await page.waitForFunction((s) => s.hasData, scope, { timeout: 10000 });
  await page.waitForTimeout(2000); // let backgrounds and fonts settle

  const cdp = await page.context().newCDPSession(page);
  // Some 30 s after a page has loaded, Chromium collects its whole heap to give memory back, one
  // to three full collections in a row; after that a full collection comes only when the heaps
  // have grown. That start-up clean-up is waited for (up to a minute), unless TAV_SETTLE_GC=0:
  // it is seen as Blink's heap shrinking by a quarter at once.
  const settle = { waitedS: 0, seen: process.env.TAV_SETTLE_GC === '0' ? null : false };
  if (settle.seen === false) {
    const t0 = Date.now();
    let most = 0;
    while (Date.now() - t0 < 60000) {
      const { embedderHeapUsedSize: used } = await cdp.send('Runtime.getHeapUsage');
      if (used < most * 0.75) { settle.seen = true; break; }
      most = Math.max(most, used);
      await page.waitForTimeout(250);
    }
    if (settle.seen) await page.waitForTimeout(3000); // the next collection of the series, and sweeping
    settle.waitedS = (Date.now() - t0) / 1000;
  }

  // A trace of the renderer's main thread; frames leave a user-timing mark so that every task
  // can be charged to the frame whose interval it ran in.
  // The trace stays in the browser until the end: sent as it is recorded, its conversion and
  // transport took a tenth of a core beside the page being measured.
  const traced = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  // TAV_TRACE=file keeps the whole trace, with the timeline's own events, to find what a slow
  // frame spent its time on (chrome://tracing or Perfetto reads it); it costs a little time itself.
  const detail = process.env.TAV_TRACE ? ',devtools.timeline,disabled-by-default-devtools.timeline,v8,blink.console,disabled-by-default-devtools.timeline.invalidationTracking' : '';
  await cdp.send('Tracing.start', { categories: `toplevel,blink.user_timing,__metadata${detail}`, transferMode: 'ReturnAsStream', streamFormat: 'json' });

  const result = await page.evaluate(([s, m, seconds]) => new Promise((resolve) => {
    const perFrame = [];
    let current = null;
    let longest = 0;
    const obs = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
    });
    obs.observe({ type: 'longtask', buffered: false });
    // Main-thread script of one frame: handing it to the renderer, taking in the renderer's
    // summary of it, and the meter's animation frames until the next frame arrives. The drawing
    // itself runs in the renderer's worker and is measured from the trace.
    const charge = (fn) => function charged(...args) {
      const t0 = performance.now();
      try { return fn.apply(this, args); } finally { if (current !== null) current += performance.now() - t0; }
    };
    const push = s.pushFrame.bind(s);
    s.pushFrame = (f) => {
      performance.mark('tavFrame');
      if (current !== null) perFrame.push(current);
      current = 0;
      const t0 = performance.now();
      push(f);
      current += performance.now() - t0;
    };
    s.onSummary = charge(s.onSummary);
    // The meter's animation frames, where it draws in the page (no off-screen canvas).
    const inPage = m?.link?.renderer;
    if (inPage) inPage.frame = charge(inPage.frame);
    const sent0 = s.framesSent;
    s.renderStats().then((stats0) => setTimeout(async () => {
      obs.disconnect();
      const stats1 = await s.renderStats();
      perFrame.sort((a, b) => a - b);
      const q = (p) => perFrame[Math.min(perFrame.length - 1, Math.floor(p * perFrame.length))];
      const d = (k) => stats1[k] - stats0[k];
      resolve({ frames: perFrame.length, median: q(0.5), p99: q(0.99), max: perFrame[perFrame.length - 1], longest,
        offThread: s.offThread, sent: s.framesSent - sent0, ingested: d('framesIn'), drawn: d('framesDrawn'),
        draws: d('draws'), ticks: d('ticks') });
    }, seconds * 1000));
  }), [scope, meter, SECONDS]);

  await cdp.send('Tracing.end');
  const { stream } = await traced;
  const chunks = [];
  for (;;) {
    const r = await cdp.send('IO.read', { handle: stream, size: 1 << 22 });
    chunks.push(r.base64Encoded ? Buffer.from(r.data, 'base64') : Buffer.from(r.data));
    if (r.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const events = JSON.parse(Buffer.concat(chunks).toString('utf8')).traceEvents;
  if (process.env.TAV_TRACE) writeFileSync(process.env.TAV_TRACE, JSON.stringify({ traceEvents: events }));
  const { main, worker, workerFound } = threadsPerFrame(events);

  const f = (v) => (v ?? 0).toFixed(2);
  console.log(`page_bench: ${SECONDS} s, view "both", 1920x1080, ${result.frames} frames (${f(result.frames / SECONDS)} per s)`);
  console.log(settle.seen === null ? '  measured without waiting for the browser\'s start-up collection (TAV_SETTLE_GC=0)'
    : settle.seen ? `  measured after the browser's start-up collection (seen after ${f(settle.waitedS - 3)} s)`
      : `  no start-up collection seen in ${f(settle.waitedS)} s: measured anyway`);
  console.log(`  main thread per frame (all tasks between two frames), wall: median ${f(main.median)} ms, p99 ${f(main.p99)} ms`);
  console.log(`  main thread per frame, thread CPU time: median ${f(main.cpuMedian)} ms, p99 ${f(main.cpuP99)} ms`);
  console.log(`  main thread per frame without the garbage collectors' frames (${main.gcFrames} had a collector task), wall: p99 ${f(main.quietP99)} ms`);
  console.log(`  script per frame (ingest + redraws): median ${f(result.median)} ms, p99 ${f(result.p99)} ms, max ${f(result.max)} ms`);
  console.log(`  longest main-thread task: ${f(main.longest)} ms; long tasks seen by the page: ${result.longest ? f(result.longest) + ' ms' : 'none over 50 ms'}`);
  console.log(`  rendering (main thread less script), medians: ${f(main.median - result.median)} ms`);
  if (!result.offThread) console.log('  the page drew on its own canvases (no off-screen canvas): the worker figures are empty');
  console.log(`  drawing workers per frame (${workerFound ? 'their threads in the trace' : 'no worker thread in the trace'}), wall: median ${f(worker.median)} ms, p99 ${f(worker.p99)} ms; thread CPU: median ${f(worker.cpuMedian)} ms, p99 ${f(worker.cpuP99)} ms; longest task ${f(worker.longest)} ms`);
  console.log(`  frames: ${result.sent} received by the page, ${result.ingested} taken in by the renderer, ${result.drawn} drawn (${f(result.drawn / Math.max(1, result.ingested) * 100)} %); ${result.draws} redraws in ${result.ticks} animation frames (${f(result.ticks / SECONDS)} per s)`);
  // The machine may be shared: the figures mean little without its load.
  console.log(`  load average at start ${load0.map((v) => v.toFixed(2)).join(' ')}, at end ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  // Last line, for bench/run.
  console.log(JSON.stringify({ bench: 'page', seconds: SECONDS, frames: result.frames, medianMs: main.median,
    p99Ms: main.p99, afterStartupGc: settle.seen, cpuMedianMs: main.cpuMedian, cpuP99Ms: main.cpuP99, quietP99Ms: main.quietP99, gcFrames: main.gcFrames, scriptMedianMs: result.median,
    scriptP99Ms: result.p99, longestTaskMs: main.longest, offThread: result.offThread, workerMedianMs: worker.median,
    workerP99Ms: worker.p99, workerCpuMedianMs: worker.cpuMedian, framesReceived: result.sent,
    framesIngested: result.ingested, framesDrawn: result.drawn }));
} finally {
  await browser.close();
  await files?.close();
  await prog.stop();
  removeDir(prog.dir);
}
