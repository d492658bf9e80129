// Runs the real program and a headless Chromium for the page's browser tests.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const BIN = process.env.TAV_BIN || path.resolve('build/tavrin710');

// Starts the program with its own configuration folder; resolves once it serves the page.
export function startProgram(configDir) {
  const dir = configDir || mkdtempSync(path.join(os.tmpdir(), 'tav-web-'));
  const proc = spawn(BIN, [], {
    env: { ...process.env, XDG_CONFIG_HOME: dir, BROWSER: 'none' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { proc.kill('SIGKILL'); reject(new Error('no web address in 15 s:\n' + out)); }, 15000);
    const onData = (chunk) => {
      out += chunk;
      const m = out.match(/serveur web : (http:\/\/127\.0\.0\.1:(\d+)\/\?k=([0-9a-f]+))\n/);
      if (m) {
        clearTimeout(timer);
        const port = Number(m[2]);
        const key = m[3];
        const keeper = keepAlive(port, key);
        resolve({
          url: m[1], // the page's address, with its key
          port,
          key,
          proc,
          dir,
          log: () => out,
          stop: () => new Promise((done) => {
            keeper.destroy();
            if (proc.exitCode !== null || proc.signalCode) { done(); return; }
            proc.once('exit', () => done());
            proc.kill('SIGKILL');
          }),
        });
      }
    };
    proc.stdout.on('data', onData);
    proc.stderr.on('data', (c) => { out += c; });
    proc.once('exit', (code) => { clearTimeout(timer); reject(new Error(`program ended (${code}):\n${out}`)); });
  });
}

export const removeDir = (dir) => rmSync(dir, { recursive: true, force: true });

function findFile(dir, name) {
  for (const e of readdirSync(dir)) {
    const p = path.join(dir, e);
    if (e === name) return p;
    if (statSync(p).isDirectory()) {
      const found = findFile(p, name);
      if (found) return found;
    }
  }
  return null;
}

// The page's settings record as the program saved it in config.json under its folder ({} before).
export function savedUI(dir) {
  const file = findFile(dir, 'config.json');
  return file ? JSON.parse(readFileSync(file, 'utf8')).ui || {} : {};
}

// A page connection held from the test's side for the program's whole life. The program ends
// about 3 s after its last page leaves; a page reload or a closed page on a loaded machine can
// take longer than that, and the probe opened inside a page goes with it.
function keepAlive(port, key) {
  const sock = net.connect(port, '127.0.0.1', () => {
    sock.write(`GET /ws?k=${key} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n`
      + 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n');
  });
  sock.on('data', () => {});  // read and drop: a page that does not read is cut off as too slow
  sock.on('error', () => {});
  return sock;
}

// A fixed local port in front of the program, so a restarted program (which gets a new port)
// is reached again at the address the page was loaded from. The program accepts a WebSocket
// only from a page of its own address, so the page's address in the request heads is rewritten
// to the program's. The page keeps its key in the address (`url(key)`).
export function startProxy() {
  let target = 0;
  let own = 0;
  const sockets = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(target, '127.0.0.1');
    sockets.add(client);
    sockets.add(upstream);
    const from = `127.0.0.1:${own}`;
    const to = `127.0.0.1:${target}`;
    client.on('data', (d) => {
      const text = d.toString('latin1');
      upstream.write(text.includes(from) ? Buffer.from(text.split(from).join(to), 'latin1') : d);
    });
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); sockets.delete(client); sockets.delete(upstream); };
    client.on('error', end);
    upstream.on('error', end);
    client.on('close', end);
    upstream.on('close', end);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => (own = server.address().port) && resolve({
      port: own,
      url: (key) => `http://127.0.0.1:${own}/?k=${key}`,
      pointTo: (p) => { target = p; },
      dropAll: () => { for (const s of sockets) s.destroy(); sockets.clear(); },
      close: () => new Promise((done) => { for (const s of sockets) s.destroy(); server.close(() => done()); }),
    }));
  });
}

export async function launchBrowser() {
  const userDir = mkdtempSync(path.join(os.tmpdir(), 'tav-chromium-'));
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1920, height: 1080 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return { context, close: async () => { await context.close(); removeDir(userDir); } };
}

