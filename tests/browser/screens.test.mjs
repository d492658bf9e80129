// What the operator sees on smaller screens, and the spectrum backgrounds, against the program.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openProbe, removeDir, waitFor } from './harness.mjs';

const SHOTS = process.env.TAV_SHOTS; // a folder for screenshots, when set

// Boxes of a few landmarks at 1920 × 1080 in the default look, as the page drew them before small
// screens got their own layout: the full-size panel must not move.
const FULL_HD_BOXES = {
  freqMain: [20, 80, 522, 120], txLine: [558, 114, 356, 52], freqSub: [947, 82, 174, 44],
  bands: [1256, 76, 282, 150], smeter: [1572, 50, 329, 72], scopeView: [6, 258, 1752, 489], side: [1764, 258, 150, 489],
  rack: [0, 747, 1920, 333],
};

describe('screens and backgrounds against the program', () => {
  let prog, browser, page;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(prog.url);
    // Held open so the page's resizes and reloads never leave the program without a page.
    await openProbe(page);
    await waitFor(() => page.evaluate(() => !!document.querySelector('#bands .key')
      && document.body.classList.contains('sk-ready')), 'the page', 15000);
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  async function resizeTo(width, height) {
    await page.setViewportSize({ width, height });
    await waitFor(() => page.evaluate(([w, h]) => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return Math.abs(r.width - w) < 1 && Math.abs(r.height - h) < 1;
    }, [width, height]), `the stage fitted to ${width} × ${height}`);
    // Let the layout and the canvases settle after the resize.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }

  // Every text node on the screen, with the size it is drawn at: its font size times the scale
  // the stage is drawn at.
  const smallestTexts = () => page.evaluate(() => {
    const stage = document.getElementById('stage');
    const scale = stage.getBoundingClientRect().width / stage.offsetWidth;
    const seen = [];
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const el = n.parentElement;
      if (!n.textContent.trim() || !el) continue;
      const r = el.getBoundingClientRect();
      const offScreen = r.right <= 0 || r.bottom <= 0 || r.left >= innerWidth || r.top >= innerHeight;
      if (r.width < 1 || r.height < 1 || offScreen) continue;
      const cs = getComputedStyle(el);
      if (cs.visibility === 'hidden' || Number(cs.opacity) === 0) continue;
      const inStage = stage.contains(el);
      seen.push({ px: parseFloat(cs.fontSize) * (inStage ? scale : 1), text: n.textContent.trim().slice(0, 24),
        where: el.id || el.className || el.tagName });
    }
    seen.sort((a, b) => a.px - b.px);
    return { scale, count: seen.length, smallest: seen.slice(0, 5) };
  });

  const boxes = () => page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return [id, [r.x, r.y, r.width, r.height].map(Math.round)];
  })), Object.keys(FULL_HD_BOXES));

  it('keeps every text at 10 px or more down to 1280 × 720, with the whole panel on the screen', async () => {
    for (const [w, h] of [[1280, 720], [1280, 800], [1366, 768], [1600, 900]]) {
      await resizeTo(w, h);
      const t = await smallestTexts();
      assert.ok(t.count > 100, `texts found at ${w} × ${h}: ${t.count}`);
      assert.ok(t.smallest[0].px >= 9.99, `${w} × ${h}: smallest texts ${JSON.stringify(t.smallest)}`);
      // Folding must not push anything off the screen or under its neighbour.
      const fit = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        const main = box('txLine'), sub = box('freqSub'), rack = box('rack');
        return { right: document.documentElement.scrollWidth, bottom: Math.round(rack.bottom),
          overlap: main.right > sub.left && main.bottom > sub.top && main.top < sub.bottom };
      });
      assert.ok(fit.right <= w, `${w} × ${h}: the page is ${fit.right} px wide`);
      assert.ok(fit.bottom <= h, `${w} × ${h}: the rack ends at ${fit.bottom} px`);
      assert.equal(fit.overlap, false, `${w} × ${h}: the main VFO's keys run under the other VFO`);
      if (SHOTS && w === 1280 && h === 800) await page.screenshot({ path: `${SHOTS}/page-1280x800.png` });
    }
  });

  it('draws the 1920 × 1080 panel as before', async () => {
    await resizeTo(1920, 1080);
    assert.equal((await smallestTexts()).scale, 1);
    assert.deepEqual(await boxes(), FULL_HD_BOXES);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/page-1920x1080.png` });
  });

  it('paints every background as a picture of its own', async () => {
    // Each painted at the size of a spectrum pane, then compared in small thumbnails (mean
    // difference per colour channel, 0..255): a copied scene with other seeds or a shifted
    // horizon stays near 1, pictures that differ in what they show are well above.
    const result = await page.evaluate(async () => {
      const { SKY_NAMES, paintSky } = await import('/js/scope/backgrounds.js');
      const W = 96, H = 27;
      const thumbs = SKY_NAMES.map((key) => {
        const picture = paintSky(key, 1200, 340, 1, 340 * 0.7);
        const t = new OffscreenCanvas(W, H);
        const c = t.getContext('2d');
        c.drawImage(picture, 0, 0, W, H);
        return c.getImageData(0, 0, W, H).data;
      });
      const pairs = [];
      for (let i = 0; i < thumbs.length; i++) {
        for (let j = i + 1; j < thumbs.length; j++) {
          let sum = 0;
          for (let p = 0; p < thumbs[i].length; p += 4) {
            for (let ch = 0; ch < 3; ch++) sum += Math.abs(thumbs[i][p + ch] - thumbs[j][p + ch]);
          }
          pairs.push({ a: SKY_NAMES[i], b: SKY_NAMES[j], diff: sum / (W * H * 3) });
        }
      }
      return { count: SKY_NAMES.length, pairs: pairs.sort((x, y) => x.diff - y.diff) };
    });
    assert.ok(result.count >= 32, `backgrounds: ${result.count}`);
    const alike = result.pairs.filter((p) => p.diff < 2);
    assert.deepEqual(alike, [], `backgrounds that look alike (closest: ${JSON.stringify(result.pairs.slice(0, 3))})`);
  });

  it('raised no page errors', () => {
    assert.deepEqual(problems, []);
  });
});
