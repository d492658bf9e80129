import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const n = await load('ui/notices');

test('CAT chip: light, text and tooltip for each link state', () => {
  const cases = [
    [{}, '', 'CAT déconnecté', 'Liaison CAT avec le poste', false],
    [undefined, '', 'CAT déconnecté', 'Liaison CAT avec le poste', false],
    [{ demo: true, connected: true }, 'warn', 'CAT : démarrage', 'Liaison CAT avec le poste', true],
    [{ demo: true, connected: true, alive: true }, 'ok', 'CAT : poste virtuel', 'Liaison CAT avec le poste', true],
    [{ port: '/dev/ttyUSB0', baud: 38400, connected: true, alive: true }, 'ok',
      'CAT /dev/ttyUSB0, 38400 bauds', 'Liaison CAT avec le poste', false],
    [{ port: 'COM5', baud: 38400, connected: true }, 'warn', 'CAT COM5 : le poste ne répond pas',
      'Liaison CAT avec le poste', false],
    [{ port: 'COM5', error: 'ouverture impossible' }, 'err', 'CAT : erreur', 'ouverture impossible', false],
  ];
  for (const [conn, led, text, title, demo] of cases) {
    assert.deepEqual(n.catChipView(conn), { led, text, title, demo }, JSON.stringify(conn));
  }
});

test('scope chip: frames per second with one decimal and a comma', () => {
  assert.deepEqual(n.scopeChipView({ state: 'running', fps: 11.76 }),
    { led: 'ok', text: 'Scope 11,8 img/s', title: 'Spectre du poste (pont USB FT4222)', fixed: true });
  assert.equal(n.scopeChipView({ state: 'running' }).text, 'Scope 0,0 img/s');
  for (const scope of [{ state: 'idle', fps: 12 }, {}, undefined]) {
    assert.deepEqual(n.scopeChipView(scope), { led: '', text: 'Scope arrêté', title: 'Spectre du poste (pont USB FT4222)', fixed: false });
  }
});

test('scope notice: the first matching case wins', () => {
  const running = { state: 'running', fps: 12 };
  const idle = { state: 'idle' };
  const alive = { connected: true, alive: true };
  const cases = [
    ['running, fresh, centred on the carrier', { conn: alive, scope: running, reading: '1' }, null],
    ['running, fresh, not read yet', { conn: alive, scope: running }, null],
    ['running, fresh, centred on the filter', { conn: alive, scope: running, reading: '0' }, 'ctr'],
    ['dismissed warning', { conn: alive, scope: running, reading: '0', ctrIgnore: true }, null],
    ['no link at all', { conn: {}, scope: idle }, 'link'],
    ['failed open', { conn: { error: 'x' }, scope: idle }, 'link'],
    ['demo starting', { conn: { demo: true }, scope: idle }, 'stopped'],
    ['linked, scope stopped', { conn: alive, scope: idle }, 'stopped'],
    ['running but stale', { conn: alive, scope: running, stale: true, reading: '0' }, 'stale'],
    ['running, stale, no link', { conn: {}, scope: running, stale: true }, 'stale'],
    ['library missing', { conn: alive, scope: { ...running, fault: 'noLibrary' }, stale: true }, 'noLibrary'],
    ['bridge refused', { conn: alive, scope: { ...running, fault: 'bridgeDenied' }, reading: '0' }, 'bridgeDenied'],
    ['an unknown fault', { conn: alive, scope: { ...running, fault: 'toString' }, stale: true }, 'stale'],
    ['a fault of a stopped scope', { conn: alive, scope: { state: 'idle', fault: 'noLibrary' } }, 'stopped'],
  ];
  for (const [why, input, kind] of cases) {
    const v = n.noticeView(input);
    assert.equal(v ? v.kind : null, kind, why);
  }
});

test('scope faults: what to install or allow, and where the program looked', () => {
  const lib = n.noticeView({ conn: {}, lib: '/opt/ftdi/libft4222.so', scope: { state: 'running', fault: 'noLibrary',
    searched: ['/opt/ftdi/libft4222.so', '/usr/lib/tavrin710/libft4222.so', 'libft4222.so'] } });
  assert.equal(lib.title, 'Scope library LibFT4222 not found');
  assert.match(lib.hint, /^Install FTDI's LibFT4222: libft4222\.so on Linux, LibFT4222-64\.dll on Windows\./);
  assert.equal(lib.detail, 'Looked for: /opt/ftdi/libft4222.so (path in Settings), '
    + '/usr/lib/tavrin710/libft4222.so (program folder), libft4222.so (system search).');
  assert.deepEqual(lib.buttons.map((b) => [b.text, !!b.primary, b.action]), [['Settings…', true, 'settings']]);
  const cases = [
    [['C:\\prog\\LibFT4222-64.dll', 'LibFT4222-64.dll'], '',
      'Looked for: C:\\prog\\LibFT4222-64.dll (program folder), LibFT4222-64.dll (system search).'],
    [[], '', ''],
    [undefined, '', ''],
    [['', 7, 'libft4222.so'], '', 'Looked for: libft4222.so (system search).'],
  ];
  for (const [list, path, text] of cases) assert.equal(n.searchedText(list, path), text, JSON.stringify(list));

  const denied = n.noticeView({ conn: {}, scope: { state: 'running', fault: 'bridgeDenied' } });
  assert.equal(denied.title, 'Scope bridge access denied');
  assert.match(denied.hint, /udev rule for 0403:601c with TAG\+="uaccess"/);
  assert.match(denied.hint, /a user allowed to use the device/);
});

test('scope notice texts and buttons', () => {
  const ctr = n.noticeView({ conn: {}, scope: { state: 'running' }, reading: '0' });
  assert.equal(ctr.title, 'Le scope du poste est centré sur le filtre');
  assert.match(ctr.hint, /^Menu SCOPE CTR = FILTER : en BLU/);
  assert.deepEqual(ctr.buttons.map((b) => [b.text, !!b.primary, b.action]),
    [['Centrer sur la porteuse', true, 'scopectr-set'], ['Ignorer', false, 'ignore']]);
  const link = n.noticeView({ conn: {}, scope: {} });
  assert.equal(link.title, 'Reliez le FT-710 pour commencer');
  assert.deepEqual(link.buttons.map((b) => [b.text, !!b.primary, b.action]),
    [['Connexion…', true, 'connection'], ['Mode démo', false, 'demo']]);
  const stale = n.noticeView({ conn: {}, scope: { state: 'running' }, stale: true });
  assert.deepEqual([stale.title, stale.hint, stale.buttons], ['Le scope ne transmet plus',
    'Aucune trame depuis quelques secondes.', []]);
  const stopped = n.noticeView({ conn: { connected: true }, scope: {} });
  assert.equal(stopped.title, 'Scope arrêté');
  assert.deepEqual(stopped.buttons.map((b) => [b.text, !!b.primary, b.action]),
    [['Démarrer le scope', true, 'scope-start']]);
});