// The page's own address carries the key ("?k="), so its query is the one a socket needs.
// A second page connection, opened inside the page, that keeps its own mirror of the radio's
// state from hello and upd: what the program really holds, not what the page shows.
export async function openProbe(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    const probe = { state: {}, conn: {}, hello: null, rx: [] };
    const ws = new WebSocket('ws://' + location.host + '/ws' + location.search);
    probe.ws = ws;
    probe.send = (m) => ws.send(JSON.stringify(m));
    ws.onmessage = (e) => {
      if (typeof e.data !== 'string') return;
      const m = JSON.parse(e.data);
      if (m.t === 'hello') { probe.hello = m; probe.conn = m.conn || {}; Object.assign(probe.state, m.state || {}); resolve(); }
      if (m.t === 'upd') Object.assign(probe.state, m.d);
      if (m.t === 'conn') probe.conn = m.d;
      if (m.t === 'traffic' && m.dir === 'rx') probe.rx.push(m.m);
    };
    ws.onerror = () => reject(new Error('probe socket failed'));
    window.__probe = probe;
  }));
}

export const probeState = (page) => page.evaluate(() => ({ ...window.__probe.state }));
export const rxMark = (page) => page.evaluate(() => window.__probe.rx.length);

// Settings are not echoed to other pages when the radio confirms what was set, so a setting is
// checked in the radio's own reply lines (the probe turns the traffic monitor on) ...
export async function untilRx(page, mark, re, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const lines = await page.evaluate((m) => window.__probe.rx.slice(m), mark);
    if (lines.some((l) => re.test(l))) return;
    if (Date.now() > end) throw new Error(`timed out waiting for the radio to answer ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// ... and in the program's state as a newly connected page receives it.
export function snapshot(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const ws = new WebSocket('ws://' + location.host + '/ws' + location.search);
    ws.onmessage = (e) => {
      if (typeof e.data !== 'string') return;
      const m = JSON.parse(e.data);
      if (m.t === 'hello') { ws.close(); resolve(m.state); }
    };
    ws.onerror = () => reject(new Error('snapshot socket failed'));
  }));
}
// The page's spectrum view and S-meter as it mounted them, as handles to hand to evaluate and
// waitForFunction: the page's own parts module, imported again inside the page, is the instance
// the page loaded, so nothing is left on window for tests. What they drew is asked of their
// renderer (pixels, renderStats), in the drawing worker where there is one. Taken once the page
// has started, and again after a reload.
export async function pageParts(page) {
  const parts = await page.evaluateHandle(async () => {
    const { parts: p } = await import('/js/ui/parts.js');
    return { scope: p.spectrum.scope, meter: p.meter.meter };
  });
  const [scope, meter] = await Promise.all([parts.getProperty('scope'), parts.getProperty('meter')]);
  return { scope, meter };
}

export const probeSend = (page, msg) => page.evaluate((m) => window.__probe.send(m), msg);

// Sets a selector or box of the settings dialog as the operator's choice does, even while the
// dialog is closed: a new value (checked for a box) and a bubbling change event.
export const chooseSetting = (page, id, value) => page.evaluate(([i, v]) => {
  const el = document.getElementById(i);
  if (typeof v === 'boolean') el.checked = v;
  else el.value = v;
  if (el.value !== v && typeof v !== 'boolean') throw new Error(`${i} has no option ${v}`);
  el.dispatchEvent(new Event('change', { bubbles: true }));
}, [id, value]);

// Polls a test-side condition until it holds; gives its value.
export async function waitFor(fn, what, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Waits until fn(state of the program) holds; returns that state.
export async function until(page, fn, what, timeout = 8000) {
  const end = Date.now() + timeout;
  let s;
  for (;;) {
    s = await probeState(page);
    if (fn(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; state: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// ---- a stand-in server: serves web/ and speaks the page protocol, recording what it gets ----

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.woff': 'font/woff', '.txt': 'text/plain' };
const WEB = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../web');

// A text frame, or a binary one with op 0x82.
function wsFrame(data, op = 0x81) {
  const body = Buffer.from(data);
  let head;
  if (body.length < 126) head = Buffer.from([op, body.length]);
  else if (body.length < 65536) { head = Buffer.alloc(4); head[0] = op; head[1] = 126; head.writeUInt16BE(body.length, 2); }
  else { head = Buffer.alloc(10); head[0] = op; head[1] = 127; head.writeBigUInt64BE(BigInt(body.length), 2); }
  return Buffer.concat([head, body]);
}

// Client frames are masked text frames; this reads whole ones from the front of buf.
function readFrames(buf, onText) {
  for (;;) {
    if (buf.length < 2) return buf;
    let len = buf[1] & 127;
    let off = 2;
    if (len === 126) { if (buf.length < 4) return buf; len = buf.readUInt16BE(2); off = 4; }
    else if (len === 127) { if (buf.length < 10) return buf; len = Number(buf.readBigUInt64BE(2)); off = 10; }
    if (buf.length < off + 4 + len) return buf;
    const mask = buf.subarray(off, off + 4);
    const data = Buffer.from(buf.subarray(off + 4, off + 4 + len));
    for (let i = 0; i < len; i++) data[i] ^= mask[i % 4];
    const op = buf[0] & 15;
    buf = buf.subarray(off + 4 + len);
    if (op === 8) return null;
    if (op === 1) onText(data.toString());
  }
}

export async function startFakeServer(makeHello) {
  const { createServer } = await import('node:http');
  const { createHash } = await import('node:crypto');
  const { readFileSync, existsSync } = await import('node:fs');
  const received = [];
  const clients = new Set();
  const server = createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const file = path.join(WEB, path.normalize(p));
    if (!file.startsWith(WEB) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  server.on('upgrade', (req, sock) => {
    const accept = createHash('sha1').update(req.headers['sec-websocket-key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11')
      .digest('base64');
    sock.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
      + 'Sec-WebSocket-Accept: ' + accept + '\r\n\r\n');
    clients.add(sock);
    sock.write(wsFrame(JSON.stringify(makeHello())));
    let buf = Buffer.alloc(0);
    sock.on('data', (d) => {
      buf = readFrames(Buffer.concat([buf, d]), (text) => received.push(JSON.parse(text)));
      if (buf === null) sock.destroy();
    });
    sock.on('close', () => clients.delete(sock));
    sock.on('error', () => clients.delete(sock));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    received,
    push: (msg) => { for (const c of clients) c.write(wsFrame(JSON.stringify(msg))); },
    pushBinary: (bytes) => { for (const c of clients) c.write(wsFrame(bytes, 0x82)); },
    dropAll: () => { for (const c of clients) c.destroy(); },
    close: () => new Promise((r) => { for (const c of clients) c.destroy(); server.close(() => r()); }),
  };
}

export const TABLES = {
  bands: [['160', '160 m', 1800000, 2000000, 0], ['80', '80 m', 3500000, 4000000, 1], ['40', '40 m', 7000000, 7300000, 3],
    ['30', '30 m', 10100000, 10150000, 4], ['20', '20 m', 14000000, 14350000, 5], ['17', '17 m', 18068000, 18168000, 6],
    ['15', '15 m', 21000000, 21450000, 7], ['12', '12 m', 24890000, 24990000, 8], ['10', '10 m', 28000000, 29700000, 9],
    ['6', '6 m', 50000000, 54000000, 10], ['GEN', 'couverture générale', 30000, 56000000, 11],
    ['MW', 'petites ondes', 522000, 1710000, 12]].map(([label, name, low, high, code]) => ({ label, name, low, high, code })),
  modes: ['LSB', 'USB', 'CW-U', 'CW-L', 'AM', 'AM-N', 'FM', 'FM-N', 'RTTY-L', 'RTTY-U', 'DATA-L', 'DATA-U', 'DATA-FM',
    'PSK'],
  spans: [1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000],
  delays: [30, ...Array.from({ length: 33 }, (_, i) => (i + 1) * 100)],
  widthsSSB: [0, 300, 400, 600, 850, 1100, 1200, 1500, 1650, 1800, 1950, 2100, 2250, 2400, 2450, 2500, 2600, 2700, 2800,
    2900, 3000, 3200, 3500, 4000],
  widthsNarrow: [0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 800, 1200, 1400, 1700, 2000, 2400, 3000, 3200,
    3500, 4000],
  // The program's slider ends; the real program's are checked against the page in page.test.mjs.
  ranges: { shift: [-1200, 1200], af: [0, 255], rf: [0, 255], sql: [0, 100], nbLevel: [0, 10], dnrLevel: [1, 15],
    notchFreq: [10, 3200], contourFreq: [10, 3200], apfFreq: [-250, 250], power: [5, 100], mic: [0, 100],
    procLevel: [1, 100], voxGain: [0, 100], monLevel: [0, 100], keySpeed: [4, 60], keyPitch: [300, 1050] },
};
