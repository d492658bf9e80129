// Status chips and notices, the keyboard, the calibrations and Quit: against the real program
// where the radio's state must really change, against a stand-in server where the test must
// play the link, the scope and the radio's replies exactly.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import {
  startProgram, launchBrowser, openProbe, probeSend, until as untilState, removeDir, startFakeServer, TABLES,
} from './harness.mjs';

// A busy machine can hold the page's main thread for seconds: generous bounds everywhere.
const SLOW_MS = 60000;
const until = (page, fn, what, timeout = SLOW_MS) => untilState(page, fn, what, timeout);

const SHOTS = '/tmp/shots';
mkdirSync(SHOTS, { recursive: true });
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const text = (page, sel) => page.$eval(sel, (el) => el.textContent);
const ledOf = (page, chip) => page.$eval(`#${chip} .led`, (el) => el.className);
// The text stays in the toast after it fades, so a slow page cannot make this miss it.
const toastIs = (page, t) => page.waitForFunction((want) => {
  const el = document.querySelector('.toast');
  return el && el.textContent === want;
}, t, { timeout: SLOW_MS, polling: 100 });
const toastText = (page) => page.waitForFunction(() => {
  const el = document.querySelector('.toast.show');
  return el && el.textContent;
}, null, { timeout: SLOW_MS }).then((h) => h.jsonValue());

