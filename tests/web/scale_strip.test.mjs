import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const s = await load('core/scale_strip');

test('major ticks are the first step at least 92 px apart; minor ticks divide by 5, or 4 for steps beginning with 2', () => {
  const cases = [
    // span Hz, width px, major step, minor divisions
    [100000, 1770, 10000, 5],
    [1000, 1770, 100, 5],
    [20000, 1770, 2000, 4],
    [50000, 1770, 5000, 5],
    [1000000, 1770, 100000, 5],
    [1000000, 400, 250000, 5],
    [5000, 1770, 500, 5],
    [100000, 900, 20000, 4],
    [20000000, 100, 1000000, 5],
  ];
  for (const [span, w, step, div] of cases) {
    assert.equal(s.majorStep(span, w), step, `step for ${span} Hz on ${w} px`);
    assert.equal(s.minorDivisions(step), div, `minor divisions of ${step}`);
  }
  assert.equal(s.minorDivisions(25000), 5);
  assert.equal(s.minorDivisions(2500), 5);
  assert.deepEqual(s.ticksIn(7046203, 7153797, 20000), [7060000, 7080000, 7100000, 7120000, 7140000]);
});
