import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const ui = await load('core/ui_settings');
const { show } = await load('core/texts');

test('a stored record is overlaid on the defaults and keeps keys the page does not know', () => {
  const rec = ui.mergeUI({ step: 500, future: { a: 1 }, skinIntro: 26, v: 2 });
  assert.equal(rec.step, 500);
  assert.deepEqual(rec.future, { a: 1 });
  assert.equal(rec.view, 'spec');
  assert.equal(rec.scaleK, 850 / 790);
  for (const stored of [null, undefined, 'text', [1, 2], 42]) {
    assert.deepEqual(ui.mergeUI(stored), { ...ui.UI_DEFAULTS }, JSON.stringify(stored));
  }
  assert.notEqual(ui.mergeUI(null), ui.UI_DEFAULTS, 'a fresh object, defaults untouched');
});

test('migrations of stored records', () => {
  const cases = [
    ['skin generation 25 becomes shipbridge',
      { skinIntro: 25, skin: 'classic', v: 2, def: 3 }, { skin: 'shipbridge', skinIntro: 26, def: 3 }, true],
    ['no version: definition reset, version 2',
      { skinIntro: 26, skin: 'classic', def: 4 }, { skin: 'classic', def: 1, v: 2 }, true],
    ['version 1 counts as old', { skinIntro: 26, v: 1, def: 3 }, { def: 1, v: 2 }, true],
    ['current record untouched', { skinIntro: 26, skin: 'carbon', v: 2, def: 3 }, { skin: 'carbon', def: 3 }, false],
    ['old palette name', { skinIntro: 26, v: 2, palette: 'hdsdr' }, { palette: 'classique' }, false],
    ['old skin name', { skinIntro: 26, v: 2, skin: 'shiphex' }, { skin: 'ship' }, false],
    ['first start (nothing stored)', null, { skin: 'dalleso', skinIntro: 26, def: 1, v: 2 }, true],
  ];
  for (const [name, stored, want, save] of cases) {
    const rec = ui.mergeUI(stored);
    assert.equal(ui.migrateUI(rec), save, name + ': save');
    for (const [k, v] of Object.entries(want)) assert.equal(rec[k], v, `${name}: ${k}`);
    assert.equal(ui.migrateUI(rec), false, name + ': a migrated record stays put');
  }
});

test('stored values outside their lists fall back', () => {
  assert.equal(ui.stepOf(7), 100);
  assert.equal(ui.stepOf('500'), 100);
  assert.equal(ui.stepOf(12500), 12500);
  assert.equal(ui.viewOf('wf'), 'wf');
  assert.equal(ui.viewOf('both'), 'both');
  assert.equal(ui.viewOf('carpet'), 'spec');
  assert.equal(ui.viewOf(undefined), 'spec');
});

test('spectrum scale: 1 in demo, the stored value strictly inside (0.8, 1.3), else 850/790', () => {
  const cases = [
    [{ scaleK: 1.1 }, false, 1.1],
    [{ scaleK: 1.1 }, true, 1],
    [{ scaleK: 0.8 }, false, 850 / 790],
    [{ scaleK: 1.3 }, false, 850 / 790],
    [{ scaleK: 0.81 }, false, 0.81],
    [{ scaleK: '1.1' }, false, 850 / 790],
    [{}, false, 850 / 790],
  ];
  for (const [rec, demo, want] of cases) assert.equal(ui.scaleKOf(rec, demo), want, JSON.stringify([rec, demo]));
});

test('zoom steps through the span indexes and stops at the ends', () => {
  const cases = [[0, -1, undefined], [9, 1, undefined], [6, -1, 5], [6, 1, 7], [undefined, 1, 7], [undefined, 0, 6], [3, -10, 0]];
  for (const [cur, d, want] of cases) assert.equal(ui.zoomTo(cur, d), want, `${cur} ${d}`);
});

test('side-panel sliders: wheel steps by the slider step, labels by the table', () => {
  const by = Object.fromEntries(ui.SIDE_SLIDERS.map((d) => [d.key, d]));
  assert.deepEqual(ui.SIDE_SLIDERS.map((d) => show(d.name)),
    ['Relief 3D', 'Moyenne', 'Échelle', 'Plancher', 'Définition', 'Lissage', 'Creux', 'Détection', 'Vitesse', 'Contraste', 'Lumière']);
  assert.equal(ui.wheelStep(by.range, 45, true), 50);
  assert.equal(ui.wheelStep(by.range, 45, false), 40);
  assert.equal(ui.wheelStep(by.range, 100, true), 100);
  assert.equal(ui.wheelStep(by.bright, -30, false), -30);
  const labels = [
    ['smooth', 0, 'off'], ['smooth', 9, '9'], ['range', 45, '45 dB'], ['floorPos', 1, '1 dB'],
    ['def', 1, '850 pts'], ['def', 4, '213 pts'], ['envelope', 4, 'very strong'], ['detect', 2, 'medium'],
    ['fill', 1, '−25 %'], ['fill', 3, '−75 %'], ['reliefLvl', 3, 'marked'], ['speed', 2, '×2'],
    ['contrast', 72, '72'], ['bright', 5, '+5'], ['bright', 0, '0'], ['bright', -8, '-8'],
  ];
  for (const [key, v, want] of labels) assert.equal(by[key].label(v), want, `${key} ${v}`);
});

test('options for the spectrum display fill the gaps of the record', () => {
  const o = ui.scopeOptions({ ...ui.UI_DEFAULTS, bg: '', smart: undefined, reliefLvl: undefined });
  assert.equal(o.edgeGap, 250);
  assert.equal(o.bg, 'solar');
  assert.equal(o.smart, true);
  assert.equal(o.reliefLvl, 3);
  const p = ui.scopeOptions({ ...ui.UI_DEFAULTS, edgeGap: 310, smart: false, reliefLvl: 0 });
  assert.equal(p.edgeGap, 310);
  assert.equal(p.smart, false);
  assert.equal(p.reliefLvl, 0);
});
