import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const r = await load('dialogs/dialog_rules');
const { t } = await load('core/texts');
const THIN = '\u2009';

test('storing memories: default name, order by frequency, duplicates and foreign fields kept', () => {
  const first = r.storeMemory([], '  ', 14074000, 'USB');
  assert.deepEqual(first, [{ name: `14${THIN}074,0 kHz`, freq: 14074000, mode: 'USB' }]);

  const foreign = { name: 'club', freq: 7000000, mode: 'CW-U', note: 'kept', tone: 88.5 };
  let list = r.storeMemory([foreign, ...first], 'FT8 again', 14074000, 'DATA-U');
  list = r.storeMemory(list, 'top band', 1840000, '');
  assert.deepEqual(list.map((m) => m.name), ['top band', 'club', `14${THIN}074,0 kHz`, 'FT8 again'],
    'ascending, and the two records at 14 074 kHz keep their order');
  assert.equal(list[1], foreign, 'a record with other fields is the same object, untouched');
  assert.equal(list[0].mode, '');

  assert.equal(r.storeMemory(list, 'x', 0, 'USB'), null, 'no frequency: nothing stored');
  assert.equal(r.storeMemory([], 'x'.repeat(30), 3573000, 'USB')[0].name, 'x'.repeat(24));
});

test('deleting a memory removes only that record; recall sets the frequency, then the mode if any', () => {
  const list = [{ name: 'a', freq: 1 }, { name: 'b', freq: 2 }, { name: 'c', freq: 2 }];
  assert.deepEqual(r.deleteMemory(list, 1).map((m) => m.name), ['a', 'c']);
  assert.equal(list.length, 3, 'the original list is left alone');
  assert.deepEqual(r.recallSets({ freq: 7074000, mode: 'DATA-U' }, 'freqB', 'modeSet'),
    [['freqB', 7074000], ['modeSet', 'DATA-U']]);
  assert.deepEqual(r.recallSets({ freq: 7074000, mode: '' }, 'freqA', 'modeSet'), [['freqA', 7074000]]);
  for (const bad of [null, 42, { name: 'x' }, { freq: 'abc' }, { freq: 0 }, { freq: 7074000.5 }]) {
    assert.deepEqual(r.recallSets(bad, 'freqA', 'modeSet'), [], JSON.stringify(bad));
  }
  const line = r.memoryLine({ name: 'FT8', freq: 14074000, mode: 'DATA-U' });
  assert.deepEqual(line, { name: 'FT8', freq: `14${THIN}074,00 kHz`, mode: 'DATA-U' });
});

test('capped views keep the newest lines and follow only from the bottom', () => {
  const view = [];
  const lines = Array.from({ length: 350 }, (_, i) => 'line ' + i);
  assert.equal(r.pushCapped(view, lines, r.CONSOLE_MAX), 50);
  assert.equal(view.length, 300);
  assert.equal(view[0], 'line 50');
  assert.equal(view.at(-1), 'line 349');
  assert.equal(r.pushCapped(view, ['one more'], 300), 1);
  assert.equal(view[0], 'line 51');

  for (const [top, client, height, want] of [[596, 400, 1000, true], [600, 400, 1000, true],
    [595, 400, 1000, false], [0, 400, 400, true], [0, 400, 1000, false]]) {
    assert.equal(r.atBottom(top, client, height), want, `${top}/${client}/${height}`);
  }
  assert.equal(r.trafficText('tx', 'FA;'), '→ FA;');
  assert.equal(r.trafficText('rx', 'FA014074000;'), '← FA014074000;');
  assert.equal(t(r.COPIED), 'Copie\u0301');
  assert.notEqual(t(r.COPIED), 'Copié', 'the combining accent, not the precomposed letter');
});

