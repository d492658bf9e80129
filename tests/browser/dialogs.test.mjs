// The four dialogs against the real program: what they show, what reaches the program, its
// configuration file and the simulated radio.
import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync, lstatSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  startProgram, launchBrowser, openProbe, probeSend, until, removeDir, waitFor,
} from './harness.mjs';

const SHOTS = process.env.TAV_SHOTS; // a folder for screenshots of the dialogs, when set

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

describe('dialogs against the program', () => {
  let prog, browser, page, url;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    url = prog.url;
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.setDefaultTimeout(60000); // the page draws the program's spectrum meanwhile: slow on a busy machine
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    await page.goto(url);
    await page.waitForSelector('#bands .key');
    await page.waitForSelector('#dlgSettings', { state: 'attached' });
    await openProbe(page);
    await stopScope();
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  // A test that failed half-way leaves no dialog open for the next one.
  beforeEach(async () => {
    await page.evaluate(async () => {
      const d = await import('./js/dialogs/dialogs.js');
      while (d.closeTopDialog());
    });
  });

  // Drawing the spectrum takes the whole page on a busy machine; these tests need none of it.
  // The page starts the scope 600 ms after each hello, so it is stopped after that.
  async function stopScope() {
    await new Promise((r) => setTimeout(r, 1200));
    await probeSend(page, { t: 'scope', a: 'stop' });
  }

  async function reload() {
    await page.reload();
    await page.waitForSelector('#bands .key');
    await page.waitForSelector('#dlgTools', { state: 'attached' });
    await openProbe(page);
    await stopScope();
  }

  const isOpen = (id) => page.evaluate((i) => !!document.getElementById(i)?.open, id);
  const openIds = () => page.evaluate(() => [...document.querySelectorAll('dialog[open]')].map((d) => d.id));
  const status = (id) => page.evaluate((i) => {
    const el = document.getElementById(i);
    return { text: el.textContent, err: el.classList.contains('err'), ok: el.classList.contains('ok') };
  }, id);
  const untilStatus = (id, fn, what, timeout) => waitFor(async () => { const s = await status(id); return fn(s) && s; }, what, timeout);

  async function open(key, id) {
    await page.click(key);
    await page.waitForFunction((i) => document.getElementById(i)?.open, id);
  }

  async function close(id) {
    await page.keyboard.press('Escape');
    await page.waitForFunction((i) => !document.getElementById(i)?.open, id);
  }

  async function shot(name) {
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  }

  // The program's configuration file, found through the folder the settings dialog names.
  async function configFile() {
    await open('#btnSettings', 'dlgSettings');
    const about = await page.textContent('#aboutLine');
    await close('dlgSettings');
    const dir = about.split('Réglages et journal : ')[1];
    const file = path.join(dir, 'config.json');
    return () => (existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {});
  }

  it('each dialog opens from its key, closes with Escape and with its Close key, and gives the focus back', async () => {
    const cases = [['#btnTools', 'dlgTools', '#toolsClose'], ['#btnConnect', 'dlgConn', '#connClose'],
      ['#btnSettings', 'dlgSettings', '#settingsClose'], ['#catChip', 'dlgConn', '#connClose']];
    for (const [key, id, closeKey] of cases) {
      await open(key, id);
      assert.deepEqual(await openIds(), [id], key);
      if (id === 'dlgTools') assert.equal(await page.textContent('#dlgToolsTitle'), 'Memories, log and console');
      await close(id);
      assert.deepEqual(await openIds(), [], key + ' then Escape');
      assert.equal(await page.evaluate(() => document.activeElement?.id), key.slice(1), 'focus back on ' + key);
      await open(key, id);
      await page.click(closeKey);
      assert.deepEqual(await openIds(), [], key + ' then ' + closeKey);
    }
    // The frame as the rest of the page calls it.
    const r = await page.evaluate(async () => {
      const d = await import('./js/dialogs/dialogs.js');
      const opened = d.openDialog('cw');
      const shown = [d.isDialogOpen(), document.getElementById('dlgCw').open];
      const first = d.closeTopDialog();
      const second = d.closeTopDialog();
      return { opened, shown, first, second, after: d.isDialogOpen(), unknown: d.openDialog('nothing') };
    });
    assert.deepEqual(r, { opened: true, shown: [true, true], first: true, second: false, after: false, unknown: false });
  });

  it('connection dialog: connect without a port, a detected port that fails to open', async () => {
    await open('#btnConnect', 'dlgConn');
    await page.waitForFunction(() => document.getElementById('portList').childElementCount > 0);
    await shot('connection');
    // No port chosen: the program's list is replaced by one without any CAT port.
    await page.evaluate(async () => {
      document.querySelectorAll('#portList input:checked').forEach((r) => { r.checked = false; });
      (await import('./js/core/store.js')).emit('ports', []);
    });
    assert.equal(await page.textContent('#portList'),
      'Aucun port série. Branchez le câble USB du poste et vérifiez le pilote Silicon Labs CP210x.');
    await page.evaluate(() => document.getElementById('dlgConn').close());
    await open('#btnConnect', 'dlgConn'); // opening takes the configured port: none yet
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('ports', [{ name: '/dev/ttyS0' }]));
    await page.click('#connConnect');
    assert.deepEqual(await status('connStatus'),
      { text: 'Choisissez un port dans la liste, ou cliquez « Détecter le poste ».', err: true, ok: false });

    // A detection result selects its port and rate; Connect goes there and the open fails.
    await page.evaluate(async () => (await import('./js/core/store.js')).emit('detect', {
      found: true, port: '/dev/tav-no-such-port', baud: 19200, message: 'Poste trouvé sur /dev/tav-no-such-port à 19200 bauds' }));
    assert.deepEqual(await status('connStatus'), {
      text: 'Poste trouvé sur /dev/tav-no-such-port à 19200 bauds. Cliquez « Se connecter ».', err: false, ok: true });
    assert.equal(await page.inputValue('#connBaud'), '19200');
    await page.click('#connConnect');
    const failed = await untilStatus('connStatus', (s) => s.err, 'the failed open');
    assert.notEqual(failed.text, '');
    const conn = await page.evaluate(async () => (await import('./js/core/store.js')).page.conn);
    assert.equal(failed.text, conn.error, 'the program\'s own error text');
    assert.equal(conn.port, '/dev/tav-no-such-port');
    assert.equal(conn.baud, 19200);
    assert.equal(await isOpen('dlgConn'), true, 'a failure keeps the dialog open');

    await page.click('#connRefresh');
    await untilStatus('connStatus', (s) => s.text === '', 'the port list to clear the search line');
    await page.click('#connDisconnect');
    assert.deepEqual(await status('connStatus'), { text: 'Déconnecté.', err: false, ok: false });
    await close('dlgConn');
  });

  it('connection dialog: a demonstration started elsewhere shows the link, then the dialog closes itself', async () => {
    await open('#btnConnect', 'dlgConn');
    await probeSend(page, { t: 'demo' });
    const s = await untilStatus('connStatus', (x) => x.ok, 'the connected line');
    assert.equal(s.text, 'Connecté : FT-710 virtuel.');
    await probeSend(page, { t: 'scope', a: 'stop' }); // the demonstration's spectrum
    await page.waitForFunction(() => !document.getElementById('dlgConn').open, null, { timeout: 30000 });
    await until(page, (st) => st.freqA > 0, 'the demonstration radio');

    // "Demo mode" restarts the demonstration and closes the dialog at once.
    await open('#btnConnect', 'dlgConn');
    await page.click('#connDemo');
    assert.equal(await isOpen('dlgConn'), false);
    await until(page, (st) => st.freqA > 0, 'the demonstration radio again');
    await probeSend(page, { t: 'scope', a: 'stop' });
  });

  it('settings reach config.json, the rigctl and flrig servers restart and their lines follow', async () => {
    const config = await configFile();
    const rigPort = await freePort();
    await open('#btnSettings', 'dlgSettings');
    await page.waitForSelector('#set-skin option', { state: 'attached' });
    await shot('settings');
    await page.selectOption('#setTxTimeout', '600');
    await page.check('#setDtr');
    await page.fill('#setLib', '  /opt/ftdi/libft4222.so  ');
    await page.press('#setLib', 'Tab');
    await page.fill('#setOffset', '-40');
    await page.press('#setOffset', 'Tab');
    await waitFor(() => {
      const c = config();
      return c.txTimeout === 600 && c.dtr === true && c.ft4222Lib === '/opt/ftdi/libft4222.so' && c.scopeOffset === -40;
    }, 'the configuration in config.json');
    assert.equal(config().rts, false);

    await page.fill('#setRigPort', String(rigPort));
    await page.press('#setRigPort', 'Tab');
    await untilStatus('rigStatus', (s) => s.text === 'Actif sur 127.0.0.1:' + rigPort, 'rigctl on the new port');
    await waitFor(() => config().rigctlPort === rigPort, 'the rigctl port in config.json');

    const client = net.connect(rigPort, '127.0.0.1');
    await new Promise((r, j) => { client.once('connect', r); client.once('error', j); });
    try {
      client.write('f\n');
      await untilStatus('rigStatus', (s) => s.text === `Actif sur 127.0.0.1:${rigPort}, 1 logiciel(s) connecté(s)`,
        'the connected client');
    } finally {
      client.destroy();
    }
    await untilStatus('rigStatus', (s) => s.text === 'Actif sur 127.0.0.1:' + rigPort, 'the client gone');

    await page.uncheck('#setRigOn');
    await untilStatus('rigStatus', (s) => s.text === 'Inactif', 'rigctl switched off');
    await waitFor(() => config().rigctlOn === false, 'rigctlOn in config.json');
    await page.check('#setRigOn');
    await untilStatus('rigStatus', (s) => s.text.startsWith('Actif sur '), 'rigctl back on');

    // The flrig server, off by default: switched on at a port of our choosing, its client
    // counted, switched off again.
    assert.equal(await page.isChecked('#setFlrigOn'), false);
    assert.equal(await status('flrigStatus').then((s) => s.text), 'Inactif');
    const flrigPort = await freePort();
    await page.fill('#setFlrigPort', String(flrigPort));
    await page.press('#setFlrigPort', 'Tab');
    await page.check('#setFlrigOn');
    await untilStatus('flrigStatus', (s) => s.text === 'Actif sur 127.0.0.1:' + flrigPort, 'flrig on');
    await waitFor(() => config().flrigOn === true && config().flrigPort === flrigPort, 'flrig in config.json');
    const fl = net.connect(flrigPort, '127.0.0.1');
    await new Promise((r, j) => { fl.once('connect', r); fl.once('error', j); });
    try {
      await untilStatus('flrigStatus', (s) => s.text === `Actif sur 127.0.0.1:${flrigPort}, 1 logiciel(s) connecté(s)`,
        'the flrig client');
    } finally {
      fl.destroy();
    }
    await page.uncheck('#setFlrigOn');
    await untilStatus('flrigStatus', (s) => s.text === 'Inactif', 'flrig switched off');
    await waitFor(() => !('flrigOn' in config()), 'flrigOn left out of config.json when off');

    // Reopening shows what the program now holds.
    await close('dlgSettings');
    await reload();
    await open('#btnSettings', 'dlgSettings');
    assert.equal(await page.inputValue('#setTxTimeout'), '600');
    assert.equal(await page.isChecked('#setDtr'), true);
    assert.equal(await page.inputValue('#setLib'), '/opt/ftdi/libft4222.so');
    assert.equal(await page.inputValue('#setOffset'), '-40');
    assert.equal(await page.inputValue('#setRigPort'), String(rigPort));
    assert.equal(await page.inputValue('#setFlrigPort'), String(flrigPort));
    await close('dlgSettings');
  });

  it('settings: the virtual CAT port goes on and off, its path shown and its link following', async () => {
    const config = await configFile();
    const link = path.join(prog.dir, 'Tavrin710', 'cat-port');
    await open('#btnSettings', 'dlgSettings');
    assert.deepEqual(await status('vcatStatus'), { text: 'Inactif', err: false, ok: false });
    assert.equal(await page.getAttribute('#setVcatPort', 'placeholder'), link, 'the default place, to copy');
    await page.check('#setVcatOn');
    await untilStatus('vcatStatus', (s) => s.text === 'Actif : ' + link, 'the port open at its default place');
    assert.ok(lstatSync(link).isSymbolicLink());
    await waitFor(() => config().vcatOn === true, 'vcatOn in config.json');

    await page.uncheck('#setVcatOn');
    await untilStatus('vcatStatus', (s) => s.text === 'Inactif', 'the port closed');
    assert.throws(() => lstatSync(link), { code: 'ENOENT' }, 'the link goes with the port');
    await close('dlgSettings');
  });

  it('settings: the scale field, the click snap and the power-off confirmation', async () => {
    await open('#btnSettings', 'dlgSettings');
    const ui = () => page.evaluate(async () => ({ ...(await import('./js/core/store.js')).page.ui }));
    await page.evaluate(async () => {
      window.__scaleChanged = false;
      (await import('./js/core/store.js')).onUI('scaleK', () => { window.__scaleChanged = true; });
    });
    const changed = page.waitForFunction(() => window.__scaleChanged).then(() => true);
    await page.fill('#set-scale', '107,6');
    await page.press('#set-scale', 'Tab');
    assert.equal(await changed, true);
    assert.equal((await ui()).scaleK, 1.076);
    await page.fill('#set-scale', '130');
    await page.press('#set-scale', 'Tab');
    assert.equal(await page.inputValue('#set-scale'), '107.6', 'refused: the field shows the current value');
    assert.equal((await ui()).scaleK, 1.076);
    await page.click('#scaleReset');
    assert.equal((await ui()).scaleK, 850 / 790);
    assert.deepEqual(await status('scaleStatus'), { text: 'Valeur du FT-710 rétablie.', err: false, ok: false });

    await page.uncheck('#setSmart');
    assert.equal((await ui()).smart, false);
    await page.check('#setSmart');

    await page.click('#powerOff');
    assert.equal(await page.textContent('#powerOff'), 'Confirmer l\'arrêt');
    await page.waitForFunction(() => document.getElementById('powerOff').textContent === 'Power off the radio',
      null, { timeout: 6000 });
    await close('dlgSettings');
  });

  it('memories are stored, recalled, deleted, and survive a reload of the page', async () => {
    const config = await configFile();
    await until(page, (s) => s.freqA > 0, 'the demonstration radio');
    await page.evaluate(async () => {
      const st = await import('./js/core/store.js');
      st.set('freqA', 7074000);
      st.set('modeSet', 'USB');
    });
    await until(page, (s) => s.freqA === 7074000 && s.modeA === 'USB', '7 074 kHz USB');
    await open('#btnTools', 'dlgTools');
    await page.click('#tab-mem');
    for (const m of await page.$$('#memList .mem-del')) await m.click(); // from an earlier run of the page
    assert.equal(await page.textContent('#memList'), 'Aucune mémoire. Réglez le poste puis cliquez « Mémoriser ».');
    await page.fill('#memName', '  40 m FT8  ');
    await page.click('#memStore');
    assert.equal(await page.inputValue('#memName'), '');
    await page.click('#memStore');
    await page.evaluate(async () => (await import('./js/core/store.js')).set('freqA', 3573000));
    await until(page, (s) => s.freqA === 3573000, '3 573 kHz');
    await page.click('#memStore');
    await shot('tools-memories');
    const names = () => page.$$eval('#memList .mem-name', (e) => e.map((x) => x.textContent));
    assert.deepEqual(await names(), ['3\u2009573,0 kHz', '40 m FT8', '7\u2009074,0 kHz']);
    await waitFor(() => (config().memories || []).length === 3, 'three memories in config.json');
    assert.deepEqual(config().memories[1], { name: '40 m FT8', freq: 7074000, mode: 'USB' });

    await reload();
    await page.waitForFunction(() => document.querySelectorAll('#memList .mem-line').length === 3);
    await open('#btnTools', 'dlgTools');
    assert.deepEqual(await names(), ['3\u2009573,0 kHz', '40 m FT8', '7\u2009074,0 kHz']);

    await page.click('#memList .mem-line:nth-child(2)');
    await until(page, (s) => s.freqA === 7074000, 'the memory recalled');
    await page.click('#memList .mem-line:nth-child(1) .mem-del');
    assert.deepEqual(await names(), ['40 m FT8', '7\u2009074,0 kHz']);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal((await until(page, () => true, '')).freqA, 7074000, 'deleting does not recall');
    await waitFor(() => (config().memories || []).length === 2, 'the deletion in config.json');
    await close('dlgTools');
  });

  it('the log tab shows the program\'s log and the CAT console shows the traffic of a raw command', async () => {
    await open('#btnTools', 'dlgTools');
    await page.click('#tab-log');
    await page.waitForFunction(() => /démarré/.test(document.getElementById('logView').textContent));
    assert.equal(await page.isVisible('#memList'), false, 'one pane at a time');

    await page.click('#tab-console');
    await page.fill('#catCmd', '  FA;  ');
    await page.keyboard.press('Enter');
    assert.equal(await page.inputValue('#catCmd'), '');
    await page.waitForFunction(() => {
      const lines = [...document.querySelectorAll('#catView div')].map((d) => d.textContent);
      return lines.includes('→ FA;') && lines.some((l) => /^← FA\d{9};$/.test(l));
    });
    await shot('tools-console');
    await page.click('#catPause');
    assert.equal(await page.textContent('#catPause'), 'Reprendre');
    const count = await page.$$eval('#catView div', (d) => d.length);
    await page.fill('#catCmd', 'MD0;');
    await page.click('#catSend');
    await new Promise((r) => setTimeout(r, 500));
    const lines = await page.$$eval('#catView div', (d) => d.map((x) => x.textContent));
    assert.equal(lines.includes('→ MD0;'), false, 'paused: nothing new is shown');
    assert.ok(lines.length <= count);
    await page.click('#catPause');
    assert.equal(await page.textContent('#catPause'), 'Pause');
    await page.waitForFunction(() => document.querySelectorAll('#catView div').length > 0);
    assert.ok(await page.$$eval('#catView div', (d) => d.length) <= 300);
    // 350 lines within one frame: the view keeps the last 300. The log tab turns monitoring off.
    await page.click('#tab-log');
    await new Promise((r) => setTimeout(r, 300));
    const shown = await page.evaluate(async () => {
      const d = await import('./js/dialogs/dialogs.js');
      for (let i = 0; i < 350; i++) d.dialogTraffic('rx', 'x ' + i);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return [...document.querySelectorAll('#catView div')].map((x) => x.textContent);
    });
    assert.equal(shown.length, 300);
    assert.ok(shown.includes('← x 349') && shown.includes('← x 60'));
    assert.ok(!shown.includes('← x 49'));
    await page.click('#tab-console');
    await close('dlgTools');
    // The tab is remembered for the next opening.
    await open('#btnTools', 'dlgTools');
    assert.equal(await page.isVisible('#catView'), true);
    await page.click('#tab-mem');
    await close('dlgTools');
  });

  it('the CW dialog reads and writes the simulated radio\'s memories', async () => {
    await until(page, (s) => s.freqA > 0, 'the demonstration radio');
    await page.click('#unitCw button:has-text("Messages")');
    await page.waitForFunction(() => document.getElementById('dlgCw').open);
    await page.waitForFunction(() => document.getElementById('cwM1').value !== '', null, { timeout: 8000 })
      .catch(() => {}); // the radio may hold empty memories
    assert.equal(await page.getAttribute('#cwM3', 'aria-label'), 'Message 3');
    assert.equal(await page.getAttribute('#cwM3', 'maxlength'), '50');
    await page.fill('#cwM2', 'CQ TEST DE N0CALL');
    await page.fill('#cwM5', 'TU 73');
    await page.click('#cwWrite');
    await until(page, (s) => s.cwMem2 === 'CQ TEST DE N0CALL' && s.cwMem5 === 'TU 73', 'the memories written', 10000);
    await shot('cw');
    await close('dlgCw');
    await page.evaluate(() => { document.getElementById('cwM2').value = ''; });
    await page.click('#unitCw button:has-text("Messages")');
    assert.equal(await page.inputValue('#cwM2'), 'CQ TEST DE N0CALL', 'filled from the radio\'s state on opening');
    await close('dlgCw');
  });

  it('left no error in the page', () => {
    assert.deepEqual(problems, []);
  });
});