describe('chips, keyboard and Quit against the program', () => {
  let prog, browser, page;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.setDefaultTimeout(SLOW_MS);
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(prog.url);
    await page.waitForSelector('#bands .key');
    await openProbe(page);
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  const shownFreq = () => page.evaluate(() => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')));
  const untilShown = (f) => page.waitForFunction(
    (want) => Number(document.getElementById('freqMain').getAttribute('aria-valuenow')) === want, f);

  it('without a radio: the CAT chip says so and the scope runs on its synthetic spectrum', async () => {
    assert.equal(await text(page, '#catText'), 'CAT déconnecté');
    assert.equal(await ledOf(page, 'catChip'), 'led');
    assert.equal(await page.getAttribute('#catChip', 'title'), 'Liaison CAT avec le poste');
    assert.equal(await page.isHidden('#demoBadge'), true);
    await page.waitForFunction(() => /^Scope \d+,\d img\/s$/.test(document.getElementById('scopeText').textContent));
    assert.equal(await ledOf(page, 'scopeChip'), 'led ok');
    await page.waitForSelector('#scopeAlert', { state: 'hidden' });
  });

  it('a demonstration start lights the CAT chip and the demo badge', async () => {
    await probeSend(page, { t: 'demo' });
    await page.waitForFunction(() => document.getElementById('catText').textContent === 'CAT : poste virtuel');
    assert.equal(await ledOf(page, 'catChip'), 'led ok');
    assert.equal(await page.isVisible('#demoBadge'), true);
    await until(page, (s) => s.freqA > 0 && s.modeA, 'the demonstration radio');
    await page.screenshot({ path: `${SHOTS}/chips-demo.png` });
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('measure-scale'));
    assert.equal(await text(page, '#scaleStatus'), 'Inutile en mode démo : le poste virtuel est exact.');
  });

  it('arrows tune onto the step grid, up and down change the step', async () => {
    await page.evaluate(() => document.activeElement?.blur());
    const f0 = (await until(page, (s) => s.freqA > 0, 'a frequency')).freqA;
    await untilShown(f0);
    assert.equal(f0 % 1000, 0, 'the demonstration starts on a whole kHz');
    assert.equal(await page.$eval('#step', (s) => s.value), '100');

    const steps = [
      ['ArrowDown', null, '50', 'Pas : 50 Hz'],
      ['ArrowRight', f0 + 50],
      ['ArrowUp', null, '100', 'Pas : 100 Hz'],
      ['ArrowLeft', f0, null, null, 'off the grid: to the line below'],
      ['ArrowDown', null, '50', 'Pas : 50 Hz'],
      ['ArrowRight', f0 + 50],
      ['ArrowRight', f0 + 100],
      ['ArrowRight', f0 + 150],
      ['ArrowUp', null, '100', 'Pas : 100 Hz'],
      ['ArrowRight', f0 + 200, null, null, 'off the grid: to the line above'],
      ['ArrowRight', f0 + 300],
      ['Shift+ArrowRight', f0 + 1000, null, null, 'Shift: ten times the step'],
      ['ArrowUp', null, '500', 'Pas : 500 Hz'],
    ];
    for (const [k, freq, step, toast, why] of steps) {
      await page.keyboard.press(k);
      if (freq !== null) {
        await until(page, (s) => s.freqA === freq, `${k} to ${freq} (${why || ''})`);
        await untilShown(freq);
      }
      if (step) {
        assert.equal(await page.$eval('#step', (s) => s.value), step, k);
        await toastIs(page, toast);
      }
    }
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#step', (s) => s.value), '100');
  });

  it('keys typed into a text field stay there', async () => {
    const f = await shownFreq();
    await page.focus('#qrzCall');
    for (const k of ['ArrowRight', 'ArrowUp', 'PageUp', 'F2']) await page.keyboard.press(k);
    await pause(400);
    assert.equal((await until(page, () => true, '')).freqA, f);
    assert.equal(await page.$eval('#step', (s) => s.value), '100');
    await page.evaluate(() => document.activeElement.blur());
  });

  it('page keys change band, + and − zoom the scope', async () => {
    const s0 = await until(page, (s) => s.freqA > 0, 'a frequency');
    const band = TABLES.bands.find((b) => b.label !== 'GEN' && s0.freqA >= b.low && s0.freqA <= b.high);
    assert.ok(band, 'starts in an amateur band');
    await page.keyboard.press('PageUp');
    await until(page, (s) => s.freqA < band.low || s.freqA > band.high, 'another band');
    await page.keyboard.press('PageDown');
    await until(page, (s) => s.freqA >= band.low && s.freqA <= band.high, `back in ${band.name}`);

    const span = Number(await page.$eval('#zoom', (z) => z.value));
    await page.keyboard.press('+');
    await until(page, (s) => s.scopeSpan === span - 1, 'a narrower span');
    await page.waitForFunction((v) => document.getElementById('zoom').value === String(v), span - 1);
    await page.keyboard.press('-');
    await until(page, (s) => s.scopeSpan === span, 'the span back');
  });

  it('Escape in a text field stops transmission', async () => {
    await probeSend(page, { t: 'set', k: 'tx', v: 1 });
    await until(page, (s) => s.tx === 1, 'transmitting');
    await page.waitForSelector('#txBadge:not([hidden])');
    await page.focus('#qrzCall');
    await page.keyboard.press('Escape');
    await until(page, (s) => s.tx === 0, 'back to receive');
    await page.evaluate(() => document.activeElement.blur());
  });

  it('F2 wants an SSB mode, then saves a capture of the spectrum', async () => {
    const downloads = [];
    const onDownload = (d) => downloads.push(d);
    page.on('download', onDownload);
    try {
      await probeSend(page, { t: 'set', k: 'modeA', v: 'CW-U' });
      await page.waitForFunction(() => document.getElementById('modeMain').textContent === 'CW-U');
      await page.keyboard.press('F2');
      await toastIs(page, 'Mesure du calage : passez en LSB ou en USB.');
      await pause(500);
      assert.equal(downloads.length, 0, 'nothing exported outside SSB');

      await probeSend(page, { t: 'set', k: 'modeA', v: 'USB' });
      await page.waitForFunction(() => document.getElementById('modeMain').textContent === 'USB');
      const f = await shownFreq();
      const got = page.waitForEvent('download');
      await page.keyboard.press('F2');
      const d = await got;
      assert.match(d.suggestedFilename(), new RegExp(`^spectre-${f}-\\d{13}\\.json$`));
      const rec = JSON.parse(readFileSync(await d.path(), 'utf8'));
      assert.equal(rec.app, '710 Tavrin2');
      assert.equal(rec.vfo, f);
      assert.equal(rec.mode, 'USB');
      assert.ok(rec.version, 'the server version');
      assert.ok(!Number.isNaN(Date.parse(rec.at)));
      assert.ok(Array.isArray(rec.gapCal));
      assert.equal(rec.avg.length, 850, 'the spectrum lines come with it');
      const t = await toastText(page);
      if (rec.gap === null) {
        assert.equal(t, 'Pas de station BLU sur le VFO : réglez-vous d\'abord à l\'oreille sur une station, puis F2.');
      } else {
        assert.match(t, /^Mesure 1 : la porteuse est à -?\d+ Hz du bord du signal\./);
      }
    } finally {
      page.off('download', onDownload);
    }
  });

  it('with a dialog open the keys wait; Escape closes it; the help lists the keys', async () => {
    const f = await shownFreq();
    await page.click('#btnSettings');
    const help = page.locator('#keyHelp');
    await help.waitFor();
    await help.scrollIntoViewIfNeeded();
    assert.deepEqual(await help.locator('dt').allTextContents(),
      ['← →', '↑ ↓', 'Pg↑ Pg↓', '+ −', 'Esc', 'F2', 'Wheel', 'Click']);
    await page.screenshot({ path: `${SHOTS}/help.png` });
    await page.evaluate(() => document.activeElement?.blur());
    for (const k of ['PageUp', 'ArrowRight']) await page.keyboard.press(k);
    await pause(400);
    assert.equal((await until(page, () => true, '')).freqA, f);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => ![...document.querySelectorAll('dialog')].some((d) => d.open));
    await page.keyboard.press('ArrowRight');
    await until(page, (s) => s.freqA === f + 100, 'tuning again once the dialog is closed');
  });

  it('Quit: the closing notice stays, the program ends', async () => {
    assert.deepEqual(problems, []);
    const exited = new Promise((resolve) => prog.proc.once('exit', (code, signal) => resolve({ code, signal })));
    await page.click('#btnQuit');
    await page.waitForSelector('#offline:not([hidden])');
    assert.equal(await text(page, '#offline1'), '710 Tavrin2 est fermé. Le poste est en réception.');
    assert.equal(await text(page, '#offline2'), 'Vous pouvez fermer cette fenêtre.');
    const end = await Promise.race([exited, pause(15000).then(() => null)]);
    assert.ok(end, 'the program ended');
    assert.equal(end.code, 0);
    await pause(1500); // the socket has closed: the notice must not turn into the reconnect banner
    assert.equal(await text(page, '#offline1'), '710 Tavrin2 est fermé. Le poste est en réception.');
    assert.equal(await page.isVisible('#offline'), true);
    await page.screenshot({ path: `${SHOTS}/closing.png` });
  });
});