test('port rows: description and the port chosen by default', () => {
  const cases = [
    [{ name: 'COM3', usb: true, product: 'Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port',
      comments: 'Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port' },
    'Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port'],
    [{ name: 'COM4', comments: 'Port A', product: 'CP2105' }, 'Port A — CP2105'],
    [{ name: 'COM5', comments: '', product: 'CP2105' }, 'CP2105'],
    [{ name: '/dev/ttyUSB0', usb: true }, 'USB'],
    [{ name: '/dev/ttyS0' }, 'port série'],
  ];
  for (const [p, want] of cases) assert.equal(r.portDescription(p), want, p.name);

  const ports = [{ name: 'COM1' }, { name: 'COM3', likely: true }, { name: 'COM4', kind: 'cat', likely: true }];
  assert.equal(r.pickPort(ports, ''), 'COM4', 'a CAT port first');
  assert.equal(r.pickPort(ports.slice(0, 2), ''), 'COM3', 'then a likely one');
  assert.equal(r.pickPort([{ name: 'COM1' }], ''), '', 'else none');
  assert.equal(r.pickPort(ports, 'COM1'), 'COM1', 'the operator\'s choice stays');
});

test('connection status lines', () => {
  const cases = [
    [{ connected: true, alive: true, demo: true, port: 'démo', baud: 38400 },
      { text: 'Connecté : FT-710 virtuel.', cls: 'ok', close: true }],
    [{ connected: true, alive: true, port: 'COM4', baud: 38400 },
      { text: 'Connecté : COM4, 38400 bauds.', cls: 'ok', close: true }],
    [{ connected: true, alive: false, port: 'COM4', baud: 38400 },
      { text: 'COM4 ouvert, en attente de réponse du poste…', cls: '' }],
    [{ connected: false, alive: false, port: 'COM9', error: 'Impossible d\'ouvrir COM9' },
      { text: 'Impossible d\'ouvrir COM9', cls: 'err' }],
    [{ connected: false, alive: false, port: 'COM4' }, null],
  ];
  for (const [c, want] of cases) assert.deepEqual(r.connLine(c), want, JSON.stringify(c));
  assert.equal(r.connectingText('COM4', 19200), 'Connexion à COM4 (19200 bauds)…');
});

test('detection results', () => {
  assert.deepEqual(r.detectLine({ found: true, port: 'COM4', baud: 19200, message: 'Poste trouvé sur COM4 à 19200 bauds (ID 0800)' }),
    { text: 'Poste trouvé sur COM4 à 19200 bauds (ID 0800). Cliquez « Se connecter ».', cls: 'ok', port: 'COM4', baud: 19200 });
  assert.deepEqual(r.detectLine({ found: false, message: 'Aucun poste trouvé. Vérifiez le câble.' }),
    { text: 'Aucun poste trouvé. Vérifiez le câble.', cls: 'err' });
  for (const res of [{ found: false }, undefined, null]) {
    assert.deepEqual(r.detectLine(res), { text: 'Aucun poste trouvé.', cls: 'err' });
  }
  // Under way: the try, with the Cancel key shown; a cancelled search is not an error.
  assert.deepEqual(r.detectLine({ progress: { i: 2, n: 3, port: '/dev/ttyUSB1', baud: 19200 } }),
    { text: 'Port 2 sur 3 : /dev/ttyUSB1 à 19200 bauds…', cls: '', busy: true });
  assert.deepEqual(r.detectLine({ found: false, cancelled: true, message: 'Détection annulée.' }),
    { text: 'Détection annulée.', cls: '' });
  assert.deepEqual(r.detectLine({ found: false, cancelled: true }), { text: 'Détection annulée.', cls: '' });
});

