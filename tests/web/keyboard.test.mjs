import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const kb = await load('ui/keyboard');
const { STEPS } = await load('core/fmt');
const { show } = await load('core/texts');

test('arrow tuning lands on the step grid, then moves by whole steps', () => {
  const cases = [
    [14074030, 100, 1, 14074100],
    [14074030, 100, -1, 14074000],
    [14074000, 100, 1, 14074100],
    [14074000, 100, -1, 14073900],
    [14074000, 1000, 1, 14075000],
    [14074050, 100, 1, 14074100, 'a half step rounds up, yet is not on the grid'],
    [14074050, 100, -1, 14074000],
    [7074000, 2500, 1, 7075000],
    [7074000, 2500, -1, 7072500],
    [7000000, 9000, 1, 7002000],
  ];
  for (const [f, s, dir, want, why] of cases) {
    assert.equal(kb.stepTune(f, s, dir), want, why || `${f} ${s} ${dir}`);
  }
});

test('the step list is walked one place at a time and stops at its ends', () => {
  const cases = [
    [100, 1, 500],
    [100, -1, 50],
    [100000, 1, 100000],
    [1, -1, 1],
    [12500, 1, 25000],
    [123, 1, 500, 'unknown step starts from 100 Hz'],
    [123, -1, 50],
    [undefined, 1, 500],
  ];
  for (const [step, dir, want, why] of cases) assert.equal(kb.stepMove(step, dir), want, why || `${step} ${dir}`);
  assert.equal(STEPS[3], 100);
});

// A context that records what the keys asked for.
function fakeCtx(over = {}) {
  const calls = [];
  const ctx = {
    calls,
    transmitting: () => false,
    stopTx: () => calls.push(['stopTx']),
    dialogOpen: () => false,
    closeTopDialog: () => { calls.push(['close']); return true; },
    locked: () => false,
    rxFreq: () => 14074030,
    step: () => 100,
    tune: (f) => calls.push(['tune', f]),
    setStep: (s) => calls.push(['step', s]),
    act: (a) => calls.push(['act', a]),
    zoom: (d) => calls.push(['zoom', d]),
    calibrateClick: () => calls.push(['f2']),
    ...over,
  };
  return ctx;
}

const key = (k, extra = {}) => ({ key: k, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false,
  target: { tagName: 'BODY' }, ...extra });

test('each shortcut does what its table row says', () => {
  const cases = [
    [key('ArrowRight'), [['tune', 14074100]]],
    [key('ArrowLeft'), [['tune', 14074000]]],
    [key('ArrowRight', { shiftKey: true }), [['tune', 14075000]]],
    [key('ArrowUp'), [['step', 500]]],
    [key('ArrowDown'), [['step', 50]]],
    [key('PageUp'), [['act', 'bandUp']]],
    [key('PageDown'), [['act', 'bandDown']]],
    [key('+'), [['zoom', -1]]],
    [key('-'), [['zoom', 1]]],
    [key('F2'), [['f2']]],
    [key('F2', { repeat: true }), [], 'a held F2 measures once'],
    [key('ArrowRight', { repeat: true }), [['tune', 14074100]], 'held arrows keep tuning'],
  ];
  for (const [e, calls, why] of cases) {
    const ctx = fakeCtx();
    assert.equal(kb.handleKey(e, ctx), true, why || e.key);
    assert.deepEqual(ctx.calls, calls, why || e.key);
  }
});

test('keys are left alone in fields, with a dialog open, with Ctrl or Alt, and when unknown', () => {
  const field = (tagName, type) => ({ tagName, type });
  const left = [
    ['text field', key('ArrowRight', { target: field('INPUT', 'text') }), {}],
    ['number field', key('ArrowUp', { target: field('INPUT', 'number') }), {}],
    ['selector', key('ArrowDown', { target: field('SELECT') }), {}],
    ['text area', key('F2', { target: field('TEXTAREA') }), {}],
    ['editable', key('+', { target: { tagName: 'DIV', isContentEditable: true } }), {}],
    ['dialog open', key('PageUp'), { dialogOpen: () => true }],
    ['Ctrl +', key('+', { ctrlKey: true }), {}],
    ['Alt ←', key('ArrowLeft', { altKey: true }), {}],
    ['unknown key', key('a'), {}],
    ['Escape while receiving, no dialog', key('Escape'), {}],
  ];
  for (const [why, e, over] of left) {
    const ctx = fakeCtx(over);
    assert.equal(kb.handleKey(e, ctx), false, why);
    assert.deepEqual(ctx.calls, [], why);
  }
  // Buttons and check boxes are not typing places.
  for (const target of [field('BUTTON'), field('INPUT', 'checkbox'), field('INPUT', 'range')]) {
    const ctx = fakeCtx();
    assert.equal(kb.handleKey(key('PageDown', { target }), ctx), true, JSON.stringify(target));
  }
});

test('locked radio, or no frequency yet: the arrows tune nothing', () => {
  for (const over of [{ locked: () => true }, { rxFreq: () => 0 }]) {
    const ctx = fakeCtx(over);
    kb.handleKey(key('ArrowRight'), ctx);
    assert.deepEqual(ctx.calls, []);
  }
  const ctx = fakeCtx({ locked: () => true });
  kb.handleKey(key('ArrowUp'), ctx);
  assert.deepEqual(ctx.calls, [['step', 500]], 'the step still changes');
});

test('Escape: unkeys from anywhere while transmitting; closes the top dialog', () => {
  const tx = { transmitting: () => true };
  const inField = key('Escape', { target: { tagName: 'INPUT', type: 'text' } });
  for (const [why, e, over] of [['field', inField, tx], ['dialog', key('Escape'), { ...tx, dialogOpen: () => true }]]) {
    const ctx = fakeCtx(over);
    assert.equal(kb.stopOnEscape(e, ctx), true, why);
    assert.deepEqual(ctx.calls, [['stopTx']], why);
  }
  const rx = fakeCtx();
  assert.equal(kb.stopOnEscape(key('Escape'), rx), false);
  assert.equal(kb.stopOnEscape(key('F2'), fakeCtx(tx)), false);
  assert.deepEqual(rx.calls, []);

  const withDialog = fakeCtx({ dialogOpen: () => true });
  assert.equal(kb.handleKey(key('Escape'), withDialog), true);
  assert.deepEqual(withDialog.calls, [['close']]);
});

test('the help list names every shortcut of the table', () => {
  const labels = kb.SHORTCUT_HELP.map(([k]) => show(k));
  assert.deepEqual(labels, ['← →', '↑ ↓', 'Pg↑ Pg↓', '+ −', 'Esc', 'F2', 'Wheel', 'Click']);
  assert.ok(kb.SHORTCUT_HELP.every(([, text]) => show(text).length > 5));
});
