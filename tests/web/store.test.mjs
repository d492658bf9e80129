import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const store = await load('core/store');

// A socket that records what the store sends.
function fakeSocket(readyState = 1) {
  return { readyState, sent: [], send(text) { this.sent.push(JSON.parse(text)); } };
}

let sock;
beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 1_000_000 });
  store.setClock(() => Date.now());
  sock = fakeSocket();
  store.setSocket(sock);
});
afterEach(() => {
  mock.timers.reset();
  store.setSocket(null);
});

const sets = (key) => sock.sent.filter((m) => m.t === 'set' && m.k === key).map((m) => m.v);

test('update writes every key before calling a listener, and calls it once', () => {
  const seen = [];
  const both = (s) => seen.push([s.u1freq, s.u1vfo]);
  store.on(['u1freq', 'u1vfo'], both);
  store.on('u1freq', both); // registered twice for one key: held once
  store.update({ u1freq: 7074000, u1vfo: 1 });
  assert.deepEqual(seen, [[7074000, 1]]);
  store.update({ u1other: 3 });
  assert.equal(seen.length, 1, 'no call for a key it does not watch');
});

test('listeners run in the order they were first collected', () => {
  const order = [];
  const a = () => order.push('a');
  const b = () => order.push('b');
  store.on('u2y', b);
  store.on('u2x', a);
  store.on('u2y', a);
  store.update({ u2x: 1, u2y: 2 });
  assert.deepEqual(order, ['a', 'b']);
});

test('page events reach their listeners with the detail, apart from the state keys', () => {
  const seen = [];
  store.listen('u3open', (d) => seen.push(['a', d]));
  store.listen('u3open', (d) => seen.push(['b', d]));
  store.on('u3open', () => seen.push(['state']));
  store.emit('u3open', { n: 1 });
  store.emit('u3none', 2); // nobody listens: nothing happens
  assert.deepEqual(seen, [['a', { n: 1 }], ['b', { n: 1 }]]);
  assert.equal(store.state.u3open, undefined, 'an event is not state');
  store.update({ u3open: 5 });
  assert.deepEqual(seen.at(-1), ['state']);
});

test('set throttles per key to one message per 60 ms and always sends the last value', () => {
  store.set('t1', 1);
  assert.deepEqual(sets('t1'), [1], 'first goes out at once');
  assert.equal(store.state.t1, 1);

  mock.timers.tick(10);
  store.set('t1', 2);
  assert.deepEqual(sets('t1'), [1], 'second waits');
  assert.equal(store.state.t1, 2, 'but shows at once');
  mock.timers.tick(49);
  assert.deepEqual(sets('t1'), [1]);
  mock.timers.tick(1);
  assert.deepEqual(sets('t1'), [1, 2], 'sent 50 ms later');
});

test('three sets within 60 ms send the first and the last only', () => {
  store.set('t2', 'a');
  mock.timers.tick(20);
  store.set('t2', 'b');
  mock.timers.tick(20);
  store.set('t2', 'c');
  mock.timers.tick(100);
  assert.deepEqual(sets('t2'), ['a', 'c']);
});

test('a set after the throttle window goes out at once; the window restarts from the trailing send', () => {
  store.set('t3', 1);
  mock.timers.tick(30);
  store.set('t3', 2); // trailing, fires at +60
  mock.timers.tick(30);
  assert.deepEqual(sets('t3'), [1, 2]);
  mock.timers.tick(20);
  store.set('t3', 3); // 20 ms after the trailing send
  assert.deepEqual(sets('t3'), [1, 2]);
  mock.timers.tick(40);
  assert.deepEqual(sets('t3'), [1, 2, 3]);
  mock.timers.tick(100);
  store.set('t3', 4);
  assert.deepEqual(sets('t3'), [1, 2, 3, 4]);
});

test('different keys never delay each other', () => {
  store.set('k1', 10);
  store.set('k2', 20);
  assert.deepEqual(sets('k1'), [10]);
  assert.deepEqual(sets('k2'), [20]);
});

test('set while disconnected changes the mirror and never sends', () => {
  const closed = fakeSocket(3); // CLOSED
  store.setSocket(closed);
  store.set('t4', 5);
  mock.timers.tick(10);
  store.set('t4', 6);
  mock.timers.tick(200);
  assert.equal(store.state.t4, 6);
  assert.deepEqual(closed.sent, []);
  store.setSocket(sock);
  mock.timers.tick(200);
  assert.deepEqual(sets('t4'), [], 'nothing replayed after reconnection');
  store.setSocket(null);
  assert.doesNotThrow(() => store.send({ t: 'x' }));
});

