// The spectrum, tuning by pointing and the meters against the real program in demonstration
// mode, checked through a second connection's view of the simulated radio.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgram, launchBrowser, openProbe, probeState, probeSend, until, removeDir, chooseSetting, pageParts,
} from './harness.mjs';

describe('spectrum and meters in demonstration mode', () => {
  let prog, browser, page, scope, meter;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(prog.url);
    await page.waitForSelector('#bands .key');
    await openProbe(page);
    await probeSend(page, { t: 'demo' });
    await until(page, (s) => s.freqA > 0 && s.modeA, 'the demonstration radio');
    await page.click('#viewBoth');
    ({ scope, meter } = await pageParts(page));
    await page.waitForFunction((s) => s.hasData, scope, { timeout: 10000 });
  });

  after(async () => {
    if (page) await probeSend(page, { t: 'set', k: 'tx', v: 0 }).catch(() => {});
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  // Geometry of the spectrum canvas in page pixels, and the window it shows.
  const geometry = () => scope.evaluate((s) => {
    const r = document.getElementById('spec').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, low: s.low, high: s.high };
  });

  // Strongest recognisable signal away from the receive carrier, in Hz and page x.
  async function findSignal() {
    return scope.evaluate((s) => {
      const c = s.core;
      const rx = s.markers.rx;
      const bin = c.binHz();
      let best = -1;
      for (let i = 10; i < 840; i++) {
        const f = c.low + i * bin;
        if (Math.abs(f - rx) < 3000) continue;
        if (best < 0 || c.avg[i] > c.avg[best]) best = i;
      }
      return { f: c.low + best * bin, above: c.avg[best] - c.floor };
    });
  }

  const xOf = (g, f) => g.left + ((f - g.low) / (g.high - g.low)) * g.width;

  // The canvases are drawn by the renderer (in a worker where the browser can): their pixels are
  // read through it, as the page shows them.
  const lit = (id, sc = scope) => sc.evaluate(async (s, i) => {
    const { data: d } = await s.pixels(i);
    let n = 0;
    for (let k = 0; k < d.length; k += 4 * 7) if (d[k] + d[k + 1] + d[k + 2] > 60) n++;
    return n / (d.length / 28);
  }, id);

  // Pixels of the meter's canvas that are not transparent, read through its renderer.
  const meterLit = (m) => m.evaluate(async (mt) => {
    const cv = mt.canvas;
    const { data } = await mt.pixels(0, 0, cv.width, cv.height);
    let n = 0;
    for (let k = 0; k < data.length; k += 4) if (data[k + 3] > 0) n++;
    return n;
  });

  // Share of the lower half of the spectrum pane lit in blue in the pixel column over f.
  const fillUnder = (f) => scope.evaluate(async (s, freq) => {
    const { width, height, data: d } = await s.pixels('spec');
    const x = Math.round(((freq - s.low) / (s.high - s.low)) * width);
    let n = 0;
    for (let y = Math.floor(height / 2); y < height; y++) if (d[(y * width + x) * 4 + 2] > 90) n++;
    return n / (height - Math.floor(height / 2));
  }, f);

  it('draws the spectrum and the waterfall from the frames', async () => {
    await page.waitForTimeout(1500);
    assert.equal(await scope.evaluate((s) => s.offThread), true, 'drawn off the main thread');
    // The scope and the meter share one drawing thread.
    assert.equal(await meter.evaluate((m) => m.offThread), true, 'the meter too');
    assert.equal(await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((e) => /\/draw_worker\.js/.test(e.name)).length), 1, 'one drawing worker');
    assert.ok(await lit('spec') > 0.05, 'spectrum pane has a picture');
    assert.ok(await lit('wf') > 0.001, 'waterfall has lines');
    // The trace itself: under the strongest signal the pane is lit from near its top to the bottom.
    const sig = await findSignal();
    const column = await fillUnder(sig.f);
    assert.ok(sig.above < 25 || column > 0.8, `the fill under a signal ${sig.above.toFixed(0)} dB up: ${column}`);
    const info = await scope.evaluate((s) => ({ frames: s.core.frame, stale: s.stale() }));
    assert.equal(info.frames.family, 'center');
    assert.equal(info.stale, false);
    assert.deepEqual(problems, []);
  });

  it('each view lays out its panes in order: spectrum, scale, waterfall', async () => {
    const boxes = () => page.evaluate(() => {
      const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { top: r.top, h: r.height }; };
      return { view: box('scopeView'), spec: box('spec'), scale: box('scale'), wf: box('wf') };
    });
    const VIEWS = [
      ['viewSpec', (b) => b.spec.h > 100 && b.scale.h === 30 && b.wf.h === 0 && b.scale.top >= b.spec.top + b.spec.h - 1],
      ['viewWf', (b) => b.spec.h === 0 && b.scale.h === 30 && b.wf.h > 100 && Math.abs(b.scale.top - b.view.top) <= 2
        && b.wf.top >= b.scale.top + 29],
      ['viewBoth', (b) => b.spec.h > 100 && b.scale.h === 30 && b.wf.h > 50 && b.scale.top > b.spec.top && b.wf.top > b.scale.top],
    ];
    try {
      for (const [id, ok] of VIEWS) {
        await page.click('#' + id);
        await page.waitForTimeout(200);
        const b = await boxes();
        assert.ok(ok(b), `${id}: ${JSON.stringify(b)}`);
      }
    } finally {
      await page.click('#viewBoth');
    }
  });

  it('every frame the page receives reaches the renderer and is drawn', async () => {
    const counts = () => scope.evaluate(async (s) => ({ sent: s.framesSent, ...await s.renderStats() }));
    const a = await counts();
    await page.waitForTimeout(2000);
    const b = await counts();
    assert.ok(b.sent - a.sent >= 5, `frames arrive (${b.sent - a.sent} in 2 s)`);
    // A frame or two may still be on their way to the worker.
    assert.ok(b.framesIn >= b.sent - 2 && b.framesIn <= b.sent, `received ${b.sent}, ingested ${b.framesIn}`);
    assert.ok(b.framesDrawn > a.framesDrawn, 'new frames are drawn');
  });

  // Every frame a canvas draws, the compositor blends again what lies under it: a panel given a
  // layer of its own there (a will-change elsewhere draws the layers that overlap it into layers
  // too) is blended at every frame, where the page's own layer alone would do.
  it('no element holding the scope canvases has a compositing layer of its own', async () => {
    const cdp = await browser.context.newCDPSession(page);
    try {
      await cdp.send('DOM.getDocument');
      const tree = new Promise((resolve) => cdp.on('LayerTree.layerTreeDidChange', (e) => { if (e.layers) resolve(e.layers); }));
      await cdp.send('LayerTree.enable');
      const holders = [];
      for (const layer of await tree) {
        if (!layer.backendNodeId) continue;
        let object;
        try { object = (await cdp.send('DOM.resolveNode', { backendNodeId: layer.backendNodeId })).object; } catch { continue; }
        const { result } = await cdp.send('Runtime.callFunctionOn', { objectId: object.objectId, returnByValue: true,
          functionDeclaration: 'function () { const spec = document.getElementById("spec"); return this !== document && this !== spec && this.contains?.(spec) ? (this.id || this.className || this.localName) : ""; }' });
        if (result.value) holders.push(result.value);
      }
      assert.deepEqual(holders, [], 'layers holding the spectrum canvas');
    } finally {
      await cdp.detach();
    }
  });

  // Where the compositor knows a canvas to be opaque it leaves out what lies under it at every
  // frame; the corners a skin cuts must still show what is behind the view, so there the opaque
  // canvas leaves the band along the view's edge to the pane's own.
  it('the panes are shown on opaque canvases over them, with cut corners short of the view\'s edge', async () => {
    await page.waitForFunction(() => !!document.getElementById('set-skin'), null, { timeout: 15000 });
    const choose = (skin) => chooseSetting(page, 'set-skin', skin);
    const boxes = () => page.evaluate(() => Object.fromEntries(['spec', 'specBody', 'wf', 'wfBody'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [id, { x: r.left, y: r.top, width: r.width, height: r.height }];
    })));
    // Share of bright pixels the screen shows in a rectangle of the page.
    const litOnScreen = async (clip) => {
      const png = await page.screenshot({ clip });
      return page.evaluate(async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const g = new OffscreenCanvas(img.width, img.height).getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, img.width, img.height).data;
        let n = 0;
        for (let k = 0; k < d.length; k += 4 * 7) if (d[k] + d[k + 1] + d[k + 2] > 60) n++;
        return n / (d.length / 28);
      }, png.toString('base64'));
    };
    // The compositor's layers that paint something (canvases and the page's own left out) and how
    // much of the spectrum's opaque canvas each covers: each is blended over it at every frame.
    const cdp = await page.context().newCDPSession(page);
    let layers = [];
    cdp.on('LayerTree.layerTreeDidChange', (e) => { if (e.layers) layers = e.layers; });
    await cdp.send('LayerTree.enable');
    const overSpectrum = async (body) => {
      const out = [];
      for (const l of layers) {
        if (!l.drawsContent || !l.backendNodeId) continue;
        const { node } = await cdp.send('DOM.describeNode', { backendNodeId: l.backendNodeId }).catch(() => ({}));
        if (!node || node.nodeName === 'CANVAS' || node.nodeName === '#document') continue;
        const x = l.offsetX + (l.transform?.[12] ?? 0);
        const y = l.offsetY + (l.transform?.[13] ?? 0);
        const w = Math.min(x + l.width, body.x + body.width) - Math.max(x, body.x);
        const h = Math.min(y + l.height, body.y + body.height) - Math.max(y, body.y);
        const name = `${node.nodeName}${node.pseudoType ? '::' + node.pseudoType : ''} ${node.attributes?.join(' ') ?? ''}`;
        if (w > 0 && h > 0) out.push({ share: (w * h) / (body.width * body.height), name, size: [l.width, l.height] });
      }
      return out;
    };
    const first = await page.$eval('#set-skin', (el) => el.value);
    try {
      for (const [skin, cut] of [['classic', false], ['dalleso', true], ['modern', false]]) {
        await choose(skin);
        await page.waitForFunction((c) => document.body.classList.contains('scope-cut') === c, cut);
        await page.waitForTimeout(800);
        const b = await boxes();
        const band = cut ? 18 : 0;
        assert.deepEqual(b.specBody, { ...b.spec, y: b.spec.y + band, height: b.spec.height - band }, `${skin}: specBody`);
        assert.deepEqual(b.wfBody, { ...b.wf, height: b.wf.height - band }, `${skin}: wfBody`);
        assert.ok(await litOnScreen(b.spec) > 0.05, `${skin}: the spectrum on the screen`);
        assert.ok(await litOnScreen(b.wf) > 0.001, `${skin}: the waterfall on the screen`);
        // The frame's pieces are strips: none is a layer over the whole spectrum.
        const over = await overSpectrum(b.specBody);
        assert.ok(over.every((o) => o.share < 0.05), `${skin}: ${JSON.stringify(over)}`);
        if (cut) assert.ok(over.length >= 2, `${skin}: the frame's sides are layers of their own: ${JSON.stringify(over)}`);
      }
    } finally {
      await choose(first);
      await cdp.detach();
    }
    assert.deepEqual(problems, []);
  });

  // The relief's bars are blended in script into a picture of the pane, in the worker.
  it('the relief slider turns the spectrum into the carpet of bars, and back', async () => {
    const slide = (v) => page.$eval('#reliefLvl', (el, value) => {
      el.value = String(value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    }, v);
    const pane = () => scope.evaluate(async (s) => {
      const { width, height, data } = await s.pixels('spec');
      return { width, height, data: Array.from(data) };
    });
    const draws = () => scope.evaluate(async (s) => (await s.renderStats()).draws);
    try {
      const flat = await pane();
      await slide(3);
      await page.waitForTimeout(1500);
      const d0 = await draws();
      await page.waitForTimeout(1000);
      assert.ok(await draws() > d0 + 5, 'the carpet goes on being drawn');
      const { width, height, data } = await pane();
      assert.deepEqual([width, height], [flat.width, flat.height]);
      let changed = 0;
      let bars = 0;
      let floor = 0;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x += 3) {
          const k = (y * width + x) * 4;
          const sum = data[k] + data[k + 1] + data[k + 2];
          if (Math.abs(sum - flat.data[k] - flat.data[k + 1] - flat.data[k + 2]) > 30) changed++;
          // Between the horizon and the noise of the front line: the bars of the last seconds
          // light over a third of it, the current line and the markers alone about a fifth.
          if (y > 0.45 * height && y < 0.85 * height) { floor++; if (sum > 60) bars++; }
        }
      }
      assert.ok(changed / (height * Math.ceil(width / 3)) > 0.2, `the pane is another picture (${changed} changed)`);
      assert.ok(bars / floor > 0.27, `bars stand on the floor (${bars} of ${floor})`);
    } finally {
      await slide(0);
    }
    assert.deepEqual(problems, []);
  });

  it('a click near a demonstration signal in CW tunes to the signal, Alt+click to the pointer', async () => {
    await page.click('#modes .key[data-mode="CW-U"]');
    await until(page, (s) => s.modeA === 'CW-U', 'CW-U');
    await page.waitForTimeout(800);
    const sig = await findSignal();
    assert.ok(sig.above > 10, `a demonstration signal stands out (${sig.above} dB)`);
    const g = await geometry();
    const y = g.top + g.height / 2;
    await page.mouse.click(xOf(g, sig.f) + 5, y);
    const s = await until(page, (st) => Math.abs(st.freqA - sig.f) < 200, `freqA near the signal at ${sig.f}`);
    assert.equal(s.freqA % 100, 0, 'snapped to the step of the pixel width');

    await page.waitForTimeout(800);
    const g2 = await geometry();
    const x = g2.left + g2.width * 0.3;
    const want = g2.low + 0.3 * (g2.high - g2.low);
    await page.keyboard.down('Alt');
    await page.mouse.click(x, y);
    await page.keyboard.up('Alt');
    await until(page, (st) => Math.abs(st.freqA - want) <= 150 && st.freqA % 100 === 0, `Alt+click to ${want}`);
  });

  it('Ctrl+wheel over the spectrum changes the span', async () => {
    const spanIdx = () => scope.evaluate((s) => s.frame.spanIdx);
    const before = await spanIdx();
    const g = await geometry();
    await page.mouse.move(g.left + g.width / 2, g.top + g.height / 2);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    // the program's frames come back with the narrower span
    await page.waitForFunction(([s, b]) => s.frame.spanIdx === b - 1, [scope, before]);
    await page.waitForFunction(([s, w]) => s.high - s.low < w * 0.99, [scope, g.high - g.low]);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
    await page.waitForFunction(([s, b]) => s.frame.spanIdx === b, [scope, before]);
    assert.equal(await page.inputValue('#zoom'), String(before));
  });

  it('the wheel alone moves the receive frequency by the step', async () => {
    await probeSend(page, { t: 'set', k: 'freqA', v: 7074050 });
    await until(page, (s) => s.freqA === 7074050, 'off the grid');
    await page.waitForFunction((s) => s.markers.rx === 7074050, scope);
    const g = await geometry();
    await page.mouse.move(g.left + g.width / 3, g.top + g.height / 2);
    await page.mouse.wheel(0, -100);
    await until(page, (s) => s.freqA === 7074100, 'next grid line up');
    await page.mouse.wheel(0, -100);
    await until(page, (s) => s.freqA === 7074200, 'one step up');
  });

  it('the hover box shows the frequency and the level under the pointer', async () => {
    const g = await geometry();
    await page.mouse.move(g.left + g.width * 0.6, g.top + g.height * 0.5);
    await page.waitForSelector('#hover:not([hidden])');
    const text = await page.textContent('#hover');
    assert.match(text, /^\d[\d\u2009]*,\d kHz.* -?\d+ dB$/);
    await page.mouse.move(g.left + g.width * 0.6, g.top + g.height + 15); // over the scale
    await page.waitForFunction(() => /kHz/.test(document.getElementById('hover').textContent)
      && !/dB$/.test(document.getElementById('hover').textContent));
    await page.mouse.move(g.left - 40, g.top - 40);
    await page.waitForSelector('#hover', { state: 'hidden' });
  });

  it('the hover box follows the window when the radio moves under a still pointer', async () => {
    const g = await geometry();
    await page.mouse.move(g.left + g.width * 0.3, g.top + g.height * 0.5);
    await page.waitForSelector('#hover:not([hidden])');
    const shown = () => page.evaluate(() => {
      const m = /^([\d\u2009\u202f ]+,\d+) kHz/.exec(document.getElementById('hover').textContent);
      return m ? Number(m[1].replace(/[^\d,]/g, '').replace(',', '.')) : NaN;
    });
    const before = await shown();
    const { freqA } = await probeState(page);
    await probeSend(page, { t: 'set', k: 'freqA', v: freqA + 5000 });
    await until(page, (st) => st.freqA === freqA + 5000, 'the radio 5 kHz up');
    // The box follows the frames, not the mouse: nothing moves the pointer here.
    const end = Date.now() + 5000;
    let now = before;
    while (Date.now() < end && !(Math.abs(now - before - 5) < 0.3)) {
      await new Promise((r) => setTimeout(r, 100));
      now = await shown();
    }
    assert.ok(Math.abs(now - before - 5) < 0.3, `the hover read ${before} kHz, then ${now} kHz`);
    await page.mouse.move(g.left - 40, g.top - 40);
    await page.waitForSelector('#hover', { state: 'hidden' });
  });

  // Browsers without off-screen canvases, and a worker that cannot start: the page draws with
  // the same renderer on its own canvases, and pointing still tunes.
  for (const [what, prepare] of [
    ['without off-screen canvases', (pg) => pg.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; })],
    ['when the drawing workers fail to load', (pg) => pg.route(/\/draw_worker\.js/, (r) => r.fulfill({ status: 404, body: '' }))],
  ]) {
    it(`${what} the page draws the view itself and a click still tunes`, async () => {
      const pg = await browser.context.newPage();
      const errors = [];
      pg.on('pageerror', (e) => errors.push(String(e)));
      try {
        await prepare(pg);
        await pg.goto(prog.url);
        await pg.waitForSelector('#bands .key');
        await pg.click('#viewBoth');
        const own = await pageParts(pg);
        await pg.waitForFunction((s) => s.hasData && !s.offThread, own.scope, { timeout: 10000 });
        await pg.waitForTimeout(1500);
        assert.ok(await lit('spec', own.scope) > 0.05, 'spectrum pane has a picture');
        assert.ok(await lit('wf', own.scope) > 0.001, 'waterfall has lines');
        // and the canvases on the page are the ones drawn: the opaque one over the spectrum, or
        // where the skin hides it, the spectrum's own
        const drawn = await pg.evaluate(() => {
          const body = document.getElementById('specBody');
          const cv = getComputedStyle(body).display === 'none' ? document.getElementById('spec') : body;
          const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
          let n = 0;
          for (let k = 0; k < d.length; k += 4 * 7) if (d[k] + d[k + 1] + d[k + 2] > 60) n++;
          return n / (d.length / 28);
        });
        assert.ok(drawn > 0.05, `the page's own spectrum canvas is drawn (${drawn})`);
        // the meter, drawn by the same kind of link, falls back with it
        await pg.waitForFunction((m) => !m.offThread, own.meter, { timeout: 10000 });
        assert.ok(await meterLit(own.meter) > 0, 'the meter draws on the page');
        const r = await own.scope.evaluate((s) => {
          const b = document.getElementById('spec').getBoundingClientRect();
          return { left: b.left, top: b.top, width: b.width, height: b.height, low: s.low, high: s.high };
        });
        const want = r.low + 0.7 * (r.high - r.low);
        await pg.keyboard.down('Alt');
        await pg.mouse.click(r.left + 0.7 * r.width, r.top + r.height / 2);
        await pg.keyboard.up('Alt');
        await until(page, (st) => Math.abs(st.freqA - want) <= 150 && st.freqA % 100 === 0, `Alt+click to ${want}`);
        assert.deepEqual(errors, []);
      } finally {
        await pg.close();
      }
    });
  }

  // The two renderers share the worker: one that cannot be made there falls back to the page
  // alone, and the other goes on drawing in the worker.
  it('a renderer that fails in the shared worker is drawn by the page, and the other stays in the worker', async () => {
    const pg = await browser.context.newPage();
    const errors = [];
    pg.on('pageerror', (e) => errors.push(String(e)));
    try {
      await pg.route(/\/draw_worker\.js/, async (r) => {
        const res = await r.fetch();
        const body = (await res.text()).replace('const r = new MeterRenderer(', 'throw new Error(\'no meter here\'); const r = new MeterRenderer(');
        assert.notEqual(body.indexOf('no meter here'), -1, 'the worker script was altered');
        await r.fulfill({ response: res, body });
      });
      await pg.goto(prog.url);
      await pg.waitForSelector('#bands .key');
      await pg.click('#viewBoth');
      const own = await pageParts(pg);
      await pg.waitForFunction((m) => !m.offThread, own.meter, { timeout: 10000 });
      await pg.waitForFunction((s) => s.hasData, own.scope, { timeout: 10000 });
      await pg.waitForTimeout(1500);
      assert.equal(await own.scope.evaluate((s) => s.offThread), true, 'the scope is still drawn in the worker');
      assert.ok(await lit('spec', own.scope) > 0.05, 'spectrum pane has a picture');
      assert.ok(await meterLit(own.meter) > 0, 'the meter draws on the page');
      assert.deepEqual(errors, []);
    } finally {
      await pg.close();
    }
  });

  it('the S-meter follows the signal; transmitting switches it to power and lights the bars', async () => {
    await page.waitForFunction((m) => !m.idle && m.mode === 'rx', meter);
    const s = await until(page, (st) => typeof st.sDb === 'number', 'an S-meter reading');
    await page.waitForFunction(([m, v]) => Math.abs(m.target - v) < 30, [meter, s.sDb]);
    assert.deepEqual(await page.$$eval('#txMeters .val', (els) => els.map((e) => e.textContent)), ['—', '—', '—']);

    await probeSend(page, { t: 'set', k: 'tx', v: 1 });
    await until(page, (st) => st.tx, 'transmitting');
    await page.waitForFunction((m) => m.mode === 'tx', meter);
    await page.waitForFunction(() => document.querySelectorAll('#txMeters .txm.hot, #txMeters .txm.bad').length === 3);
    const vals = await page.$$eval('#txMeters .val', (els) => els.map((e) => e.textContent));
    assert.match(vals[0], /^\d+,\d$/);
    assert.match(vals[1], /^\d+ %$/);
    assert.match(vals[2], /^\d+ dB$/);

    await probeSend(page, { t: 'set', k: 'tx', v: 0 });
    await until(page, (st) => !st.tx, 'back to receive');
    await page.waitForFunction((m) => m.mode === 'rx', meter);
    await page.waitForFunction(() => document.querySelectorAll('#txMeters .txm.hot, #txMeters .txm.bad').length === 0);
    await page.screenshot({ path: '/tmp/tav-spectrum-test.png' });
    assert.deepEqual(problems, []);
  });
});
