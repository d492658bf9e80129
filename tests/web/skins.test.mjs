import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const sk = await load('ui/skins');

// skin → base, data-skin, data-light, classes on (besides sk-ready), auto signal colour,
// reticle, breathing glow allowed.
const CASES = [
  ['shipbridge', 'shipbridge', 'ship', '', ['ctl-bridge', 'scope-cut'], 'vert', true, true],
  ['shipor', 'shipor', 'ship', '', ['ctl-bridge', 'scope-cut', 'ship-or'], 'vert', true, true],
  ['shipbl', 'shipbl', 'ship', '', ['ctl-bridge', 'scope-cut', 'ship-bl'], 'vert', true, true],
  ['ship', 'ship', 'ship', '', ['scope-cut'], 'vert', true, true],
  ['bridge', 'bridge', 'bridge', '', ['futur', 'ctl-bridge', 'scope-cut'], 'glace', true, false],
  ['dalles', 'dalles', 'ship', '', ['dalles', 'ctl-bridge', 'scope-cut'], 'glace', true, false],
  ['dallesb', 'dallesb', 'ship', 'bleu', ['dalles', 'ctl-bridge', 'scope-cut'], 'bleu', true, false],
  ['dalleso', 'dalleso', 'ship', 'orange', ['dalles', 'ctl-bridge', 'scope-cut'], 'orange', true, false],
  ['classic', 'classic', '', '', [], 'bleu', false, false],
  ['panels', 'panels', '', '', ['futur'], 'bleu', false, false],
  ['hex', 'hex', 'hex', '', ['futur'], 'bleu', false, false],
  ['carbon', 'carbon', 'carbon', '', ['futur'], 'bleu', false, false],
  ['perf', 'perf', 'perf', '', ['futur'], 'bleu', false, false],
  ['modern', 'modern', 'modern', '', [], 'bleu', false, false],
  ['blueroyal', 'blueroyal', 'blueroyal', '', ['futur'], 'bleu', false, false],
  ['darkred', 'darkred', 'darkred', '', ['futur'], 'bleu', false, false],
  ['whiteplastictotal', 'whiteplastictotal', 'whiteplastictotal', '', ['futur'], 'bleu', false, false],
  ['whiteplastic', 'whiteplastic', 'whiteplastic', '', ['futur'], 'bleu', false, false],
  ['blancmilitary', 'blancmilitary', 'blancmilitary', '', ['futur'], 'bleu', false, false],
  ['modernsmetre', 'modern', 'modern', '', ['smetre'], 'bleu', false, false],
  ['carbonsmetre', 'carbon', 'carbon', '', ['futur', 'smetre'], 'bleu', false, false],
  ['modern2', 'modern', 'modern', '', ['smnobg'], 'bleu', false, false],
  ['perfpro', 'perf', 'perf', '', ['futur', 'smnobg'], 'bleu', false, false],
  ['modern3', 'modern', 'modern', '', ['smvu'], 'bleu', false, false],
  ['perfpro3', 'perf', 'perf', '', ['futur', 'smvu'], 'bleu', false, false],
];

const onClasses = (marks) => Object.entries(marks.classes).filter(([k, v]) => v && k !== 'sk-ready').map(([k]) => k).sort();

test('every accepted skin resolves to its base and body marks', () => {
  assert.deepEqual(CASES.map((c) => c[0]), [...sk.SKINS], 'the table covers every accepted value, in order');
  for (const [skin, base, dataSkin, light, classes, autoSig, reticle, breath] of CASES) {
    const m = sk.skinMarks({ skin, breath: false });
    assert.equal(m.skin, skin, skin);
    assert.equal(m.base, base, skin + ': base');
    assert.equal(sk.baseOf(skin), base, skin + ': baseOf');
    assert.equal(m.attrs.skin, dataSkin, skin + ': data-skin');
    assert.equal(m.attrs.light, light, skin + ': data-light');
    assert.equal(m.classes['sk-ready'], true, skin + ': sk-ready');
    assert.deepEqual(onClasses(m), [...classes].sort(), skin + ': classes');
    assert.equal(sk.effectiveSigColor('auto', skin), autoSig, skin + ': auto signal colour');
    assert.equal(sk.reticleOf(skin), reticle, skin + ': reticle');
    assert.equal(sk.breathAllowed(skin), breath, skin + ': breathing glow allowed');
  }
});

