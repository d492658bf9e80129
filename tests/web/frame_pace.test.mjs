import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const { FramePace, frameCapOf, FRAME_CAPS } = await load('core/frame_pace');

// Animation frame times of a display at `hz` over `ms`, each moved by up to ±jitter ms
// (a fixed pattern, so the case is the same every run).
function frames(hz, ms, jitter = 0) {
  const out = [];
  for (let k = 0, t = 0; t < ms; k++, t = (k * 1000) / hz) out.push(t + jitter * Math.sin(k * 2.7));
  return out;
}

test('a cap draws as many images a second as it says, evenly, on any display', () => {
  for (const hz of [60, 75, 120, 144]) {
    for (const cap of [30, 15]) {
      const pace = new FramePace(cap);
      const drawn = frames(hz, 4000, 1.5).filter((t) => pace.due(t));
      const what = `${cap} a second at ${hz} Hz`;
      assert.ok(Math.abs(drawn.length - 4 * cap) <= 2, `${what}: ${drawn.length} in 4 s`);
      // No two close together: that would be a burst the cap is there to avoid. Where the
      // display's rate is no multiple of the cap, gaps alternate around the period.
      const gaps = drawn.slice(1).map((t, i) => t - drawn[i]);
      assert.ok(Math.min(...gaps) > 0.6 * (1000 / cap), `${what}: shortest gap ${Math.min(...gaps)} ms`);
    }
  }
});

test('full rate draws every frame; after a pause the pace starts again without a burst', () => {
  const full = new FramePace(0);
  assert.ok(frames(60, 1000).every((t) => full.due(t)));
  const pace = new FramePace(30);
  for (const t of frames(60, 500)) pace.due(t);
  // Frames stop for two seconds (the page was hidden), then come again.
  const after = frames(60, 1000).map((t) => t + 2500).filter((t) => pace.due(t));
  assert.equal(after[0], 2500, 'the first frame back draws');
  assert.ok(Math.abs(after.length - 30) <= 1, `${after.length} in the second after`);
  // A new cap applies from the next frame.
  pace.setCap(15);
  assert.equal(pace.due(4000), true);
  assert.equal(pace.due(4040), false);
  assert.equal(pace.due(4067), true);
});

test('only the offered caps are taken', () => {
  assert.deepEqual(FRAME_CAPS, [0, 30, 15]);
  for (const v of [30, 15, 0]) assert.equal(frameCapOf(v), v);
  for (const v of [60, '30', null, undefined, -1, 29.5]) assert.equal(frameCapOf(v), 0, String(v));
});
