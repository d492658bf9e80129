// The control page against the real program in demonstration mode: every control reaches the
// simulated radio and comes back, checked through a second connection's view of the state.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgram, startProxy, launchBrowser, openProbe, probeState, probeSend, until, removeDir, rxMark, untilRx, snapshot,
} from './harness.mjs';

describe('control page in demonstration mode', () => {
  let prog, proxy, browser, page;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    proxy = await startProxy();
    proxy.pointTo(prog.port);
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(proxy.url(prog.key));
    await page.waitForSelector('#bands .key'); // built on the first hello
    await openProbe(page);
    await probeSend(page, { t: 'demo' });
    await until(page, (s) => s.freqA > 0 && s.modeA, 'the demonstration radio');
    await probeSend(page, { t: 'monitor', on: true });
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    await proxy?.close();
    if (prog) removeDir(prog.dir);
  });

  const rxFreq = () => page.evaluate(() => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')));
  const shownDigits = (id) => page.$$eval(`#${id} .fd-cell`, (cells) => cells.map((c) => c.dataset.ch).join(''));

  // Tunes VFO A by typed entry and waits for the program to hold the value.
  async function typeFreq(text, hz) {
    await page.focus('#freqMain');
    await page.keyboard.press('Enter');
    await page.fill('#freqMain .fd-input', text);
    await page.keyboard.press('Enter');
    return until(page, (s) => s.freqA === hz, `freqA ${hz}`);
  }

  it('loads, fills the displays from hello, and shows the demonstration frequency', async () => {
    const s = await until(page, (st) => st.freqA > 0 && st.freqB > 0, 'both VFOs');
    await page.waitForFunction((f) => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')) === f, s.freqA);
    const digits = String(s.freqA).padStart(8, ' ');
    assert.equal(await shownDigits('freqMain'), digits.replace(/^0/, ' '));
    await page.waitForFunction((f) => Number(document.getElementById('freqSub').getAttribute('aria-valuenow')) === f, s.freqB);
    assert.equal(await page.textContent('#modeMain'), s.modeA);
    assert.match(await page.textContent('#widthMain'), /Hz$/);
    assert.equal(await page.textContent('#vfoMainName'), 'VFO A');
    assert.equal(await page.$$eval('#bands .key', (k) => k.length), 12);
    assert.equal(await page.$$eval('#modes .key', (k) => k.length), 14);
    assert.equal(await page.isVisible('#demoBadge'), true);
    assert.equal(await page.isHidden('#offline'), true);
    assert.equal(await page.locator('#modes .key.lit').textContent(), s.modeA);
  });

  // One source for a setting's range and for the modes: the program's tables, through hello. The
  // fake servers of the other page tests use a copy, checked here against the real one.
  it('draws every radio slider and mode key as the program\'s tables give them, and the test copy agrees', async () => {
    const { TABLES } = await import('./harness.mjs');
    const { ranges, sliders } = await page.evaluate(async () => {
      const store = await import('/js/core/store.js');
      const out = {};
      for (const f of document.querySelectorAll('#rack .fader[data-key]')) {
        const input = f.querySelector('input[type=range]');
        out[f.dataset.key] = [Number(input.min), Number(input.max)];
      }
      return { ranges: store.page.tables.ranges, sliders: out };
    });
    assert.ok(Object.keys(TABLES.ranges).length >= 16);
    // The mode keys are the program's modes, in its order; the test copy has the same.
    const { modes, keys } = await page.evaluate(async () => {
      const store = await import('/js/core/store.js');
      return { modes: store.page.tables.modes, keys: [...document.querySelectorAll('#modes .key')].map((k) => k.dataset.mode) };
    });
    assert.deepEqual(keys, modes);
    assert.deepEqual(modes, TABLES.modes);
    for (const [key, range] of Object.entries(TABLES.ranges)) {
      assert.deepEqual(ranges[key], range, `the program's range of ${key}`);
      assert.deepEqual(sliders[key], range, `the slider of ${key}`);
    }
  });

  it('a band key changes band on the radio and lights itself', async () => {
    await page.click('#bands .key[data-band="20"]');
    await until(page, (s) => s.freqA >= 14000000 && s.freqA <= 14350000, 'a frequency in 20 m');
    await page.waitForSelector('#bands .key.lit[data-band="20"]');
    await page.click('#bands .key[data-band="40"]');
    await until(page, (s) => s.freqA >= 7000000 && s.freqA <= 7300000, 'a frequency in 40 m');
    await page.waitForSelector('#bands .key.lit[data-band="40"]');
  });

  it('a mode key sets the mode of the receive VFO', async () => {
    let mark = await rxMark(page);
    await page.click('#modes .key[data-mode="CW-U"]');
    assert.equal(await page.locator('#modes .key.lit').textContent(), 'CW-U', 'lit before the radio answers');
    await untilRx(page, mark, /^MD03;?$|^IF.{19}3/, 'mode CW-U');
    assert.equal((await snapshot(page)).modeA, 'CW-U');
    mark = await rxMark(page);
    await page.click('#modes .key[data-mode="USB"]');
    await untilRx(page, mark, /^MD02;?$|^IF.{19}2/, 'mode USB');
    assert.equal((await snapshot(page)).modeA, 'USB');
    await page.waitForFunction(() => document.getElementById('modeMain').textContent === 'USB');
  });

  it('a fader sets its key and a toggle key flips its flag', async () => {
    await page.locator('#unitRx .fader[data-key="af"] input').fill('120');
    await until(page, (s) => s.af === 120, 'af 120');
    assert.equal(await page.textContent('#unitRx .fader[data-key="af"] .out'), '47 %');

    const before = !!(await snapshot(page)).nb;
    let mark = await rxMark(page);
    await page.click('#unitFilter .key[data-key="nb"]');
    await untilRx(page, mark, before ? /^NB00;?$/ : /^NB01;?$/, 'the noise blanker flipped');
    assert.equal((await snapshot(page)).nb, !before);
    await page.waitForFunction((on) => document.querySelector('#unitFilter .key[data-key="nb"]').classList.contains('lit') === on, !before);
    mark = await rxMark(page);
    await page.click('#unitFilter .key[data-key="nb"]');
    await untilRx(page, mark, before ? /^NB01;?$/ : /^NB00;?$/, 'the noise blanker back');
    assert.equal((await snapshot(page)).nb, before);
  });

  it('wheel and clicks on a digit tune by that digit', async () => {
    const base = (await typeFreq('14074', 14074000)).freqA;
    await page.waitForFunction((f) => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')) === f, base);

    await page.hover('#freqMain .fd-cell[data-place="1000"]');
    await page.mouse.wheel(0, -100);
    await until(page, (s) => s.freqA === base + 1000, 'wheel up by 1 kHz');
    await page.waitForFunction((f) => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')) === f, base + 1000);

    const cell = await page.locator('#freqMain .fd-cell[data-place="100"]').boundingBox();
    await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height * 0.25);
    await until(page, (s) => s.freqA === base + 1100, 'click upper half: +100 Hz');
    await page.waitForFunction((f) => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')) === f, base + 1100);
    await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height * 0.75);
    await until(page, (s) => s.freqA === base + 1000, 'click lower half: -100 Hz');
  });

  it('typed entry tunes, Escape cancels', async () => {
    await typeFreq('7,0745', 7074500);
    await page.waitForFunction(() => document.getElementById('freqMain').getAttribute('aria-valuenow') === '7074500');
    assert.equal(await shownDigits('freqMain'), ' 7074500');

    await page.focus('#freqMain');
    await page.keyboard.press('Enter');
    await page.fill('#freqMain .fd-input', '21074');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('#freqMain .fd-input'), null);
    await new Promise((r) => setTimeout(r, 600));
    assert.equal((await probeState(page)).freqA, 7074500);
    assert.equal(await rxFreq(), 7074500);
  });

  it('A/B, A→B, A↔B and Split reach the radio', async () => {
    await until(page, (s) => s.vfo === 0 || s.vfo === undefined, 'VFO A');
    await page.click('[data-act="vfoAB"]');
    await until(page, (s) => s.vfo === 1, 'vfo 1');
    await page.waitForFunction(() => document.getElementById('vfoMainName').textContent === 'VFO B');
    await page.click('[data-act="vfoAB"]');
    await until(page, (s) => s.vfo === 0, 'vfo 0');

    const a = (await typeFreq('14025', 14025000)).freqA;
    await page.click('[data-act="aToB"]');
    await until(page, (s) => s.freqB === a, 'B copied from A');

    await typeFreq('7030', 7030000);
    await until(page, (s) => s.freqB === 14025000, 'B still on the old A');
    await page.click('[data-act="swap"]');
    await until(page, (s) => s.freqA === 14025000 && s.freqB === 7030000, 'A and B exchanged');
    await page.waitForFunction(() => document.getElementById('freqSub').getAttribute('aria-valuenow') === '7030000');

    let mark = await rxMark(page);
    await page.click('[data-toggle="split"]');
    await untilRx(page, mark, /^ST1;?$/, 'split on');
    assert.equal((await snapshot(page)).split, true);
    await page.waitForSelector('#subFlag:not([hidden])');
    mark = await rxMark(page);
    await page.click('[data-toggle="split"]');
    await untilRx(page, mark, /^ST0;?$/, 'split off');
    assert.equal((await snapshot(page)).split, false);
    await page.waitForSelector('#subFlag[hidden]', { state: 'attached' });
  });

  it('keeps working after a reload; a page whose address lacks the key is not let in', async () => {
    // A second page holds the program while this one reloads (it quits when none is left).
    const holder = await browser.context.newPage();
    const stranger = await browser.context.newPage();
    try {
      await holder.goto(prog.url);
      await holder.waitForSelector('#bands .key');
      await page.reload();
      await page.waitForSelector('#bands .key');
      await page.waitForSelector('#offline', { state: 'hidden' });
      await openProbe(page);

      await stranger.goto(`http://127.0.0.1:${prog.port}/`);
      await stranger.waitForSelector('#offline:not([hidden])', { timeout: 5000 });
      assert.equal(await stranger.$('#bands .key'), null, 'no hello reached it');
    } finally {
      await stranger.close();
      await holder.close();
    }
  });

  it('had no console error', () => {
    assert.deepEqual(problems, []);
  });

  it('shows the offline banner while the program is away, hides it when it returns', async () => {
    await prog.stop();
    proxy.dropAll();
    await page.waitForSelector('#offline:not([hidden])', { timeout: 5000 });
    assert.equal(await page.textContent('#offline1'), 'Connection to 710 Tavrin2 lost.');
    assert.equal(await page.textContent('#offline2'), 'Retrying…');

    const next = await startProgram(prog.dir);
    assert.equal(next.key, prog.key, 'the configuration folder keeps the page key');
    prog = next;
    proxy.pointTo(next.port);
    await page.waitForSelector('#offline', { state: 'hidden', timeout: 8000 });
    await page.waitForSelector('#bands .key.lit, #bands .key', { timeout: 5000 });
  });
});