// What the dialogs send, recorded by a stand-in server that answers nothing.
describe('dialog messages on the wire', () => {
  let srv, browser, page;
  let hello = {};

  before(async () => {
    const { startFakeServer, TABLES } = await import('./harness.mjs');
    srv = await startFakeServer(() => ({ t: 'hello', version: 'test', tables: TABLES,
      config: { port: '', baud: 9600, rts: true, dtr: false, autoConnect: false, txTimeout: 300, ft4222Lib: '',
        rigctlOn: true, rigctlPort: 4532, configDir: '/tmp/tav' },
      conn: {}, scope: {}, ui: { skinIntro: 26, v: 2, tab: 'mem' },
      state: { freqA: 14074000, modeA: 'USB', freqB: 7000000, modeB: 'CW-U', vfo: 0 },
      rigctl: { on: true, addr: '127.0.0.1:4532', clients: 0 }, logs: ['a', 'b'], ...hello }));
    browser = await launchBrowser();
    page = await browser.context.newPage();
  });

  after(async () => {
    await browser?.close();
    await srv?.close();
  });

  async function load(extra = {}) {
    hello = extra;
    await page.goto(srv.url);
    await page.waitForSelector('#bands .key');
    await page.waitForSelector('#dlgTools', { state: 'attached' });
    await new Promise((r) => setTimeout(r, 200));
    srv.received.length = 0;
  }
  const sent = (t) => srv.received.filter((m) => m.t === t);
  const open = async (key, id) => {
    await page.click(key);
    await page.waitForFunction((i) => document.getElementById(i)?.open, id);
  };

  it('monitoring follows the console tab while the dialog is open', async () => {
    await load();
    await open('#btnTools', 'dlgTools');
    await page.click('#tab-console');
    await page.click('#tab-log');
    await page.click('#tab-console');
    await page.keyboard.press('Escape');
    await waitFor(() => sent('monitor').length === 4, 'four monitor messages');
    assert.deepEqual(sent('monitor').map((m) => m.on), [true, false, true, false]);
    // Reopened on the console tab: monitoring on again.
    await open('#btnTools', 'dlgTools');
    await waitFor(() => sent('monitor').length === 5, 'monitor on at opening');
    assert.equal(sent('monitor')[4].on, true);
    await waitFor(() => sent('ui').some((m) => m.data.tab === 'console'), 'the tab saved');

    // Traffic lines by direction, and the copy of the whole view.
    srv.push({ t: 'traffic', dir: 'tx', m: 'FA;' });
    srv.push({ t: 'traffic', dir: 'rx', m: 'FA014074000;' });
    await page.waitForFunction(() => document.querySelectorAll('#catView div').length === 2);
    assert.deepEqual(await page.$$eval('#catView div', (l) => l.map((d) => [d.className, d.textContent])),
      [['tx', '→ FA;'], ['rx', '← FA014074000;']]);
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: srv.url });
    await page.click('#catCopy');
    await page.waitForFunction(() => document.getElementById('catCopy').textContent === 'Copie\u0301');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '→ FA;\n← FA014074000;');
    await page.waitForFunction(() => document.getElementById('catCopy').textContent === 'Copier', null, { timeout: 4000 });
    await page.keyboard.press('Escape');
  });

  it('a memory without a name at 14 074 000 Hz and the list as sent', async () => {
    await load({ memories: { not: 'a list' } });
    await open('#btnTools', 'dlgTools');
    await page.click('#tab-mem');
    assert.equal(await page.$$eval('#memList .mem-line', (l) => l.length), 0, 'a hello without a list gives none');
    await page.click('#memStore');
    await page.click('#memStore');
    await waitFor(() => sent('memories').length === 2, 'two memories messages');
    assert.deepEqual(sent('memories')[1].data, [
      { name: '14\u2009074,0 kHz', freq: 14074000, mode: 'USB' }, { name: '14\u2009074,0 kHz', freq: 14074000, mode: 'USB' }]);
    await page.click('#memList .mem-line:nth-child(2) .mem-del');
    await waitFor(() => sent('memories').length === 3, 'the deletion sent');
    assert.equal(sent('memories')[2].data.length, 1);
    assert.deepEqual(sent('set'), [], 'deleting recalls nothing');
    await page.click('#memList .mem-line');
    await waitFor(() => sent('set').length === 2, 'the recall');
    assert.deepEqual(sent('set').map((m) => [m.k, m.v]), [['freqA', 14074000], ['modeSet', 'USB']]);
    await page.keyboard.press('Escape');
  });

  it('connection: ports, the default choice, connect with the rate as a number', async () => {
    await load();
    await open('#btnConnect', 'dlgConn');
    assert.equal(await page.inputValue('#connBaud'), '9600', 'the configured rate');
    assert.equal(sent('ports').length, 1);
    srv.push({ t: 'ports', list: [{ name: 'COM1' }, { name: 'COM3', likely: true, usb: true, product: 'CP2105', comments: 'CP2105' },
      { name: 'COM4', likely: true, kind: 'cat', usb: true, product: 'CP2105', comments: 'CP2105' }] });
    await page.waitForSelector('#portList .port');
    assert.deepEqual(await page.$$eval('#portList .port', (l) => l.map((p) => [p.textContent, p.classList.contains('likely'),
      p.querySelector('input').checked])),
    [['COM1port série', false, false], ['COM3CP2105', true, false], ['COM4CP2105', true, true]]);
    await page.selectOption('#connBaud', '115200');
    await page.click('#connConnect');
    assert.deepEqual(await page.textContent('#connStatus'), 'Connexion à COM4 (115200 bauds)…');
    await page.click('#portList .port:nth-child(2)');
    await page.click('#connConnect');
    await waitFor(() => sent('connect').length === 2, 'two connects');
    assert.deepEqual(sent('connect'), [{ t: 'connect', port: 'COM4', baud: 115200 }, { t: 'connect', port: 'COM3', baud: 115200 }]);

    srv.push({ t: 'conn', d: { port: 'COM3', baud: 115200, connected: true, alive: false } });
    await page.waitForFunction(() => document.getElementById('connStatus').textContent === 'COM3 ouvert, en attente de réponse du poste…');
    srv.push({ t: 'conn', d: { port: 'COM3', baud: 115200, connected: true, alive: true } });
    await page.waitForFunction(() => document.getElementById('connStatus').textContent === 'Connecté : COM3, 115200 bauds.');
    await page.waitForFunction(() => !document.getElementById('dlgConn').open, null, { timeout: 4000 });

    await open('#btnConnect', 'dlgConn');
    await page.click('#connDetect');
    assert.equal(await page.textContent('#connStatus'), 'Recherche du FT-710 sur les ports USB… (quelques secondes)');
    srv.push({ t: 'detect', result: { found: false, message: 'Aucun poste trouvé. Vérifiez le câble et le pilote CP210x.' } });
    await page.waitForFunction(() => document.getElementById('connStatus').classList.contains('err'));
    assert.equal(await page.textContent('#connStatus'), 'Aucun poste trouvé. Vérifiez le câble et le pilote CP210x.');
    await page.click('#connDemo');
    assert.equal(await page.evaluate(() => document.getElementById('dlgConn').open), false);
    await waitFor(() => sent('demo').length === 1 && sent('detect').length === 1, 'demo and detect sent');
  });

  it('detection: each try shown, Cancel beside it until the search ends', async () => {
    await load();
    await open('#btnConnect', 'dlgConn');
    const cancelShown = () => page.isVisible('#connDetectCancel');
    assert.equal(await cancelShown(), false, 'no search, no Cancel');
    await page.click('#connDetect');
    assert.equal(await cancelShown(), true);
    srv.push({ t: 'detecting', d: { i: 2, n: 3, port: '/dev/ttyUSB1', baud: 19200 } });
    await page.waitForFunction(() => document.getElementById('connStatus').textContent === 'Port 2 sur 3 : /dev/ttyUSB1 à 19200 bauds…');
    await page.click('#connDetectCancel');
    await waitFor(() => sent('detectCancel').length === 1, 'the cancel sent');
    assert.deepEqual(sent('detectCancel'), [{ t: 'detectCancel' }]);
    srv.push({ t: 'detect', result: { found: false, cancelled: true, message: 'Détection annulée.' } });
    await page.waitForFunction(() => document.getElementById('connStatus').textContent === 'Détection annulée.');
    assert.equal(await cancelShown(), false);
    assert.equal(await page.evaluate(() => document.getElementById('connStatus').className), 'dlg-status');
    await page.keyboard.press('Escape');
  });

  it('settings: configuration, rigctl, direct settings, scope and radio keys', async () => {
    await load();
    await open('#btnSettings', 'dlgSettings');
    assert.equal(await page.inputValue('#setTxTimeout'), '300');
    assert.equal(await page.isChecked('#setRts'), true);
    assert.equal(await page.textContent('#rigStatus'), 'Actif sur 127.0.0.1:4532');
    assert.equal(await page.textContent('#ownerPlate'), '710 Tavrin2 test N0CALL');
    assert.equal(await page.textContent('#aboutLine'), '710 Tavrin2 test, de N0CALL. Réglages et journal : /tmp/tav');
    await page.uncheck('#setRts');
    await waitFor(() => sent('config').length === 1, 'the configuration');
    assert.deepEqual(sent('config')[0].data,
      { ft4222Lib: '', scopeOffset: 0, txTimeout: 300, rts: false, dtr: false, autoConnect: false });
    await page.fill('#setRigPort', '');
    await page.press('#setRigPort', 'Tab');
    await waitFor(() => sent('config').length === 2, 'the rigctl configuration');
    assert.deepEqual(sent('config')[1].data, { rigctlOn: true, rigctlPort: 4532 });
    srv.push({ t: 'rigctl', d: { on: true, addr: '127.0.0.1:4532', clients: 2 } });
    await page.waitForFunction(() => document.getElementById('rigStatus').textContent === 'Actif sur 127.0.0.1:4532, 2 logiciel(s) connecté(s)');
    srv.push({ t: 'rigctl', d: { on: true, error: 'adresse déjà utilisée' } });
    await page.waitForFunction(() => document.getElementById('rigStatus').classList.contains('err'));
    assert.equal(await page.textContent('#rigStatus'), 'Inactif : adresse déjà utilisée');

    await page.fill('#setLevel', '-7.5');
    await page.press('#setLevel', 'Tab');
    await page.selectOption('#setSpeed', '3');
    await page.fill('#setLib', ' C:\\ftdi\\LibFT4222-64.dll ');
    await page.click('#scopeStart'); // the field's change goes first, then the key
    await page.click('#scopeStop');
    for (const k of ['#scuLan', '#syncClock', '#powerOn', '#powerOff', '#powerOff']) await page.click(k);
    await waitFor(() => sent('act').length === 4, 'four actions');
    assert.deepEqual(sent('set').map((m) => [m.k, m.v]), [['scopeLevel', -7.5], ['scopeSpeed', 3]]);
    assert.deepEqual(sent('scope').filter((m) => m.a !== 'start' || m.lib !== undefined), [
      { t: 'scope', a: 'start', lib: 'C:\\ftdi\\LibFT4222-64.dll' }, { t: 'scope', a: 'stop' }]);
    const cfgBeforeStart = srv.received.findIndex((m) => m.t === 'scope' && m.lib !== undefined) - 1;
    assert.equal(srv.received[cfgBeforeStart].t, 'config', 'the configuration goes out before the scope start');
    assert.equal(srv.received[cfgBeforeStart].data.ft4222Lib, 'C:\\ftdi\\LibFT4222-64.dll');
    assert.deepEqual(sent('act').map((m) => m.a), ['scuLanOn', 'syncClock', 'powerOn', 'powerOff']);
    assert.equal(await page.textContent('#powerOff'), 'Power off the radio');

    const events = await page.evaluate(async () => {
      const store = await import('/js/core/store.js');
      const seen = [];
      for (const n of ['measure-scale', 'gapcal-reset', 'scopectr-set']) store.listen(n, () => seen.push(n));
      window.__seen = seen;
    });
    assert.equal(events, undefined);
    await page.click('#scaleMeasure');
    await page.click('#ctrSet');
    assert.deepEqual(await page.evaluate(() => window.__seen), ['measure-scale', 'scopectr-set']);
    assert.equal(await page.isVisible('#gapReset'), false, 'no measurements: no clear key');
    await page.keyboard.press('Escape');
  });

  it('CW messages: five writes in order, then a read', async () => {
    await load();
    await page.click('#unitCw button:has-text("Messages")');
    await page.waitForFunction(() => document.getElementById('dlgCw').open);
    await waitFor(() => sent('act').length === 1, 'the read at opening');
    for (let i = 1; i <= 5; i++) await page.fill('#cwM' + i, 'MSG ' + i);
    srv.push({ t: 'upd', d: { cwMem1: 'FROM RADIO', cwMem3: 'THREE' } });
    await page.waitForFunction(() => document.getElementById('cwM1').value === 'FROM RADIO');
    assert.equal(await page.inputValue('#cwM5'), 'MSG 5', 'a field not reported stays');
    await page.focus('#cwM3');
    srv.push({ t: 'upd', d: { cwMem3: 'NOT WHILE TYPING' } });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await page.inputValue('#cwM3'), 'THREE', 'the field being typed in is left alone');
    await page.click('#cwWrite');
    await waitFor(() => sent('act').length === 7, 'five writes and a read');
    assert.deepEqual(sent('act').slice(1), [
      { t: 'act', a: 'cwWrite', n: 1, text: 'FROM RADIO' }, { t: 'act', a: 'cwWrite', n: 2, text: 'MSG 2' },
      { t: 'act', a: 'cwWrite', n: 3, text: 'THREE' }, { t: 'act', a: 'cwWrite', n: 4, text: 'MSG 4' },
      { t: 'act', a: 'cwWrite', n: 5, text: 'MSG 5' }, { t: 'act', a: 'cwRead' }]);
    await page.keyboard.press('Escape');
  });
});