test('act spreads its arguments beside the name and is not throttled', () => {
  store.act('cwPlay', { n: 2 });
  store.act('cwPlay', { n: 3 });
  store.act('tune');
  assert.deepEqual(sock.sent, [{ t: 'act', a: 'cwPlay', n: 2 }, { t: 'act', a: 'cwPlay', n: 3 }, { t: 'act', a: 'tune' }]);
});

test('saveUI sends the record as it is 800 ms after the last call', () => {
  store.page.ui = { step: 100 };
  store.saveUI();
  mock.timers.tick(500);
  store.page.ui.step = 500;
  store.saveUI();
  mock.timers.tick(799);
  assert.deepEqual(sock.sent, []);
  store.page.ui.view = 'wf';
  mock.timers.tick(1);
  assert.deepEqual(sock.sent, [{ t: 'ui', data: { step: 500, view: 'wf' } }]);
});

test('setUI stores, removes undefined keys, tells each settings listener once and saves once', () => {
  store.page.ui = { step: 100, edgeGap: 300, view: 'spec' };
  const seen = [];
  const gap = (ui) => seen.push(['gap', ui.s1gapCal, ui.edgeGap]);
  store.onUI(['s1gapCal', 'edgeGap'], gap);
  store.onUI('edgeGap', gap); // one callback for two keys: called once
  store.onUI('view', (ui) => seen.push(['view', ui.view]));
  store.on('view', () => seen.push(['state']));
  store.setUI({ s1gapCal: [240, 260], edgeGap: undefined });
  assert.deepEqual(seen, [['gap', [240, 260], undefined]]);
  assert.equal('edgeGap' in store.page.ui, false, 'undefined removes the key');
  store.setUI('view', 'wf');
  assert.deepEqual(seen.at(-1), ['view', 'wf'], 'a settings key is not a state key');
  assert.equal(store.state.view, undefined);
  assert.deepEqual(sock.sent, [], 'saved after the pause only');
  mock.timers.tick(800);
  assert.deepEqual(sock.sent, [{ t: 'ui', data: { step: 100, view: 'wf', s1gapCal: [240, 260] } }]);
});

test('receive and other VFO helpers follow vfo, which must be exactly 1 for B', () => {
  const cases = [
    [{ vfo: undefined }, 'freqA', 'freqB', 'modeA', 7074000, 'USB', 14074000, 'CW-U'],
    [{ vfo: 0 }, 'freqA', 'freqB', 'modeA', 7074000, 'USB', 14074000, 'CW-U'],
    [{ vfo: 1 }, 'freqB', 'freqA', 'modeB', 14074000, 'CW-U', 7074000, 'USB'],
    [{ vfo: '1' }, 'freqA', 'freqB', 'modeA', 7074000, 'USB', 14074000, 'CW-U'],
    [{ vfo: true }, 'freqA', 'freqB', 'modeA', 7074000, 'USB', 14074000, 'CW-U'],
  ];
  store.update({ freqA: 7074000, freqB: 14074000, modeA: 'USB', modeB: 'CW-U' });
  for (const [ch, rx, other, rxMode, rxF, rxM, oF, oM] of cases) {
    store.update(ch);
    const tag = JSON.stringify(ch);
    assert.equal(store.rxKey(), rx, tag);
    assert.equal(store.otherKey(), other, tag);
    assert.equal(store.rxModeKey(), rxMode, tag);
    assert.equal(store.rxFreq(), rxF, tag);
    assert.equal(store.rxMode(), rxM, tag);
    assert.equal(store.otherFreq(), oF, tag);
    assert.equal(store.otherMode(), oM, tag);
  }
  store.update({ vfo: 0, freqB: 0, modeB: '' });
  assert.equal(store.otherFreq(), 0);
  assert.equal(store.otherMode(), '');
});

test('a new server version forces a reload, the same one or a first hello does not', () => {
  const cases = [['', '2.2', false], ['2.2', '2.2', false], ['2.2', '2.3', true], ['2.2', '', false], ['2.2', undefined, false]];
  for (const [cur, inc, want] of cases) assert.equal(store.versionChanged(cur, inc), want, `${cur} -> ${inc}`);
});
