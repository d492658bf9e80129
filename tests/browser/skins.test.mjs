// Skins and colour choices against the real program: the body marks, what the meters and the
// spectrum receive, and the choices kept in config.json across a reload.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  startProgram, launchBrowser, openProbe, probeSend, until, removeDir, waitFor as poll, chooseSetting, pageParts,
  savedUI as loadSavedUI,
} from './harness.mjs';

const SHOTS = process.env.TAV_SHOTS; // a folder for screenshots of every base skin, when set

// The skins redraw the whole page: allow a busy machine its time.
const waitFor = (fn, what, timeout = 30000) => poll(fn, what, timeout);

describe('skins and colours against the program', () => {
  let prog, browser, page, parts;
  const problems = [];

  const marks = () => page.evaluate(() => {
    const b = document.body;
    return { classes: [...b.classList].sort(), skin: b.dataset.skin, light: b.dataset.light, keys: b.dataset.keys,
      smcolor: b.dataset.smcolor, led: b.dataset.led };
  });
  const scopeOpts = () => parts.scope.evaluate((s) => ({ sigColor: s.opts.sigColor,
    reticle: s.opts.reticle, fill: s.colors.fillRGB[1] }));
  const savedUI = () => loadSavedUI(prog.dir);

  const choose = (id, value) => chooseSetting(page, id, value);
  const click = (sel) => page.$eval(sel, (el) => el.click());

  async function load() {
    await page.goto(prog.url);
    // Polled from here rather than on animation frames, which a busy spectrum may hold back.
    await waitFor(() => page.evaluate(() => !!document.querySelector('#bands .key')
      && document.body.classList.contains('sk-ready')), 'the page', 15000);
    parts = await pageParts(page);
    // The look selectors of the settings dialog, built when its module has loaded.
    await waitFor(() => page.evaluate(() => !!document.getElementById('set-skin')), 'the settings dialog', 15000);
  }

  before(async () => {
    prog = await startProgram();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (e) => problems.push(String(e)));
    await load();
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  it('a skin chosen in the settings sets the body marks, reaches config.json and survives a reload', async () => {
    await choose('set-sigcolor', 'auto');
    await choose('set-skin', 'dalleso');
    const m = await marks();
    for (const c of ['sk-ready', 'dalles', 'ctl-bridge', 'scope-cut']) assert.ok(m.classes.includes(c), c);
    for (const c of ['futur', 'breath', 'smvu', 'smetre', 'smnobg']) assert.ok(!m.classes.includes(c), c);
    assert.equal(m.skin, 'ship');
    assert.equal(m.light, 'orange');
    assert.deepEqual(await scopeOpts(), { sigColor: 'orange', reticle: true, fill: [255, 105, 0] },
      'auto signal colour of the orange tiles');
    await waitFor(() => savedUI().skin === 'dalleso' && savedUI().sigColor === 'auto', 'the skin in config.json');

    await choose('set-skin', 'carbonsmetre');
    await waitFor(() => savedUI().skin === 'carbonsmetre', 'the second skin in config.json');
    await load();
    const after = await marks();
    assert.equal(after.skin, 'carbon');
    for (const c of ['futur', 'smetre']) assert.ok(after.classes.includes(c), c);
    for (const c of ['dalles', 'ctl-bridge', 'scope-cut']) assert.ok(!after.classes.includes(c), c);
    assert.equal(after.light, '');
    await click('#btnSettings');
    await waitFor(() => page.evaluate(() => document.getElementById('dlgSettings')?.open), 'the settings dialog open');
    assert.equal(await page.$eval('#set-skin', (s) => s.value), 'carbonsmetre', 'the dialog shows the stored skin');
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => !document.getElementById('dlgSettings').open), 'the settings dialog closed');
    assert.deepEqual(await scopeOpts(), { sigColor: 'bleu', reticle: false, fill: [236, 236, 224] });
  });

  it('the signal colour: swatch and selector store it, the spectrum draws in it, "violet" is red', async () => {
    await choose('set-skin', 'ship');
    assert.equal((await scopeOpts()).sigColor, 'vert', 'auto on a spaceship');
    await click('#sigSw .sw[data-sig="violet"]');
    assert.deepEqual(await scopeOpts(), { sigColor: 'violet', reticle: true, fill: [235, 45, 35] });
    assert.equal(await page.$eval('#set-sigcolor', (s) => s.value), 'violet', 'the selector follows the swatch');
    assert.deepEqual(await page.$$eval('#sigSw .sw[aria-pressed="true"]', (l) => l.map((b) => b.dataset.sig)), ['violet']);
    await waitFor(() => savedUI().sigColor === 'violet', 'the swatch in config.json');

    await choose('set-sigcolor', 'glace');
    assert.equal((await scopeOpts()).sigColor, 'glace');
    assert.deepEqual(await page.$$eval('#sigSw .sw[aria-pressed="true"]', (l) => l.map((b) => b.dataset.sig)), ['glace']);
    await choose('set-sigcolor', 'auto');
    assert.equal((await scopeOpts()).sigColor, 'vert');
    assert.deepEqual(await page.$$eval('#sigSw .sw[aria-pressed="true"]', (l) => l.map((b) => b.dataset.sig)), ['auto']);
    // Seven swatches, "auto" among them, each whole inside the side panel.
    const swatches = await page.$$eval('#sigSw .sw', (l) => l.map((b) => {
      const r = b.getBoundingClientRect();
      const side = document.getElementById('side').getBoundingClientRect();
      return { sig: b.dataset.sig, title: b.title, inside: r.left >= side.left && r.right <= side.right && r.width > 8 };
    }));
    assert.deepEqual(swatches.map((s) => s.sig), ['auto', 'bleu', 'vert', 'glace', 'ambre', 'orange', 'violet']);
    assert.equal(swatches[0].title, 'Couleur des signaux : automatique (selon l\'habillage)');
    assert.ok(swatches.every((s) => s.inside), JSON.stringify(swatches));
    await click('#sigSw .sw[data-sig="orange"]');
    await click('#sigSw .sw[data-sig="auto"]');
    assert.equal((await scopeOpts()).sigColor, 'vert', 'the auto swatch gives the skin its colour back');
    assert.equal(await page.$eval('#set-sigcolor', (s) => s.value), 'auto');
  });

  it('both background selectors list the same backgrounds and follow each other', async () => {
    const options = (id) => page.$$eval(`#${id} option`, (l) => l.map((o) => o.value));
    assert.deepEqual(await options('set-bg'), await options('bgSide'));
    for (const [value, label] of [['temple', 'Temple perdu'], ['dish', 'Grande parabole'], ['shack', 'Shack']]) {
      await choose('bgSide', value);
      const shown = await page.$eval('#set-bg', (s) => [s.value, s.selectedOptions[0]?.textContent]);
      assert.deepEqual(shown, [value, label], 'the settings selector after the side panel\'s choice');
      assert.equal(await parts.scope.evaluate((s) => s.opts.bg), value);
    }
    await choose('set-bg', 'instrument');
    assert.equal(await page.$eval('#bgSide', (s) => s.value), 'instrument');
  });

  it('the breathing glow box is usable on the spaceships only, and lit keys turn green', async () => {
    const cases = [['ship', true], ['shipor', true], ['shipbridge', true], ['dalles', false], ['bridge', false],
      ['classic', false], ['modern3', false], ['hex', false]];
    for (const [skin, usable] of cases) {
      await choose('set-skin', skin);
      assert.equal(await page.$eval('#set-breath', (b) => b.disabled), !usable, skin);
    }
    await choose('set-skin', 'ship');
    await choose('set-breath', true);
    assert.ok((await marks()).classes.includes('breath'));
    await waitFor(() => savedUI().breath === true, 'the glow in config.json');
    await choose('set-skin', 'dallesb');
    assert.ok(!(await marks()).classes.includes('breath'), 'no glow on the tiles');
    assert.equal(await page.$eval('#set-breath', (b) => b.checked), true, 'the choice itself is kept');

    await choose('set-keys', 'green');
    assert.equal((await marks()).keys, 'green');
    const lit = await page.$eval('#side .key.lit', (k) => getComputedStyle(k).backgroundImage);
    assert.match(lit, /31, 174, 92/, 'a lit key in green');
    await choose('set-keys', 'blue');
    assert.equal((await marks()).keys, '');
    await waitFor(() => savedUI().keys === 'blue', 'the key colour in config.json');
  });

  it('the VU skins move the transmit bars into the Transmit heading and give their room to the S-meter', async () => {
    await choose('set-skin', 'classic');
    const before = await page.evaluate(() => ({
      parent: document.getElementById('txMeters').parentElement.id,
      sm: document.getElementById('smeter').offsetHeight,
      tx: document.getElementById('txMeters').offsetHeight,
    }));
    assert.equal(before.parent, 'meterBox');
    await choose('set-skin', 'modern3');
    assert.ok((await marks()).classes.includes('smvu'));
    const vu = await page.evaluate(() => ({
      inHead: !!document.getElementById('txMeters').closest('#unitTx .heading'),
      comp: document.querySelector('#txMeters [data-m="comp"]').offsetParent === null,
      sm: document.getElementById('smeter').offsetHeight,
    }));
    assert.deepEqual(vu, { inHead: true, comp: true, sm: before.sm + before.tx + 6 });
    await choose('set-skin', 'perfpro3');
    assert.equal(await page.evaluate(() => document.getElementById('smeter').offsetHeight), before.sm + before.tx + 6,
      'one VU skin to another keeps the layout');
    await choose('set-skin', 'hex');
    const back = await page.evaluate(() => ({
      parent: document.getElementById('txMeters').parentElement.id,
      comp: document.querySelector('#txMeters [data-m="comp"]').offsetParent !== null,
      sm: document.getElementById('smeter').offsetHeight,
      order: [...document.getElementById('meterBox').children].map((e) => e.id || e.className),
    }));
    assert.deepEqual(back, { parent: 'meterBox', comp: true, sm: before.sm, order: ['sm-wrap', 'txMeters', 'modes'] });
  });

  it('the slider fill marks follow the sliders on the bridge and modern skins only', async () => {
    await choose('set-skin', 'classic');
    await page.evaluate(() => { for (const el of document.querySelectorAll('input[type="range"]')) delete el.dataset.fill; });
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await page.$eval('#contrast', (el) => el.dataset.fill), undefined, 'nothing written on classic');
    await choose('set-skin', 'bridge');
    await page.$eval('#contrast', (el) => { el.value = 25; });
    await waitFor(() => page.$eval('#contrast', (el) => el.dataset.fill === '0.250'), 'the fill mark');
    assert.equal(await page.$eval('#contrast', (el) => el.style.getPropertyValue('--fill')), '0.250');
  });

  it('the S-meter dots and the digit colours are stored and marked; the meter draws in the chosen colour', async () => {
    await openProbe(page);
    await probeSend(page, { t: 'demo' });
    await until(page, (s) => typeof s.sDb === 'number', 'the S-meter of the demonstration radio', 15000);
    await choose('set-skin', 'dalles');
    // Left end of the lit bar of the panel meter: orange or dark blue.
    // The meter may draw in a worker: its pixels are asked of it.
    const pixel = () => parts.meter.evaluate(async (m) => {
      const R = Math.max(2, window.devicePixelRatio || 1);
      const px = await m.pixels(Math.round(10 * R), Math.round(42 * R), 1, 1);
      const [r, , b] = px.data;
      return { r, b };
    });
    for (const [color, warm] of [['bleu', false], ['orange', true]]) {
      await click(`#smDots .dot[data-color="${color}"]`);
      assert.equal((await marks()).smcolor, color);
      assert.equal(await page.$eval(`#smDots .dot[data-color="${color}"]`, (d) => d.getAttribute('aria-pressed')), 'true');
      await waitFor(() => savedUI().smColor === color, 'the S-meter colour in config.json');
      const px = await waitFor(async () => { const p = await pixel(); return (p.r + p.b > 60) && p; }, 'a lit S-meter', 40000);
      assert.equal(px.r > px.b, warm, `${color}: ${JSON.stringify(px)}`);
    }

    await click('#ledColors .led-btn[data-led="vert"]');
    assert.equal((await marks()).led, 'vert');
    await waitFor(() => savedUI().ledColor === 'vert', 'the digit colour in config.json');
    const seg = await page.$eval('#freqMain .seg', (s) => getComputedStyle(s).fill);
    assert.equal(seg, 'rgb(61, 255, 116)');
  });

  it('every base skin paints the console its own way', async () => {
    // Stored values the dialog does not offer go through the store path.
    const apply = (skin) => page.evaluate(async (v) => {
      const { setUI } = await import('./js/core/store.js');
      setUI('skin', v);
    }, skin);
    const bases = ['shipbridge', 'shipor', 'shipbl', 'ship', 'bridge', 'dalles', 'dallesb', 'dalleso', 'classic', 'panels',
      'hex', 'carbon', 'perf', 'modern', 'blueroyal', 'darkred', 'whiteplastictotal', 'whiteplastic', 'blancmilitary'];
    const looks = new Map();
    for (const skin of bases) {
      await apply(skin);
      const look = await page.evaluate(() => {
        const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
        return [css('.stage', 'backgroundImage'), css('#unitRx', 'backgroundImage'), css('#unitRx', 'boxShadow'),
          css('#unitRx .key', 'backgroundImage'), css('#unitRx .key', 'clipPath'), css('#unitRx', 'color'),
          css('.hdr', 'backgroundImage')].join('|');
      });
      assert.ok(!looks.has(look), `${skin} looks like ${looks.get(look)}`);
      const cut = await page.$$eval('#modes .key', (keys) => keys.filter((k) => k.scrollWidth > k.clientWidth)
        .map((k) => k.textContent));
      assert.deepEqual(cut, [], `${skin}: mode keys cut short`);
      looks.set(look, skin);
      if (SHOTS) {
        await new Promise((r) => setTimeout(r, 400));
        await page.screenshot({ path: path.join(SHOTS, 'skin-' + skin + '.png') });
      }
    }
    await waitFor(() => savedUI().skin === 'blancmilitary', 'a stored-only skin in config.json');
  });

  it('the images-a-second cap is offered, stored, restored after a reload and bounds the drawing', async () => {
    assert.deepEqual(await page.$$eval('#set-framecap option', (o) => o.map((x) => x.value)), ['0', '30', '15']);
    assert.equal(await page.$eval('#set-framecap', (s) => s.value), '0', 'full by default');
    await choose('set-framecap', '15');
    await waitFor(() => savedUI().frameCap === 15, 'the cap in config.json');
    await load();
    await click('#btnSettings');
    await waitFor(() => page.evaluate(() => document.getElementById('dlgSettings')?.open), 'the settings dialog open');
    assert.equal(await page.$eval('#set-framecap', (s) => s.value), '15', 'the dialog shows the stored cap');
    await page.keyboard.press('Escape');
    // The demonstration's spectrum moves at every animation frame: capped, at most 15 images a
    // second are drawn (a busy machine draws fewer, never more).
    await page.evaluate(() => document.getElementById('viewBoth').click());
    await waitFor(() => parts.scope.evaluate((s) => s.hasData), 'spectrum data');
    const draws = () => parts.scope.evaluate(async (s) => (await s.renderStats()).draws);
    const d0 = await draws();
    await new Promise((r) => setTimeout(r, 3000));
    const n = (await draws()) - d0;
    assert.ok(n > 0 && n <= 3 * 15 + 3, `${n} images in 3 s under a cap of 15`);
    await choose('set-framecap', '0');
    await waitFor(() => savedUI().frameCap === 0, 'full again in config.json');
  });

  it('raised no page errors', () => {
    assert.deepEqual(problems, []);
  });
});