// ---- stand-in server -------------------------------------------------------------------------

const RX = 14200000;
const SPAN = 20000;
const SCALE = 850 / 790;

// One scope frame around the tuned frequency. `signal` [lo, hi] Hz is drawn as a flat-topped
// voice signal and each of `carriers` as a narrow peak, placed where the radio's 850 points
// (wider than the span by `scale`) really put them.
function frame({ vfo, signal, carriers, scale }, seed) {
  const buf = Buffer.alloc(878);
  buf[0] = 83;
  buf[2] = 0;
  buf.writeUInt32LE(vfo - SPAN / 2, 8);
  buf.writeUInt32LE(vfo + SPAN / 2, 12);
  buf.writeUInt32LE(vfo, 16);
  buf[24] = 4;
  buf[25] = 'U'.charCodeAt(0);
  const low = vfo - (SPAN / 2) * scale;
  const hz = (SPAN * scale) / 849;
  for (let i = 0; i < 850; i++) {
    const f = low + i * hz;
    const noise = ((i * 7919 + seed * 104729) % 13) - 6;
    let v = 40 + noise;
    if (signal && f >= signal[0] && f <= signal[1]) v = 150 + (noise >> 1);
    for (const c of carriers || []) v = Math.max(v, 40 + 130 * Math.exp(-(((f - c) / 120) ** 2)));
    buf[28 + i] = Math.round(v);
  }
  return buf;
}

