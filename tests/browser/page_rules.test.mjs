// Page rules that need exact control of what the server says and exact record of what the page
// sends: a stand-in server plays the program's side of the protocol.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startFakeServer, TABLES } from './harness.mjs';

const STATE = {
  freqA: 14074000, freqB: 7030000, modeA: 'USB', modeB: 'CW-U', widthIdx: 13, agc: 1, af: 100, tx: 0,
  split: false, voxDelay: 500, cwMem1: 'CQ TEST',
};

describe('page rules against a stand-in server', () => {
  let server, browser, page;
  let version = '2.2';
  const problems = [];

  const since = (mark) => server.received.slice(mark);
  const settled = () => new Promise((r) => setTimeout(r, 150));
  // A click on a digit tunes only after the double-click wait.
  const clickSettled = () => new Promise((r) => setTimeout(r, 500));
  const value = (sel) => page.$eval(sel, (el) => el.value);
  const isLit = (sel) => page.$eval(sel, (el) => el.classList.contains('lit'));

  before(async () => {
    server = await startFakeServer(() => ({
      t: 'hello', version, tables: TABLES, config: {}, scope: { state: 'idle' }, memories: [], rigctl: {}, logs: [],
      conn: { port: 'COM3', baud: 38400, connected: true, alive: true, demo: false },
      ui: { skinIntro: 25, skin: 'classic', palette: 'hdsdr', step: 7, v: 2, custom: 'kept' },
      state: STATE,
    }));
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(server.url);
    await page.waitForSelector('#unitRx .fader');
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('migrates the stored settings, saves them, and falls back on values outside their lists', async () => {
    await page.waitForFunction(() => document.getElementById('step').value === '100');
    assert.equal(await page.$eval('#palette', (s) => s.selectedOptions[0].textContent), 'Classique');
    const deadline = Date.now() + 3000;
    let saved;
    while (!saved && Date.now() < deadline) {
      saved = server.received.find((m) => m.t === 'ui');
      await settled();
    }
    assert.ok(saved, 'the migrated record is saved');
    assert.equal(saved.data.skin, 'shipbridge');
    assert.equal(saved.data.skinIntro, 26);
    assert.equal(saved.data.palette, 'classique');
    assert.equal(saved.data.custom, 'kept');
    assert.equal(await page.textContent('#zoomOut'), '100 kHz');
  });

  it('the zoom read-out and Ctrl+wheel follow the span the frames carry', async () => {
    // A frame of the radio at 20 kHz (span index 4) while the page last asked for nothing (100 kHz).
    const frame = (span) => {
      const buf = Buffer.alloc(878);
      buf[0] = 83;
      buf.writeUInt32LE(14064000, 8);
      buf.writeUInt32LE(14084000, 12);
      buf.writeUInt32LE(14074000, 16);
      buf[24] = span;
      buf[25] = 'U'.charCodeAt(0);
      for (let i = 0; i < 850; i++) buf[28 + i] = 40 + (i * 7919 % 9);
      return buf;
    };
    const zoomShows = (text) => page.waitForFunction((t) => document.getElementById('zoomOut').textContent === t, text);
    server.pushBinary(frame(4));
    await zoomShows('20 kHz');
    assert.equal(await value('#zoom'), '4');
    const spec = await page.locator('#spec').boundingBox();
    await page.mouse.move(spec.x + 20, spec.y + 10); // clear of the scope notice
    const mark = server.received.length;
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await settled();
    assert.deepEqual(since(mark).filter((m) => m.k === 'scopeSpan').map((m) => m.v), [3], 'one step narrower than 20 kHz');
    await zoomShows('10 kHz');
    // The radio stays at 20 kHz: once its frames have had time to follow, they win again.
    const end = Date.now() + 6000;
    while (Date.now() < end && await page.textContent('#zoomOut') !== '20 kHz') {
      server.pushBinary(frame(4));
      await settled();
    }
    assert.equal(await page.textContent('#zoomOut'), '20 kHz');
    await page.mouse.move(0, 0);
  });

  it('shows VFO A when vfo is absent, with its mode and width', async () => {
    assert.equal(await page.textContent('#vfoMainName'), 'VFO A');
    assert.equal(await page.getAttribute('#freqMain', 'aria-valuenow'), '14074000');
    assert.equal(await page.getAttribute('#freqMain', 'aria-valuetext'), '14,074000 MHz');
    assert.equal(await page.textContent('#modeMain'), 'USB');
    assert.equal(await page.textContent('#modeSub'), 'CW-U');
    assert.equal(await page.textContent('#widthMain'), '2,4 kHz');
    assert.equal(await page.getAttribute('#freqSub', 'aria-valuenow'), '7030000');
  });

  it('disables the width row in AM and shows the fixed width', async () => {
    server.push({ t: 'upd', d: { modeA: 'AM', widthIdx: 5 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="widthIdx"]').classList.contains('disabled'));
    assert.equal(await page.textContent('.fader[data-key="widthIdx"] .out'), '9 kHz');
    assert.equal(await page.$eval('.fader[data-key="widthIdx"] input', (s) => s.disabled), true);
    server.push({ t: 'upd', d: { modeA: 'USB', widthIdx: 13 } });
    await page.waitForFunction(() => !document.querySelector('.fader[data-key="widthIdx"]').classList.contains('disabled'));
    assert.equal(await page.$eval('.fader[data-key="widthIdx"] input', (s) => s.max), '23');
  });

  it('lights AGC "Auto" alone for any value from 4 up', async () => {
    server.push({ t: 'upd', d: { agc: 5 } });
    await page.waitForFunction(() => document.querySelector('.seg-row[data-key="agc"] .key.lit')?.textContent === 'Auto');
    assert.equal(await page.$$eval('.seg-row[data-key="agc"] .key.lit', (k) => k.length), 1);
  });

  it('TX unkeys when tx is any non-zero state, Escape unkeys from anywhere', async () => {
    // The page's own scope-centre read goes out after the hello, before what Escape sends.
    const deadline = Date.now() + 15000;
    while (!server.received.some((m) => m.t === 'act' && m.a === 'scopeCtrRead')) {
      assert.ok(Date.now() < deadline, 'the scope-centre read');
      await settled();
    }
    server.push({ t: 'upd', d: { tx: 2, tuner: true } });
    await page.waitForSelector('.tx-key.lit');
    assert.equal(await isLit('.key.tune'), true, 'Tune lit while the tuner runs');
    let mark = server.received.length;
    await page.click('.tx-key');
    await settled();
    assert.deepEqual(since(mark).filter((m) => m.t === 'set'), [{ t: 'set', k: 'tx', v: 0 }]);

    server.push({ t: 'upd', d: { tx: 1 } });
    await page.waitForSelector('#txBadge:not([hidden])');
    assert.equal(await page.textContent('#mainFlag'), 'TX');
    await page.focus('.cw-text');
    mark = server.received.length;
    await page.keyboard.press('Escape');
    await settled();
    assert.deepEqual(since(mark), [{ t: 'set', k: 'tx', v: 0 }, { t: 'act', a: 'cwStop' }, { t: 'act', a: 'voiceStop' }]);
    server.push({ t: 'upd', d: { tx: 0 } });
    await page.waitForSelector('#txBadge', { state: 'hidden' });
    mark = server.received.length;
    await page.keyboard.press('Escape');
    await settled();
    assert.deepEqual(since(mark), [], 'Escape while receiving sends nothing');
  });

  it('split moves the transmit flag to the other VFO', async () => {
    server.push({ t: 'upd', d: { split: true, tx: 1 } });
    await page.waitForSelector('#subFlag.txing:not([hidden])');
    assert.equal(await page.textContent('#mainFlag'), 'ON');
    server.push({ t: 'upd', d: { split: false, tx: 0 } });
    await page.waitForSelector('#subFlag', { state: 'hidden' });
  });

  it('keeps a dragged slider under the hand while echoes update its read-out', async () => {
    const slider = page.locator('.fader[data-key="af"] input');
    const box = await slider.boundingBox();
    await page.mouse.move(box.x + box.width * 0.8, box.y + box.height / 2);
    await page.mouse.down();
    const held = await value('.fader[data-key="af"] input');
    server.push({ t: 'upd', d: { af: 10 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="af"] .out').textContent === '4 %');
    assert.equal(await value('.fader[data-key="af"] input'), held);
    await page.mouse.up();
    server.push({ t: 'upd', d: { af: 20 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="af"] input').value === '20');
  });

  it('the wheel moves a fader one step per notch, five with Shift, and the clarifier ten hertz', async () => {
    server.push({ t: 'upd', d: { sql: 40, clarOffset: 0 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="sql"] input').value === '40');
    const sets = (mark, key) => since(mark).filter((m) => m.t === 'set' && m.k === key).map((m) => m.v);
    let mark = server.received.length;
    await page.hover('.fader[data-key="sql"] input');
    await page.mouse.wheel(0, -100);
    await settled();
    await page.keyboard.down('Shift');
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Shift');
    await settled();
    assert.deepEqual(sets(mark, 'sql'), [41, 36]);

    mark = server.received.length;
    await page.hover('.fader.clar input');
    await page.keyboard.down('Shift');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Shift');
    await settled();
    assert.deepEqual(sets(mark, 'clarOffset'), [10]);
    mark = server.received.length;
    await page.dblclick('.fader.clar input');
    await settled();
    assert.deepEqual(since(mark).filter((m) => m.a === 'clarClear' || m.k === 'clarOffset').at(-1), { t: 'set', k: 'clarOffset', v: 0 });
    assert.ok(since(mark).some((m) => m.t === 'act' && m.a === 'clarClear'));
  });

  it('delay faders send milliseconds and show the radio\'s value at the nearest step', async () => {
    let mark = server.received.length;
    await page.locator('.fader[data-key="voxDelay"] input').fill('5');
    await settled();
    assert.deepEqual(since(mark).filter((m) => m.t === 'set'), [{ t: 'set', k: 'voxDelay', v: 500 }]);
    server.push({ t: 'upd', d: { voxDelay: 1450 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="voxDelay"] .out').textContent === '1\u202F450 ms');
    assert.equal(await value('.fader[data-key="voxDelay"] input'), '14');
    server.push({ t: 'upd', d: { bkDelay: 30 } });
    await page.waitForFunction(() => document.querySelector('.fader[data-key="bkDelay"] .out').textContent === '30 ms');
    assert.equal(await value('.fader[data-key="bkDelay"] input'), '0');
    mark = server.received.length;
    await page.locator('.fader[data-key="bkDelay"] input').fill('33');
    await settled();
    assert.deepEqual(since(mark).filter((m) => m.t === 'set'), [{ t: 'set', k: 'bkDelay', v: 3300 }]);
  });

  it('sends trimmed CW text once and never an empty one', async () => {
    const mark = server.received.length;
    await page.fill('.cw-text', '   ');
    await page.click('.cw-send .key');
    await settled();
    assert.deepEqual(since(mark), []);
    await page.fill('.cw-text', '  cq test de n0call ');
    await page.click('.cw-send .key');
    await settled();
    assert.deepEqual(since(mark), [{ t: 'act', a: 'cwSend', text: 'cq test de n0call' }]);
    assert.equal(await value('.cw-text'), '');
    assert.equal(await page.getAttribute('[data-action="cwPlay"]:first-child', 'title'), 'Play: CQ TEST');
  });

  it('"Data" sends exactly one setting and lights at once', async () => {
    const mark = server.received.length;
    await page.click('.mod-pair .key:text-is("Data")');
    assert.equal(await isLit('.mod-pair .key:text-is("Data")'), true);
    assert.equal(await isLit('.mod-pair .key:text-is("Micro")'), false);
    await settled();
    assert.deepEqual(since(mark), [{ t: 'set', k: 'modSrc', v: '3' }]);
  });

  it('a side-panel slider moves by its own step per wheel notch and saves', async () => {
    const before = Number(await value('#range'));
    await page.hover('#range');
    await page.mouse.wheel(0, -100);
    assert.equal(Number(await value('#range')), before + 5);
    assert.equal(await page.textContent('#rangeOut'), before + 5 + ' dB');
    await page.waitForTimeout(1000);
    const last = server.received.filter((m) => m.t === 'ui').at(-1);
    assert.equal(last.data.range, before + 5);
  });

  it('digit tuning stays within 30 kHz – 75 MHz', async () => {
    const showing = (f) => page.waitForFunction((v) => document.getElementById('freqMain').getAttribute('aria-valuenow') === v, String(f));
    const freqSets = (mark) => since(mark).filter((m) => m.t === 'set').map((m) => [m.k, m.v]);

    server.push({ t: 'upd', d: { freqA: 74500000 } });
    await showing(74500000);
    let mark = server.received.length;
    await page.hover('#freqMain .fd-cell[data-place="1000000"]');
    await page.mouse.wheel(0, -100);
    await settled();
    server.push({ t: 'upd', d: { freqA: 75000000 } });
    await showing(75000000);
    await page.mouse.wheel(0, -100);
    await settled();
    assert.deepEqual(freqSets(mark), [['freqA', 75000000], ['freqA', 75000000]], 'the wheel asks even when clamped');

    server.push({ t: 'upd', d: { freqA: 30005 } });
    await showing(30005);
    const cell = await page.locator('#freqMain .fd-cell[data-place="10"]').boundingBox();
    mark = server.received.length;
    await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height * 0.8);
    await clickSettled();
    assert.deepEqual(freqSets(mark), [['freqA', 30000]]);
    server.push({ t: 'upd', d: { freqA: 30000 } });
    await showing(30000);
    mark = server.received.length;
    await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height * 0.8);
    await clickSettled();
    assert.deepEqual(freqSets(mark), [], 'a click that changes nothing asks nothing');
    assert.equal(await page.$eval('#freqMain .fd-cell', (c) => c.dataset.ch), ' ', 'leading zero blank');
    server.push({ t: 'upd', d: { freqA: 14074000 } });
    await showing(14074000);
  });

  it('a double-click on a digit opens typed entry without tuning; Escape leaves the radio where it was', async () => {
    const showing = (f) => page.waitForFunction((v) => document.getElementById('freqMain').getAttribute('aria-valuenow') === v, String(f));
    const freqSets = (mark) => since(mark).filter((m) => m.t === 'set').map((m) => [m.k, m.v]);
    server.push({ t: 'upd', d: { freqA: 14074000 } });
    await showing(14074000);
    const cell = await page.locator('#freqMain .fd-cell[data-place="10000000"]').boundingBox();
    const x = cell.x + cell.width / 2;
    const y = cell.y + cell.height * 0.8;
    // A quick double-click, then one slower than the click's wait (the first press has tuned by then).
    const quick = () => page.mouse.dblclick(x, y);
    const slow = async () => {
      await page.mouse.click(x, y);
      await clickSettled();
      await page.mouse.down({ clickCount: 2 });
      await page.mouse.up({ clickCount: 2 });
    };
    for (const [what, dbl, sets] of [['quick', quick, []],
      ['slow', slow, [['freqA', 4074000], ['freqA', 14074000]]]]) {
      const mark = server.received.length;
      await dbl();
      await page.waitForSelector('#freqMain .fd-input');
      assert.equal(await value('#freqMain .fd-input'), '14074,000', what + ': the entry starts from the value before the press');
      await page.keyboard.press('Escape');
      await clickSettled();
      assert.deepEqual(freqSets(mark), sets, what);
      server.push({ t: 'upd', d: { freqA: 14074000 } });
      await showing(14074000);
    }
  });

  it('the lock blocks tuning of the receive VFO only', async () => {
    server.push({ t: 'upd', d: { lock: true } });
    await page.waitForSelector('#lockFlag:not([hidden])');
    let mark = server.received.length;
    await page.hover('#freqMain .fd-cell[data-place="1000"]');
    await page.mouse.wheel(0, -100);
    await settled();
    assert.deepEqual(since(mark), []);
    mark = server.received.length;
    await page.hover('#freqSub .fd-cell[data-place="1000"]');
    await page.mouse.wheel(0, -100);
    await settled();
    assert.deepEqual(since(mark), [{ t: 'set', k: 'freqB', v: 7031000 }]);
    server.push({ t: 'upd', d: { lock: false } });
    await page.waitForSelector('#lockFlag', { state: 'hidden' });
  });

  it('clarifier tag and call-sign lookup', async () => {
    server.push({ t: 'upd', d: { clarRx: true, clarTx: true, clarOffset: 1200 } });
    await page.waitForFunction(() => document.getElementById('clarMain').textContent === 'RIT + XIT +1\u202F200 Hz');
    server.push({ t: 'upd', d: { clarRx: false, clarTx: false } });
    await page.waitForSelector('#clarMain', { state: 'hidden' });

    await page.evaluate(() => { window.open = (...a) => { window.__opened = a; return null; }; });
    await page.fill('#qrzCall', 'f4abc-1/p');
    await page.press('#qrzCall', 'Enter');
    const opened = await page.evaluate(() => window.__opened);
    assert.equal(opened[0], 'https://www.qrz.com/db/F4ABC1/P');
    assert.match(opened[2], /noopener/);
  });

  it('reloads for a server of another version, not for the same one', async () => {
    await page.evaluate(() => { window.__mark = 1; });
    server.dropAll();
    await page.waitForSelector('#offline:not([hidden])');
    await page.waitForSelector('#offline', { state: 'hidden', timeout: 5000 });
    assert.equal(await page.evaluate(() => window.__mark), 1, 'same version: no reload');

    version = '2.3';
    const reloaded = page.waitForEvent('load', { timeout: 8000 });
    server.dropAll();
    await reloaded;
    assert.equal(await page.evaluate(() => window.__mark), undefined);
  });

  it('had no console error', () => {
    assert.deepEqual(problems.filter((p) => !/WebSocket/.test(p)), []);
  });
});
