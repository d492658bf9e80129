// Main-thread cost of the spectrum page per received frame, in headless Chromium at 1920 × 1080,
// view "both", demonstration running. Prints figures; asserts nothing.
//   node bench/page_bench.mjs [seconds]     (TAV_BIN overrides the program path)
import { startProgram, launchBrowser, openProbe, probeSend, until, removeDir } from '../tests/browser/harness.mjs';

const SECONDS = Number(process.argv[2] || 30);

const prog = await startProgram();
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(`http://127.0.0.1:${prog.port}/`);
  await page.waitForSelector('#bands .key');
  await openProbe(page);
  await probeSend(page, { t: 'demo' });
  await until(page, (s) => s.freqA > 0, 'the demonstration radio');
  await page.click('#viewBoth');
  await page.waitForFunction(() => window.__scope?.hasData, null, { timeout: 10000 });
  await page.waitForTimeout(2000); // let backgrounds and fonts settle

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const m0 = await metric();

  const result = await page.evaluate((seconds) => new Promise((resolve) => {
    const s = window.__scope;
    const perFrame = [];
    let current = null;
    let longest = 0;
    const obs = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
    });
    obs.observe({ type: 'longtask', buffered: false });
    // Time of one frame: its ingest plus every redraw until the next frame arrives.
    const push = s.pushFrame.bind(s);
    s.pushFrame = (f) => {
      if (current !== null) perFrame.push(current);
      const t0 = performance.now();
      push(f);
      current = performance.now() - t0;
    };
    const animate = s.animate.bind(s);
    s.animate = (t) => {
      const t0 = performance.now();
      animate(t);
      if (current !== null) current += performance.now() - t0;
    };
    const meter = window.__meter;
    if (meter) {
      const mf = meter.frame.bind(meter);
      meter.frame = (t) => {
        const t0 = performance.now();
        mf(t);
        if (current !== null) current += performance.now() - t0;
      };
    }
    setTimeout(() => {
      obs.disconnect();
      perFrame.sort((a, b) => a - b);
      const q = (p) => perFrame[Math.min(perFrame.length - 1, Math.floor(p * perFrame.length))];
      resolve({ frames: perFrame.length, median: q(0.5), p99: q(0.99), max: perFrame[perFrame.length - 1], longest });
    }, seconds * 1000);
  }), SECONDS);

  const m1 = await metric();
  const taskMs = (m1.TaskDuration - m0.TaskDuration) * 1000;
  const f = (v) => (v ?? 0).toFixed(2);
  console.log(`page_bench: ${SECONDS} s, view "both", 1920x1080, ${result.frames} frames (${f(result.frames / SECONDS)} per s)`);
  console.log(`  script per frame (ingest + redraws): median ${f(result.median)} ms, p99 ${f(result.p99)} ms, max ${f(result.max)} ms`);
  console.log(`  all main-thread tasks per frame (mean, CDP TaskDuration): ${f(taskMs / Math.max(1, result.frames))} ms`);
  console.log(`  longest task: ${result.longest ? f(result.longest) + ' ms' : 'none over 50 ms'}`);
} finally {
  await browser.close();
  await prog.stop();
  removeDir(prog.dir);
}
