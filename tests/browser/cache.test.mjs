// The browser keeps the page files but asks for them again on every load (ETag, no-cache), so a
// new build of the program never runs with the old page.
//
// The program serves only the files built into it, and a second build with other files is too
// costly for a test, so the earlier build is played by a stand-in: a small server at the same
// address (the harness's fixed-port proxy) that serves web/ from disk under other tags, with
// main.js changed, as an older copy of the program would have. Chromium keeps that build's
// copies; the program behind the same address must then send every file whole (its tags differ),
// and on the next load answer each one 304 to the tags it gave.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { startProgram, startProxy, launchBrowser, removeDir } from './harness.mjs';

const WEB = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../web');
const OLD_TAG = '"0000000000000000"';

// The older build: the same names, one tag for all, and a mark in main.js the page can show.
function startOlderBuild() {
  const server = createServer((req, res) => {
    let p = new URL(req.url, 'http://x').pathname;
    if (p === '/') p = '/index.html';
    const file = path.join(WEB, path.normalize(p));
    if (!file.startsWith(WEB + path.sep) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    let body = readFileSync(file);
    if (p === '/js/main.js') body = Buffer.concat([body, Buffer.from("\nwindow.__build = 'older';\n")]);
    const type = p.endsWith('.js') ? 'text/javascript' : p.endsWith('.html') ? 'text/html' : undefined;
    res.writeHead(200, { ...(type && { 'content-type': type }), etag: OLD_TAG, 'cache-control': 'no-cache' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    port: server.address().port,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(() => done()); }),
  })));
}

describe('page files after an update of the program', () => {
  let prog, older, proxy, browser, page;
  let seen = new Map(); // request id -> { path, inm, status }

  before(async () => {
    prog = await startProgram();
    older = await startOlderBuild();
    proxy = await startProxy();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    // What went over the wire, as Chromium's network layer records it: the request's headers as
    // sent (If-None-Match is added by the cache) and the status that came back. Playwright's own
    // response status gives the cached copy's 200 for a revalidated document, so it cannot tell.
    const cdp = await browser.context.newCDPSession(page);
    const entry = (id) => seen.get(id) || seen.set(id, {}).get(id);
    cdp.on('Network.requestWillBeSent', (e) => { entry(e.requestId).path = new URL(e.request.url).pathname; });
    cdp.on('Network.requestWillBeSentExtraInfo', (e) => {
      const h = Object.fromEntries(Object.entries(e.headers).map(([k, v]) => [k.toLowerCase(), v]));
      entry(e.requestId).inm = h['if-none-match'];
    });
    cdp.on('Network.responseReceivedExtraInfo', (e) => { entry(e.requestId).status = e.statusCode; });
    await cdp.send('Network.enable');
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    await older?.close();
    await proxy?.close();
    if (prog) removeDir(prog.dir);
  });

  // Loads the page and gives the file requests of that load once it has settled.
  async function load(how) {
    seen = new Map();
    await how();
    await page.waitForLoadState('networkidle');
    return [...seen.values()].filter((r) => r.status && r.path && !r.path.startsWith('/ws'));
  }

  it('runs the older build from its own copies first', async () => {
    proxy.pointTo(older.port);
    const got = await load(() => page.goto(proxy.url(prog.key)));
    assert.ok(got.some((r) => r.path === '/js/main.js' && r.status === 200));
    assert.equal(await page.evaluate(() => window.__build), 'older');
  });

  it('takes every file whole from the new program, whose tags differ', async () => {
    proxy.dropAll();
    proxy.pointTo(prog.port);
    const got = await load(() => page.reload());
    await page.waitForSelector('#bands .key'); // the page is up against the program
    assert.equal(await page.evaluate(() => window.__build), undefined, 'the new main.js runs');
    const main = got.find((r) => r.path === '/js/main.js');
    assert.deepEqual(main, { path: '/js/main.js', inm: OLD_TAG, status: 200 });
    for (const r of got) assert.equal(r.status, 200, `${r.path}: ${JSON.stringify(r)}`);
  });

  it('revalidates every file on the next load and gets 304 for each', async () => {
    const got = await load(() => page.reload());
    await page.waitForSelector('#bands .key');
    const paths = got.map((r) => r.path);
    for (const name of ['/', '/app.css', '/js/main.js', '/js/core/store.js']) assert.ok(paths.includes(name), name);
    for (const r of got) {
      assert.equal(r.status, 304, `${r.path}: ${JSON.stringify(r)}`);
      assert.match(r.inm || '', /^"[0-9a-f]{16}"$/, r.path);
      assert.notEqual(r.inm, OLD_TAG, r.path);
    }
  });
});