test('a stored skin outside the list counts as shipbridge', () => {
  const want = sk.skinMarks({ skin: 'shipbridge' });
  for (const stored of ['shiphex', 'Classic', '', undefined, null, 42, { skin: 'x' }]) {
    const m = sk.skinMarks({ skin: stored });
    assert.equal(m.skin, 'shipbridge', String(stored));
    assert.deepEqual(m, want, String(stored));
    assert.equal(sk.effectiveSigColor('auto', stored), 'vert', String(stored));
  }
  assert.deepEqual(sk.skinMarks(undefined), want, 'no record at all');
});

test('the breathing glow, key colour and S-meter colour marks', () => {
  const cases = [
    ['ship, glow on', { skin: 'ship', breath: true }, { breath: true }],
    ['shipor, glow on', { skin: 'shipor', breath: true }, { breath: true }],
    ['ship, glow off', { skin: 'ship', breath: false }, { breath: false }],
    ['ship, glow stored as text', { skin: 'ship', breath: 'yes' }, { breath: false }],
    ['tiles, glow on', { skin: 'dalleso', breath: true }, { breath: false }],
    ['classic, glow on', { skin: 'classic', breath: true }, { breath: false }],
    ['bridge, glow on', { skin: 'bridge', breath: true }, { breath: false }],
  ];
  for (const [name, ui, want] of cases) assert.equal(sk.skinMarks(ui).classes.breath, want.breath, name);

  const attrs = [
    [{ keys: 'green', smColor: 'bleu' }, { keys: 'green', smcolor: 'bleu' }],
    [{ keys: 'blue', smColor: 'orange' }, { keys: '', smcolor: 'orange' }],
    [{ keys: 'rouge', smColor: 'vert' }, { keys: '', smcolor: 'orange' }],
    [{}, { keys: '', smcolor: 'orange' }],
  ];
  for (const [ui, want] of attrs) {
    const a = sk.skinMarks({ skin: 'classic', ...ui }).attrs;
    assert.equal(a.keys, want.keys, JSON.stringify(ui));
    assert.equal(a.smcolor, want.smcolor, JSON.stringify(ui));
  }
});

test('the signal colour: the choice wins, auto and unknown follow the skin', () => {
  const cases = [
    ['violet', 'classic', 'violet'],
    ['glace', 'dalleso', 'glace'],
    ['orange', 'ship', 'orange'],
    ['auto', 'dalleso', 'orange'],
    ['auto', 'dallesb', 'bleu'],
    ['auto', 'dalles', 'glace'],
    ['purple', 'dalleso', 'orange'],
    [undefined, 'shipor', 'vert'],
    ['', 'bridge', 'glace'],
    ['auto', 'modern3', 'bleu'],
    ['auto', 'carbonsmetre', 'bleu'],
  ];
  for (const [sig, skin, want] of cases) assert.equal(sk.effectiveSigColor(sig, skin), want, `${sig} on ${skin}`);
  assert.equal(sk.sigColorOf('violet'), 'violet');
  assert.equal(sk.sigColorOf('purple'), 'auto');
});

test('the settings dialog offers 21 skins, all accepted, leaving out the four legacy ones', () => {
  const offered = sk.SKIN_CHOICES.map(([v]) => v);
  assert.equal(offered.length, 21);
  assert.equal(new Set(offered).size, 21);
  for (const v of offered) assert.ok(sk.SKINS.includes(v), v);
  assert.deepEqual(sk.SKINS.filter((v) => !offered.includes(v)).sort(),
    ['blancmilitary', 'shipbl', 'whiteplastic', 'whiteplastictotal']);
});

test('slider fill fraction', () => {
  const cases = [
    [5, 0, 10, '0.500'],
    [1, 0, 3, '0.333'],
    [-30, -30, 30, '0.000'],
    [2000, -2000, 2000, '1.000'],
    ['75', '5', '100', '0.737'],
    [1, 1, 1, '0.000'],
    [3, 3, 3, '0.000'],
  ];
  for (const [v, lo, hi, want] of cases) assert.equal(sk.fillFraction(v, lo, hi), want, `${v} in ${lo}..${hi}`);
});
