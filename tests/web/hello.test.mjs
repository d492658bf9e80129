// The program's hello taken into the page's record: what a partial or damaged hello leaves, the
// log it brings, and a hello from another version of the program.
import { describe, it, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const store = await load('core/store');
const { takeHello, helloState } = await load('core/hello');
const { logLines, appendLog } = await load('core/page_log');

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout'] });
  store.page.version = '';
});
afterEach(() => mock.timers.reset());

describe('taking the hello', () => {
  it('fills the page from what the hello has and safe values for what it lacks or spoils', () => {
    const cases = [
      [{}, { tables: null, cfg: {}, memories: [], rigctl: {}, version: '' }],
      [{ tables: { modes: ['USB'] }, config: { baud: 38400 }, memories: 'x', version: '2.2' },
        { tables: { modes: ['USB'] }, cfg: { baud: 38400 }, memories: [], rigctl: {}, version: '2.2' }],
      [{ memories: [{ n: 1 }], rigctl: { on: true } }, { tables: null, cfg: {}, memories: [{ n: 1 }], rigctl: { on: true }, version: '' }],
    ];
    for (const [hello, want] of cases) {
      store.page.version = '';
      assert.equal(takeHello(hello), true);
      const { tables, cfg, memories, rigctl, version } = store.page;
      assert.deepEqual({ tables, cfg, memories, rigctl, version }, want, JSON.stringify(hello));
      assert.equal(typeof store.page.ui, 'object');
    }
  });

  it('replaces the log with the hello\'s lines, strings only, the last 400', () => {
    appendLog('from before');
    const lines = Array.from({ length: 450 }, (_, i) => 'line ' + i);
    takeHello({ logs: [1, null, ...lines] });
    assert.equal(logLines.length, 400);
    assert.equal(logLines[0], 'line 50');
    assert.equal(logLines.at(-1), 'line 449');
    takeHello({ logs: 'not a list' });
    assert.deepEqual(logLines, []);
  });

  it('takes nothing from another version of the program, and any version first', () => {
    assert.equal(takeHello({ version: '2.2', config: { baud: 1 } }), true);
    assert.equal(takeHello({ version: '2.3', config: { baud: 2 } }), false);
    assert.deepEqual(store.page.cfg, { baud: 1 });
    assert.equal(takeHello({ version: '2.2', config: { baud: 3 } }), true);
    assert.deepEqual(store.page.cfg, { baud: 3 });
  });

  it('gives the radio\'s state as an object whatever the hello holds', () => {
    for (const [state, want] of [[undefined, {}], [null, {}], ['x', {}], [{ freqA: 7000000 }, { freqA: 7000000 }]]) {
      assert.deepEqual(helloState({ state }), want, String(state));
    }
  });
});
