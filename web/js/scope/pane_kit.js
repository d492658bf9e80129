// Small pieces the scope's painters share: the dB window's vertical position, the cut corners of
// a skin, and the shaped line reduced to what a canvas of some width can show.
import { BINS } from '../core/scope_options.js';
import { groupMax, perPixelMax } from '../core/line_ops.js';

// The y of level v in the dB window win ({bottom, top}) on a pane h pixels high.
export function yOf(v, win, h) {
  return h - ((v - win.bottom) / (win.top - win.bottom)) * h;
}

// A skin with cut corners has them cleared on the canvases that reach them (the spectrum at
// the top, the waterfall at the bottom, the scale where the other is hidden), so that what
// lies behind the view shows there. Clipping the live canvases in the page instead costs the
// compositor a masked redraw of the whole view on every frame. c: the cut in canvas pixels.
export function cutCorners(ctx, w, h, c, top, bottom) {
  if (!(c > 0) || !(top || bottom)) return;
  ctx.save();
  ctx.globalCompositeOperation = 'destination-out';
  ctx.beginPath();
  const corner = (x, y, dx, dy) => { ctx.moveTo(x, y); ctx.lineTo(x + dx * c, y); ctx.lineTo(x, y + dy * c); ctx.closePath(); };
  if (top) { corner(0, 0, 1, 1); corner(w, 0, -1, 1); }
  if (bottom) { corner(0, h, 1, -1); corner(w, h, -1, -1); }
  ctx.fill();
  ctx.restore();
}

// The shaped line reduced to what the canvas can show: groups of `def` points as their maximum,
// then, on fewer pixels than groups, the maximum per pixel. Its points are in v and x (index
// units); reduce() gives their count.
export class LineReducer {
  constructor() {
    this.v = new Float32Array(BINS);
    this.x = new Float32Array(BINS);
    this.pxV = new Float32Array(BINS);
    this.pxX = new Float32Array(BINS);
  }

  reduce(src, def, w) {
    let count = groupMax(src, def, this.v, this.x);
    if (w < count) {
      count = perPixelMax(this.v, this.x, count, w, this.pxV, this.pxX);
      this.v.set(this.pxV.subarray(0, count));
      this.x.set(this.pxX.subarray(0, count));
    }
    return count;
  }
}
