// Amateur band plan and FT8/FT4 calling frequencies drawn under the spectrum. No DOM here.

// Each kind's name, as a text id.
export const PLAN_NAMES = {
  cw: 'plan.cw',
  digi: 'plan.digi',
  ssb: 'plan.ssb',
  beacon: 'plan.beacon',
  sat: 'plan.sat',
  fm: 'plan.fm',
};

export const PLAN_COLORS = Object.fromEntries(Object.keys(PLAN_NAMES).map((k) => [k, '#14171c']));

const seg = (low, high, kind) => ({ low, high, kind });

// Segments [low, high) in Hz, in increasing order.
export const PLAN = [
  seg(1810000, 1838000, 'cw'), seg(1838000, 1843000, 'digi'), seg(1843000, 2000000, 'ssb'),
  seg(3500000, 3570000, 'cw'), seg(3570000, 3600000, 'digi'), seg(3600000, 3800000, 'ssb'),
  seg(5351500, 5354000, 'cw'), seg(5354000, 5366000, 'ssb'), seg(5366000, 5366500, 'digi'),
  seg(7000000, 7040000, 'cw'), seg(7040000, 7060000, 'digi'), seg(7060000, 7200000, 'ssb'),
  seg(10100000, 10130000, 'cw'), seg(10130000, 10150000, 'digi'),
  seg(14000000, 14070000, 'cw'), seg(14070000, 14099000, 'digi'), seg(14099000, 14101000, 'beacon'),
  seg(14101000, 14350000, 'ssb'),
  seg(18068000, 18095000, 'cw'), seg(18095000, 18109000, 'digi'), seg(18109000, 18111000, 'beacon'),
  seg(18111000, 18168000, 'ssb'),
  seg(21000000, 21070000, 'cw'), seg(21070000, 21149000, 'digi'), seg(21149000, 21151000, 'beacon'),
  seg(21151000, 21450000, 'ssb'),
  seg(24890000, 24915000, 'cw'), seg(24915000, 24929000, 'digi'), seg(24929000, 24931000, 'beacon'),
  seg(24931000, 24990000, 'ssb'),
  seg(28000000, 28070000, 'cw'), seg(28070000, 28190000, 'digi'), seg(28190000, 28225000, 'beacon'),
  seg(28225000, 29200000, 'ssb'), seg(29200000, 29300000, 'digi'), seg(29300000, 29510000, 'sat'),
  seg(29510000, 29700000, 'fm'),
  seg(50000000, 50100000, 'cw'), seg(50100000, 50500000, 'ssb'), seg(50500000, 52000000, 'fm'),
  seg(70000000, 70500000, 'ssb'),
];

const spot = (f, mode) => ({ f, mode });

export const DIGI = [
  spot(1840000, 'FT8'), spot(3573000, 'FT8'), spot(3575000, 'FT4'), spot(5357000, 'FT8'),
  spot(7047500, 'FT4'), spot(7074000, 'FT8'), spot(10136000, 'FT8'), spot(10140000, 'FT4'),
  spot(14074000, 'FT8'), spot(14080000, 'FT4'), spot(18100000, 'FT8'), spot(18104000, 'FT4'),
  spot(21074000, 'FT8'), spot(21140000, 'FT4'), spot(24915000, 'FT8'), spot(24919000, 'FT4'),
  spot(28074000, 'FT8'), spot(28180000, 'FT4'), spot(50313000, 'FT8'), spot(50318000, 'FT4'),
  spot(70154000, 'FT8'),
];

// Kind of the segment holding f, or undefined between segments.
export function planAt(f) {
  return PLAN.find((s) => s.low <= f && f < s.high)?.kind;
}
