// The connection dialog: serial ports, detection, connect, demonstration, disconnect.
import { page, send, listen } from '../core/store.js';
import {
  BAUDS, DEFAULT_BAUD, MSG, connectingText, portDescription, pickPort, connLine, detectLine,
} from './dialog_rules.js';
import { bindText, bindRich } from '../ui/texts_view.js';
import { h, shell, key, row, select, statusLine } from './dialog_kit.js';
import { tx } from '../core/texts.js';
import { connError } from '../core/program_texts.js';

const CLOSE_AFTER_MS = 900;

export function createConnectionDialog(frame) {
  let selected = '';
  let ports = null; // none heard of yet
  let closeTimer = null;

  const list = h('div', { id: 'portList', class: 'port-list', role: 'radiogroup', 'aria-label': tx('conn.ports') });
  const baud = select('connBaud', BAUDS.map((b) => [b, String(b)]), DEFAULT_BAUD);
  const status = statusLine('connStatus');
  let searching = false; // the status line says the ports are being listed
  const say = (what, cls) => {
    searching = false;
    status.show(what, cls);
  };
  const stopDetect = key('connDetectCancel', tx('conn.cancel'), () => send({ t: 'detectCancel' }),
    { title: tx('conn.cancelTitle') });
  stopDetect.hidden = true;
  const showDetecting = (on) => { stopDetect.hidden = !on; };

  function drawPorts() {
    if (!ports) return;
    if (!ports.length) {
      list.replaceChildren(h('p', { class: 'note', text: tx(MSG.noPorts) }));
      return;
    }
    list.replaceChildren(...ports.map((p) => {
      const radio = h('input', { type: 'radio', name: 'connPort', value: p.name,
        onchange: () => { selected = p.name; } });
      radio.checked = p.name === selected;
      const what = h('small');
      bindText(what, () => portDescription(p));
      return h('label', { class: 'port' + (p.likely ? ' likely' : '') }, radio, h('b', { text: p.name }), what);
    }));
  }

  function setBaud(b) {
    baud.value = String(BAUDS.includes(Number(b)) ? Number(b) : DEFAULT_BAUD);
  }

  listen('ports', (list) => {
    ports = Array.isArray(list) ? list.filter((p) => p && typeof p.name === 'string') : [];
    if (ports.length) selected = pickPort(ports, selected);
    drawPorts();
    if (searching) say('');
  });

  listen('detect', (result) => {
    const line = detectLine(result);
    if (line.port) {
      selected = line.port;
      setBaud(line.baud);
      drawPorts();
      send({ t: 'ports' });
    }
    say(() => detectLine(result).text, line.cls);
    showDetecting(!!line.busy);
  });

  listen('conn', () => {
    if (!frame.isOpen()) return;
    const conn = page.conn;
    const line = connLine(conn);
    if (!line) return;
    say(() => connLine(conn).text, line.cls);
    if (line.close) {
      clearTimeout(closeTimer);
      closeTimer = setTimeout(() => { if (frame.isOpen() && page.conn?.alive) frame.close(); }, CLOSE_AFTER_MS);
    }
  });

  function connect() {
    if (!selected) {
      say(tx(MSG.noPort), 'err');
      return;
    }
    const rate = Number(baud.value);
    const port = selected;
    send({ t: 'connect', port, baud: rate });
    say(() => connectingText(port, rate));
  }

  const note = h('p', { class: 'note lead' });
  bindRich(note, 'conn.note', { enhanced: h('b', { text: 'Enhanced' }), standard: h('i', { text: 'Standard' }) });

  const el = shell('dlgConn', tx('conn.title'), [
    note,
    h('h3', { class: 'dlg-sub', text: tx('conn.ports') }),
    list,
    row(tx('conn.rate'), baud, tx('conn.rateNote')),
    h('div', { class: 'detect-row' }, status, stopDetect),
  ], [
    key('connRefresh', tx('conn.refresh'), () => {
      say(tx(MSG.searching));
      searching = true;
      send({ t: 'ports' });
    }),
    key('connDetect', tx('conn.detect'), () => {
      say(tx(MSG.detecting));
      showDetecting(true);
      send({ t: 'detect' });
    }),
    key('connDemo', tx('conn.demo'), () => { send({ t: 'demo' }); frame.close(); }),
    key('connDisconnect', tx('conn.disconnect'), () => { send({ t: 'disconnect' }); say(tx(MSG.disconnected)); }),
    h('span', { class: 'spacer' }),
    key('connConnect', tx('conn.connect'), connect, { primary: true }),
    key('connClose', tx('dlg.close'), () => frame.close()),
  ]);
  drawPorts();

  return {
    el,
    onOpen: () => {
      selected = page.cfg?.port || '';
      setBaud(page.cfg?.baud ?? DEFAULT_BAUD);
      const conn = page.conn;
      say(conn?.error ? () => connError(conn) : '', conn?.error ? 'err' : '');
      drawPorts();
      send({ t: 'ports' });
    },
    onClose: () => clearTimeout(closeTimer),
  };
}