test('configuration messages carry typed values', () => {
  assert.deepEqual(r.configData({ lib: '  C:\\ftdi\\LibFT4222-64.dll ', offset: '-30', txTimeout: '600',
    rts: 1, dtr: false, autoConnect: true }),
  { ft4222Lib: 'C:\\ftdi\\LibFT4222-64.dll', scopeOffset: -30, txTimeout: 600, rts: true, dtr: false, autoConnect: true });
  for (const bad of ['', 'abc', undefined, '1e999']) assert.equal(r.configData({ offset: bad, txTimeout: '0' }).scopeOffset, 0, String(bad));
  assert.equal(r.configData({ txTimeout: '0' }).txTimeout, 0, 'Never is 0, not the default');

  assert.deepEqual(r.rigctlData(true, '4600'), { rigctlOn: true, rigctlPort: 4600 });
  for (const bad of ['', 'x', null]) assert.deepEqual(r.rigctlData(false, bad), { rigctlOn: false, rigctlPort: 4532 });
  assert.deepEqual(r.flrigData(1, '12346'), { flrigOn: true, flrigPort: 12346 });
  for (const bad of ['', 'x', null]) assert.deepEqual(r.flrigData(false, bad), { flrigOn: false, flrigPort: 12345 });
});

test('virtual CAT port: message and status line', () => {
  assert.deepEqual(r.vcatData(1, '  /tmp/rig '), { vcatOn: true, vcatPort: '/tmp/rig' });
  assert.deepEqual(r.vcatData(false, undefined), { vcatOn: false, vcatPort: '' }, 'empty: the default place');
  const cases = [
    [{ on: true, path: '/home/op/.config/Tavrin710/cat-port', open: true },
      { text: 'Actif : /home/op/.config/Tavrin710/cat-port', cls: '' }],
    [{ on: true, path: '/etc/passwd', error: '/etc/passwd exists and is not a link to a virtual port: left as it is' },
      { text: 'Inactif : /etc/passwd exists and is not a link to a virtual port: left as it is', cls: 'err' }],
    [{ on: false, path: '/tmp/cat-port' }, { text: 'Inactif', cls: '' }],
    [{}, { text: 'Inactif', cls: '' }],
  ];
  for (const [st, want] of cases) assert.deepEqual(r.vcatLine(st), want, JSON.stringify(st));
});

test('rigctl status line', () => {
  const cases = [
    [{ on: true, addr: '127.0.0.1:4532', clients: 0 }, { text: 'Actif sur 127.0.0.1:4532', cls: '' }],
    [{ on: true, addr: '127.0.0.1:4532', clients: 2 }, { text: 'Actif sur 127.0.0.1:4532, 2 logiciel(s) connecté(s)', cls: '' }],
    [{ on: true, addr: '127.0.0.1:4532', error: 'port 4532 occupé' }, { text: 'Inactif : port 4532 occupé', cls: 'err' }],
    [{ on: false }, { text: 'Inactif', cls: '' }],
    [{}, { text: 'Inactif', cls: '' }],
  ];
  for (const [st, want] of cases) assert.deepEqual(r.rigctlLine(st), want, JSON.stringify(st));
});

test('owner plate, about line and CW writes', () => {
  assert.equal(r.ownerPlate('8.1.0'), '710 Tavrin2 8.1.0 ');
  assert.equal(r.aboutLine('8.1.0', 'F4ABC', '/home/op/.config/Tavrin710'),
    '710 Tavrin2 8.1.0, de F4ABC. Réglages et journal : /home/op/.config/Tavrin710');
  assert.deepEqual(r.cwWrites(['CQ CQ DE F4ABC', '', 'TU 73', undefined, 'QRZ?']), [
    { n: 1, text: 'CQ CQ DE F4ABC' }, { n: 2, text: '' }, { n: 3, text: 'TU 73' }, { n: 4, text: '' }, { n: 5, text: 'QRZ?' }]);
});

test('scale field: a percentage between 90 and 125, decimal comma allowed', () => {
  const cases = [['107,6', 1.076], ['107.6', 1.076], [' 100 ', 1], ['90', 0.9], ['125', 1.25], ['107.65', 1.0765],
    ['130', null], ['89.9', null], ['', null], ['abc', null], ['1e2', null], ['-100', null], ['107,6,1', null]];
  for (const [text, want] of cases) assert.equal(r.parseScale(text), want, JSON.stringify(text));
});