describe('chips, notices and calibrations against a stand-in server', () => {
  let server, browser, page, frames = null, seed = 0, signal = null, carriers = null, trueScale = SCALE, tuned = RX;
  const problems = [];
  const since = (mark) => server.received.slice(mark);
  const sent = (mark, pred) => since(mark).filter(pred);
  const untilSent = async (mark, pred, what, timeout = 20000) => {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      const m = sent(mark, pred);
      if (m.length) return m;
      await pause(50);
    }
    throw new Error('the page never sent ' + what);
  };
  const alive = { port: 'COM5', baud: 38400, connected: true, alive: true, demo: false };

  function startFrames() {
    stopFrames();
    frames = setInterval(() => {
      const set = server.received.filter((m) => m.t === 'set' && m.k === 'freqA').at(-1);
      if (set) tuned = set.v;
      server.pushBinary(frame({ vfo: tuned, signal, carriers, scale: trueScale }, seed++));
    }, 85);
  }
  function stopFrames() {
    clearInterval(frames);
    frames = null;
  }
  const notice = () => page.evaluate(() => {
    const box = document.getElementById('scopeAlert');
    return box.hidden ? null : {
      title: document.getElementById('alertTitle').textContent,
      buttons: [...document.querySelectorAll('#alertActions button')].map((b) => b.textContent),
    };
  });
  const untilNotice = (title) => page.waitForFunction((t) => {
    const box = document.getElementById('scopeAlert');
    return t === null ? box.hidden : !box.hidden && document.getElementById('alertTitle').textContent === t;
  }, title, { timeout: SLOW_MS });

  before(async () => {
    server = await startFakeServer(() => ({
      t: 'hello', version: '9.1', tables: TABLES, config: {}, scope: { state: 'idle' }, memories: [], rigctl: {},
      logs: [], conn: alive, ui: { skinIntro: 26, v: 2 },
      state: { freqA: RX, freqB: 7030000, modeA: 'USB', modeB: 'CW-U', vfo: 0, widthIdx: 13, tx: 0 },
    }));
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.setDefaultTimeout(SLOW_MS);
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(server.url);
    await page.waitForSelector('#unitRx .fader');
  });

  after(async () => {
    stopFrames();
    await browser?.close();
    await server?.close();
  });

  it('reads the SCOPE CTR menu once per live link', async () => {
    const isRead = (m) => m.t === 'act' && m.a === 'scopeCtrRead';
    await untilSent(0, isRead, 'the menu read');
    assert.deepEqual(sent(0, (m) => m.t === 'monitor' || m.t === 'raw'), [], 'no raw line, no monitoring');

    let mark = server.received.length;
    server.push({ t: 'conn', d: alive });
    await pause(300);
    assert.deepEqual(sent(mark, isRead), [], 'not again on the same link');

    server.push({ t: 'conn', d: { ...alive, alive: false } });
    await page.waitForFunction(() => document.getElementById('catText').textContent === 'CAT COM5 : le poste ne répond pas');
    assert.equal(await ledOf(page, 'catChip'), 'led warn');
    mark = server.received.length;
    server.push({ t: 'conn', d: alive });
    await untilSent(mark, (m) => m.t === 'act' && m.a === 'scopeCtrRead', 'a new read on the new link');
    assert.equal(await text(page, '#catText'), 'CAT COM5, 38400 bauds');
  });

  it('a stopped scope offers to start it; running, the notice goes', async () => {
    await untilNotice('Scope arrêté');
    assert.deepEqual((await notice()).buttons, ['Démarrer le scope']);
    const mark = server.received.length;
    await page.click('#alertActions button');
    await untilSent(mark, (m) => m.t === 'scope' && m.a === 'start', 'the scope start');
    server.push({ t: 'scopestat', d: { state: 'running', fps: 11.8 } });
    startFrames();
    await untilNotice(null);
    assert.equal(await text(page, '#scopeText'), 'Scope 11,8 img/s');
    assert.equal(await ledOf(page, 'scopeChip'), 'led ok');
    // Running, the figure sits in a box of fixed size, which must hold it whole; stopped, the
    // chip takes its text's own width again.
    const box = () => page.evaluate(() => {
      const t = document.getElementById('scopeText');
      return { contain: getComputedStyle(t).contain, text: t.scrollWidth, box: t.clientWidth,
        chip: document.getElementById('scopeChip').offsetWidth };
    });
    const running = await box();
    assert.match(running.contain, /size/);
    assert.ok(running.text <= running.box, `the figure fits its box (${running.text} of ${running.box} px)`);
    server.push({ t: 'scopestat', d: { state: 'idle' } });
    await page.waitForFunction(() => document.getElementById('scopeText').textContent === 'Scope arrêté');
    const stopped = await box();
    assert.doesNotMatch(stopped.contain, /size/);
    assert.ok(stopped.chip < running.chip, `the stopped chip is narrower (${stopped.chip} against ${running.chip} px)`);
    server.push({ t: 'scopestat', d: { state: 'running', fps: 11.8 } });
    await page.waitForFunction(() => document.getElementById('scopeText').textContent === 'Scope 11,8 img/s');
  });

  it('a radio scope centred on the filter is pointed out until fixed or dismissed', async () => {
    server.push({ t: 'traffic', dir: 'rx', m: 'EX0402020;' });
    await pause(300);
    assert.equal(await notice(), null, 'a CAT line is not the state');

    server.push({ t: 'upd', d: { scopeCtr: '0' } });
    await untilNotice('Le scope du poste est centré sur le filtre');
    assert.deepEqual((await notice()).buttons, ['Centrer sur la porteuse', 'Ignorer']);
    await page.screenshot({ path: `${SHOTS}/notice-scope-centre.png` });

    let mark = server.received.length;
    await page.click('#alertActions button:has-text("Centrer sur la porteuse")');
    await untilNotice(null);
    assert.deepEqual(sent(mark, (m) => m.t === 'set'), [{ t: 'set', k: 'scopeCtr', v: '1' }]);

    server.push({ t: 'upd', d: { scopeCtr: '0' } });
    await untilNotice('Le scope du poste est centré sur le filtre');
    mark = server.received.length;
    await page.click('#alertActions button:has-text("Ignorer")');
    await untilNotice(null);
    const saved = await untilSent(mark, (m) => m.t === 'ui', 'the settings record');
    assert.equal(saved.at(-1).data.ctrIgnore, true);
    server.push({ t: 'traffic', dir: 'rx', m: 'EX0402020;' });
    await pause(400);
    assert.equal(await notice(), null, 'dismissed for good');
  });

  it('a scope that stops sending is noticed, and clears as soon as frames flow again', async () => {
    stopFrames();
    await untilNotice('Le scope ne transmet plus');
    assert.deepEqual((await notice()).buttons, []);
    await page.screenshot({ path: `${SHOTS}/notice-stale.png` });
    startFrames();
    await untilNotice(null);
  });

  it('a scope without its library or its bridge says what to do, over the spectrum, once', async () => {
    stopFrames();
    const searched = ['/opt/tav/libft4222.so', 'libft4222.so']; // no path in the settings
    const missing = { state: 'running', fault: 'noLibrary', searched };
    server.push({ t: 'scopestat', d: missing });
    await untilNotice('Scope library LibFT4222 not found');
    const shown = await page.evaluate(() => {
      const box = document.getElementById('scopeAlert');
      const r = box.getBoundingClientRect();
      const view = document.getElementById('scopeView').getBoundingClientRect();
      // Counts every rewrite of the notice from here on.
      window.__noticeWrites = 0;
      new MutationObserver((l) => { window.__noticeWrites += l.length; })
        .observe(box, { childList: true, subtree: true, characterData: true });
      return { inView: box.parentElement.id === 'scopeView' && r.width > 0 && r.top >= view.top && r.bottom <= view.bottom,
        hint: document.getElementById('alertHint').textContent, detail: document.getElementById('alertDetail').textContent };
    });
    assert.ok(shown.inView, 'where the spectrum is');
    assert.match(shown.hint, /libft4222\.so on Linux, LibFT4222-64\.dll on Windows/);
    assert.equal(shown.detail, 'Looked for: /opt/tav/libft4222.so (program folder), libft4222.so (system search).');
    await page.screenshot({ path: `${SHOTS}/notice-scope-library.png` });
    // The rate figure repeats the fault every second: the notice stays as it is.
    for (let i = 0; i < 3; i++) server.push({ t: 'scopestat', d: { ...missing, fps: 0 } });
    await page.waitForFunction(() => document.getElementById('scopeText').textContent === 'Scope 0,0 img/s');
    await pause(300);
    assert.equal(await page.evaluate(() => window.__noticeWrites), 0);

    server.push({ t: 'scopestat', d: { state: 'running', fault: 'bridgeDenied' } });
    await untilNotice('Scope bridge access denied');
    assert.match(await text(page, '#alertHint'), /TAG\+="uaccess"/);
    assert.equal(await text(page, '#alertDetail'), '');
    // A new start tells no fault; frames flowing, the spectrum is clear.
    server.push({ t: 'scopestat', d: { state: 'running' } });
    startFrames();
    await untilNotice(null);
  });

  it('F2 measures the click alignment on an SSB station, the median from the third on', async () => {
    signal = [RX + 250, RX + 2950];
    await pause(1500); // let the averaged line take the signal's shape
    const files = [];
    page.on('download', (d) => files.push(d));
    const mark = server.received.length;
    const messages = [];
    for (let n = 1; n <= 3; n++) {
      await page.keyboard.press('F2');
      const shown = await page.waitForFunction((k) => {
        const el = document.querySelector('.toast.show');
        return el && el.textContent.startsWith(`Mesure ${k} `) && el.textContent;
      }, n, { timeout: SLOW_MS });
      messages.push(await shown.jsonValue());
    }
    const gap = /^Mesure 1 : la porteuse est à (\d+) Hz du bord du signal\. Encore 2 station\(s\) pour régler le calage\.$/
      .exec(messages[0]);
    assert.ok(gap, messages[0]);
    assert.ok(Math.abs(Number(gap[1]) - 250) <= 40, `measured ${gap[1]} Hz for 250`);
    assert.match(messages[1], /^Mesure 2 : .* Encore 1 station\(s\) pour régler le calage\.$/);
    assert.match(messages[2], /^Mesure 3 : la porteuse est à \d+ Hz du bord du signal\. Calage du clic réglé sur \d+ Hz\.$/);
    assert.equal(files.length, 3, 'one capture per measurement');
    const last = JSON.parse(readFileSync(await files[2].path(), 'utf8'));
    assert.equal(last.gapCal.length, 2, 'the measurements before this one');
    assert.equal(typeof last.gap, 'number');

    await untilSent(mark, (m) => m.t === 'ui', 'the settings record');
    await pause(900); // one save for the three, once the last is in
    const final = sent(mark, (m) => m.t === 'ui').at(-1).data;
    assert.equal(final.gapCal.length, 3);
    assert.equal(final.edgeGap, [...final.gapCal].sort((a, b) => a - b)[1]);

    const reset = server.received.length;
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('gapcal-reset'));
    const cleared = (await untilSent(reset, (m) => m.t === 'ui', 'the cleared record')).at(-1).data;
    assert.deepEqual(cleared.gapCal, []);
    assert.equal('edgeGap' in cleared, false);
    signal = null;
  });

  it('the scale measured on carriers is stored, shown and reported', async () => {
    // The radio's points cover 108 % of the span here; the carriers stay where they are on the
    // air while the page tunes VFO A away and back.
    tuned = RX;
    carriers = [RX - 3100, RX + 1450, RX + 4300, RX + 7600];
    trueScale = 1.08;
    startFrames();
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('measure-scale'));
    assert.equal(await text(page, '#scaleStatus'),
      'Mesure en cours… le poste se décale d\'un quart de span puis revient.');
    const mark = server.received.length;
    await page.waitForFunction(() => document.getElementById('scaleStatus').textContent.startsWith('Mesuré'),
      null, { timeout: SLOW_MS });
    assert.equal(await text(page, '#scaleStatus'), 'Mesuré : 108,0 % (avant : 107,6 %).');
    assert.equal(await page.$eval('#scaleStatus', (el) => el.classList.contains('ok')), true);
    assert.equal(await page.$eval('#set-scale', (el) => el.value), '108.0');
    // The last frequency sent, not `tuned`: that one is only read at the next frame tick.
    await untilSent(mark, (m) => m.t === 'set' && m.k === 'freqA', 'a frequency');
    const lastTune = () => server.received.filter((m) => m.t === 'set' && m.k === 'freqA').at(-1).v;
    const end = Date.now() + 5000;
    while (lastTune() !== RX && Date.now() < end) await pause(50);
    assert.equal(lastTune(), RX, 'VFO A is back where it was');
    const saved = (await untilSent(mark, (m) => m.t === 'ui', 'the settings record')).at(-1).data;
    assert.equal(saved.scaleK, 1.08);
    carriers = null;
    trueScale = SCALE;
  });

  it('a scale measurement is refused without a live link and tunes nothing', async () => {
    server.push({ t: 'conn', d: { ...alive, alive: false, connected: false } });
    await page.waitForFunction(() => document.getElementById('catText').textContent === 'CAT déconnecté');
    const mark = server.received.length;
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('measure-scale'));
    await pause(500);
    assert.deepEqual(sent(mark, (m) => m.t === 'set'), []);
    assert.equal(await text(page, '#scaleStatus'), 'Le poste n\'est pas relié.');
    assert.equal(await page.$eval('#scaleStatus', (el) => el.classList.contains('err')), true);
  });

  it('a lost link turns the chip red and, scope stopped, asks for the radio', async () => {
    stopFrames();
    server.push({ t: 'conn', d: { port: 'COM5', baud: 38400, connected: false, alive: false, error: 'CAT : liaison perdue' } });
    server.push({ t: 'scopestat', d: { state: 'idle' } });
    await page.waitForFunction(() => document.getElementById('catText').textContent === 'CAT : erreur');
    assert.equal(await ledOf(page, 'catChip'), 'led err');
    assert.equal(await page.getAttribute('#catChip', 'title'), 'CAT : liaison perdue');
    assert.equal(await text(page, '#scopeText'), 'Scope arrêté');
    await untilNotice('Reliez le FT-710 pour commencer');
    assert.deepEqual((await notice()).buttons, ['Connexion…', 'Mode démo']);
    await page.screenshot({ path: `${SHOTS}/notice-link.png` });
    const mark = server.received.length;
    await page.click('#alertActions button:has-text("Mode démo")');
    await untilSent(mark, (m) => m.t === 'demo', 'the demonstration request');
    assert.deepEqual(problems, []);
  });
});
