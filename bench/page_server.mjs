// Serves the page files from a folder on disk and forwards the WebSocket to the running
// program, so that a change to web/ can be measured without building the program again.
import { createServer } from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { readFileSync, existsSync } from 'node:fs';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.woff': 'font/woff', '.txt': 'text/plain', '.png': 'image/png', '.jpg': 'image/jpeg', '.webp': 'image/webp' };

export async function servePageFiles(programPort, webDir) {
  const root = path.resolve(webDir);
  let own = 0;
  const sockets = new Set();
  const server = createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const file = path.join(root, path.normalize(p));
    if (!file.startsWith(root + path.sep) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  // The program takes a WebSocket only from a page of its own address: the request heads are
  // rewritten to name it.
  server.on('upgrade', (req, sock, head) => {
    const up = net.connect(programPort, '127.0.0.1');
    sockets.add(sock);
    sockets.add(up);
    const from = `127.0.0.1:${own}`;
    const to = `127.0.0.1:${programPort}`;
    let text = `${req.method} ${req.url} HTTP/1.1\r\n`;
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      text += `${req.rawHeaders[i]}: ${req.rawHeaders[i + 1].split(from).join(to)}\r\n`;
    }
    up.write(text + '\r\n');
    if (head?.length) up.write(head);
    sock.pipe(up);
    up.pipe(sock);
    const end = () => { sock.destroy(); up.destroy(); sockets.delete(sock); sockets.delete(up); };
    sock.on('error', end);
    up.on('error', end);
    sock.on('close', end);
    up.on('close', end);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  own = server.address().port;
  return {
    url: `http://127.0.0.1:${own}/`,
    close: () => new Promise((resolve) => { for (const s of sockets) s.destroy(); server.close(() => resolve()); }),
  };
}
