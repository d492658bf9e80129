// The connection dialog: serial ports, detection, connect, demonstration, disconnect.
import { page, send, listen } from '../core/store.js';
import {
  BAUDS, DEFAULT_BAUD, MSG, connectingText, portDescription, pickPort, connLine, detectLine,
} from './dialog_rules.js';
import { h, shell, key, row, select, statusLine } from './dialog_kit.js';

const CLOSE_AFTER_MS = 900;

export function createConnectionDialog(frame) {
  let selected = '';
  let ports = null; // none heard of yet
  let closeTimer = null;

  const list = h('div', { id: 'portList', class: 'port-list', role: 'radiogroup', 'aria-label': 'Serial ports' });
  const baud = select('connBaud', BAUDS.map((b) => [b, String(b)]), DEFAULT_BAUD);
  const status = statusLine('connStatus');
  const stopDetect = key('connDetectCancel', 'Cancel', () => send({ t: 'detectCancel' }),
    { title: 'Stop the detection after the port being tried' });
  stopDetect.hidden = true;
  const showDetecting = (on) => { stopDetect.hidden = !on; };

  function drawPorts() {
    if (!ports) return;
    if (!ports.length) {
      list.replaceChildren(h('p', { class: 'note', text: MSG.noPorts }));
      return;
    }
    list.replaceChildren(...ports.map((p) => {
      const radio = h('input', { type: 'radio', name: 'connPort', value: p.name,
        onchange: () => { selected = p.name; } });
      radio.checked = p.name === selected;
      return h('label', { class: 'port' + (p.likely ? ' likely' : '') },
        radio, h('b', { text: p.name }), h('small', { text: portDescription(p) }));
    }));
  }

  function setBaud(b) {
    baud.value = String(BAUDS.includes(Number(b)) ? Number(b) : DEFAULT_BAUD);
  }

  listen('ports', (list) => {
    ports = Array.isArray(list) ? list.filter((p) => p && typeof p.name === 'string') : [];
    if (ports.length) selected = pickPort(ports, selected);
    drawPorts();
    if (status.textContent === MSG.searching) status.show('');
  });

  listen('detect', (result) => {
    const line = detectLine(result);
    if (line.port) {
      selected = line.port;
      setBaud(line.baud);
      drawPorts();
      send({ t: 'ports' });
    }
    status.show(line.text, line.cls);
    showDetecting(!!line.busy);
  });

  listen('conn', () => {
    if (!frame.isOpen()) return;
    const line = connLine(page.conn);
    if (!line) return;
    status.show(line.text, line.cls);
    if (line.close) {
      clearTimeout(closeTimer);
      closeTimer = setTimeout(() => { if (frame.isOpen() && page.conn?.alive) frame.close(); }, CLOSE_AFTER_MS);
    }
  });

  function connect() {
    if (!selected) {
      status.show(MSG.noPort, 'err');
      return;
    }
    const rate = Number(baud.value);
    send({ t: 'connect', port: selected, baud: rate });
    status.show(connectingText(selected, rate));
  }

  const note = h('p', { class: 'note lead' }, 'Choose the FT-710\'s ', h('b', { text: 'Enhanced' }),
    ' port (Silicon Labs CP210x driver). The ', h('i', { text: 'Standard' }), ' port is for PTT and CW, not CAT.');

  const el = shell('dlgConn', 'Connect to the radio', [
    note,
    h('h3', { class: 'dlg-sub', text: 'Serial ports' }),
    list,
    row('CAT rate', baud, 'Must match the radio\'s menu: OPERATION SETTING → GENERAL → CAT-1 RATE.'),
    h('div', { class: 'detect-row' }, status, stopDetect),
  ], [
    key('connRefresh', 'Refresh', () => { status.show(MSG.searching); send({ t: 'ports' }); }),
    key('connDetect', 'Detect the radio', () => {
      status.show(MSG.detecting);
      showDetecting(true);
      send({ t: 'detect' });
    }),
    key('connDemo', 'Demo mode', () => { send({ t: 'demo' }); frame.close(); }),
    key('connDisconnect', 'Disconnect', () => { send({ t: 'disconnect' }); status.show(MSG.disconnected); }),
    h('span', { class: 'spacer' }),
    key('connConnect', 'Connect', connect, { primary: true }),
    key('connClose', 'Close', () => frame.close()),
  ]);
  drawPorts();

  return {
    el,
    onOpen: () => {
      selected = page.cfg?.port || '';
      setBaud(page.cfg?.baud ?? DEFAULT_BAUD);
      status.show(page.conn?.error || '', page.conn?.error ? 'err' : '');
      drawPorts();
      send({ t: 'ports' });
    },
    onClose: () => clearTimeout(closeTimer),
  };
}
