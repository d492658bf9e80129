// How many images a second the spectrum and the S-meter may show: every animation frame (0), or
// at most 30 or 15. The operator's setting for a machine where drawing costs too much. No DOM.

export const FRAME_CAPS = Object.freeze([0, 30, 15]);

export const frameCapOf = (v) => (FRAME_CAPS.includes(v) ? v : 0);

// A frame that comes this early (ms) still counts as on time: animation frames jitter, and one a
// hair before the period must not wait for the next one, which would halve the rate.
const SLACK = 4;

// Picks the animation frames that may draw under a cap. The drawings' motion is timed, not
// counted in frames, so skipped frames change how often it is shown, not how it moves.
export class FramePace {
  constructor(cap = 0) {
    this.setCap(cap);
  }

  setCap(cap) {
    this.cap = frameCapOf(cap);
    this.next = -Infinity;
  }

  // t: the animation frame's time (ms). True when it may draw; the next one is then due a
  // period after the time this one was due, or a period from now after a gap.
  due(t) {
    if (!this.cap) return true;
    if (t + SLACK < this.next) return false;
    const period = 1000 / this.cap;
    this.next = this.next + period > t ? this.next + period : t + period;
    return true;
  }
}
