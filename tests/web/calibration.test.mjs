import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const cal = await load('core/calibration');

test('gap measurements: count, median from three on, messages', () => {
  let list = [];
  const seen = [];
  for (const gap of [180.4, 240, 259.6, 300]) {
    const r = cal.addGapMeasurement(list, gap);
    list = r.gapCal;
    seen.push(r);
  }
  assert.deepEqual(list, [180, 240, 260, 300], 'stored rounded, oldest first');
  assert.equal(seen[0].message,
    'Mesure 1 : la porteuse est à 180 Hz du bord du signal. Encore 2 station(s) pour régler le calage.');
  assert.ok(seen[1].message.endsWith(' Encore 1 station(s) pour régler le calage.'), seen[1].message);
  assert.equal(seen[0].edgeGap, undefined);
  assert.equal(seen[1].edgeGap, undefined);
  assert.equal(seen[2].edgeGap, 240, 'odd count: the middle one');
  assert.equal(seen[3].edgeGap, 260, 'even count: the upper of the two middle ones');
  assert.equal(seen[3].message,
    'Mesure 4 : la porteuse est à 300 Hz du bord du signal. Calage du clic réglé sur 260 Hz.');
});

test('the median sorts numerically and does not reorder the stored list', () => {
  const stored = [90, 1000, 200];
  assert.equal(cal.gapMedian(stored), 200, 'not the text order, where "1000" < "200"');
  assert.deepEqual(stored, [90, 1000, 200]);
  const r = cal.addGapMeasurement([-40, 500, 120], 10);
  assert.equal(r.edgeGap, 120);
});

test('only the last 12 measurements are kept; the count in the message follows the list', () => {
  const full = Array.from({ length: 12 }, (_, i) => 200 + i);
  const r = cal.addGapMeasurement(full, 400);
  assert.equal(r.gapCal.length, 12);
  assert.equal(r.gapCal[0], 201, 'oldest dropped');
  assert.equal(r.gapCal[11], 400);
  assert.ok(r.message.startsWith('Mesure 12 : '), r.message);
});

test('a damaged stored list counts as the valid numbers it holds', () => {
  for (const stored of [undefined, null, 'x', {}, [250, 'x', null, 260]]) {
    const r = cal.addGapMeasurement(stored, 255);
    assert.ok(r.gapCal.every(Number.isFinite), JSON.stringify(stored));
  }
  assert.deepEqual(cal.addGapMeasurement([250, 'x', null, 260], 255).gapCal, [250, 260, 255]);
});

test('click-calibration status line', () => {
  const cases = [
    [undefined, undefined, 'Calage du clic BLU : 250 Hz (valeur par défaut).'],
    [undefined, [], 'Calage du clic BLU : 250 Hz (valeur par défaut).'],
    [undefined, [230, 270], 'Calage du clic BLU : 250 Hz (valeur par défaut). 2 mesure(s) : 230, 270 Hz.'],
    [260, [180, 240, 260, 300],
      'Calage du clic BLU : porteuse à 260 Hz du bord du signal, mesuré sur 4 station(s).'],
  ];
  for (const [edgeGap, list, text] of cases) {
    assert.equal(cal.clickCalibrationLine(edgeGap, list), text);
  }
  assert.equal(cal.hasGapMeasurements([]), false);
  assert.equal(cal.hasGapMeasurements(undefined), false);
  assert.equal(cal.hasGapMeasurements([250]), true);
});

test('scope-centre line for each reading', () => {
  assert.equal(cal.scopeCenterLine('1'),
    'Scope du poste centré sur la porteuse (SCOPE CTR = CARRIER POINT) : correct.');
  assert.equal(cal.scopeCenterLine('0'),
    'Scope du poste centré sur le filtre (SCOPE CTR = FILTER) : décalage d\'environ 1,5 kHz en BLU.');
  assert.equal(cal.scopeCenterLine(undefined), 'Centrage du scope du poste (SCOPE CTR) : pas encore lu.');
});

test('a scale measurement is refused with the first reason that applies', () => {
  const alive = { alive: true, connected: true };
  const cases = [
    [{ demo: true, alive: true }, { tx: 1 }, 'Inutile en mode démo : le poste virtuel est exact.'],
    [{ connected: true }, {}, 'Le poste n\'est pas relié.'],
    [{}, { vfo: 1 }, 'Le poste n\'est pas relié.'],
    [alive, { vfo: 1, tx: 1 }, 'Passez sur le VFO A pour mesurer.'],
    [alive, { vfo: 0, tx: 1 }, 'Pas pendant l\'émission.'],
    [alive, { vfo: 0, tx: 0 }, null],
    [alive, {}, null],
  ];
  for (const [conn, state, text] of cases) {
    assert.equal(cal.scaleRefusal(conn, state), text, JSON.stringify([conn, state]));
  }
});

test('a measured scale is stored to three decimals and reported in percent with a comma', () => {
  const r = cal.scaleMeasured(1.08249, 850 / 790);
  assert.equal(r.scaleK, 1.082);
  assert.equal(r.text, 'Mesuré : 108,2 % (avant : 107,6 %).');
  assert.equal(cal.scaleMeasured(1.1, 1.05).text, 'Mesuré : 110,0 % (avant : 105,0 %).');
});

test('F2 looks upward in LSB, downward in USB, and not at all elsewhere', () => {
  const cases = [['LSB', 1], ['USB', -1], ['CW-U', 0], ['AM', 0], ['DATA-U', 0], ['', 0]];
  for (const [mode, dir] of cases) assert.equal(cal.gapDirection(mode), dir, mode);
});

test('capture file: name, measurement fields, spectrum data that cannot overwrite them', () => {
  const now = new Date(Date.UTC(2026, 11, 15, 6, 0, 0, 123));
  const file = cal.captureFile({
    version: '8.3', rx: 14230000, mode: 'USB', gap: 243.7, gapCal: [250, 260], now,
    data: { low: 14180000, high: 14280000, avg: [1.5, 2], app: 'other', gap: 1 },
  });
  assert.equal(file.name, 'spectre-14230000-' + now.getTime() + '.json');
  const rec = JSON.parse(file.text);
  assert.equal(rec.app, '710 Tavrin2');
  assert.equal(rec.version, '8.3');
  assert.equal(rec.at, '2026-12-15T06:00:00.123Z');
  assert.equal(rec.vfo, 14230000);
  assert.equal(rec.mode, 'USB');
  assert.equal(rec.gap, 243.7, 'unrounded');
  assert.deepEqual(rec.gapCal, [250, 260]);
  assert.equal(rec.low, 14180000);
  assert.deepEqual(rec.avg, [1.5, 2]);

  const none = JSON.parse(cal.captureFile({ rx: 7100000, mode: 'LSB', gap: undefined, now }).text);
  assert.equal(none.gap, null);
  assert.deepEqual(none.gapCal, []);
});
