// The page's socket to the program: opened with the page's key, opened again a second after it
// closes, unless the operator quit the program.
import { setSocket } from '../core/store.js';

const $ = (id) => document.getElementById(id);

let quitting = false;

// The program is closing at the operator's request: the offline notice stays and says so.
export function quit() {
  quitting = true;
}

// The program's address carries the page's key ("?k="); a reload keeps it, and the socket
// shows it to be let in. onText(message) and onFrame(buffer) take what arrives.
export function connect(onText, onFrame) {
  const pageKey = new URLSearchParams(location.search).get('k') || '';
  const ws = new WebSocket('ws://' + location.host + '/ws?k=' + encodeURIComponent(pageKey));
  ws.binaryType = 'arraybuffer';
  ws.onopen = () => {
    setSocket(ws);
    if (!quitting) $('offline').hidden = true;
  };
  ws.onclose = () => {
    setSocket(null);
    if (quitting) return;
    $('offline').hidden = false;
    setTimeout(() => connect(onText, onFrame), 1000);
  };
  ws.onmessage = (e) => {
    if (typeof e.data !== 'string') { onFrame(e.data); return; }
    let m;
    try { m = JSON.parse(e.data); } catch { return; }
    if (m && typeof m === 'object') onText(m);
  };
}
