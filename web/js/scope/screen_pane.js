// A pane of the scope view (the spectrum or the waterfall) on the screen: two canvases of the
// page, the pane's own and an opaque one over it. Where the browser composites in software, an
// opaque canvas lets it leave out whatever lies under the pane instead of blending the whole pane
// again over the panels beneath at every frame.
// A skin that cuts the view's corners cuts them on the pane's outer edge (the spectrum's top,
// the waterfall's bottom), and there they must show what is behind the view. The opaque canvas
// then stops short of that edge by the cut, and the pane's own canvas, transparent, holds only
// the band along it, its corners cleared (the page's style shows that band at the edge): the
// blended area is that band instead of the whole pane.
import { cutCorners } from './pane_kit.js';

export class ScreenPane {
  // edge: 'top' or 'bottom', the pane's outer edge.
  constructor(own, body, edge) {
    this.own = own;
    this.body = body;
    this.top = edge === 'top';
    this.ownCtx = own.getContext('2d');
    this.bodyCtx = body.getContext('2d', { alpha: false });
    this.w = 0;
    this.h = 0;
    this.cut = 0;
    // Rows of the pane on each canvas: [context, first row of the pane it holds, rows].
    this.parts = [];
  }

  // The pane's size and the cut of its corners, in canvas pixels.
  place(w, h, cut) {
    const c = Math.max(0, Math.min(Math.round(cut), h));
    if (w === this.w && h === this.h && c === this.cut) return;
    Object.assign(this, { w, h, cut: c });
    // Setting a canvas's size clears it, even to the same size.
    const size = (cv, cw, ch) => {
      if (cv.width !== cw || cv.height !== ch) { cv.width = cw; cv.height = ch; }
    };
    size(this.body, Math.max(1, w), Math.max(1, h - c));
    size(this.own, c ? Math.max(1, w) : 1, Math.max(1, c));
    this.parts = [[this.bodyCtx, this.top ? c : 0, h - c], [this.ownCtx, this.top ? 0 : h - c, c]]
      .filter(([, , rows]) => rows > 0);
  }

  // draw(ctx) paints the pane in its own coordinates: once per canvas, each showing its rows,
  // on those that show some of rows y0..y1 (what changed), as a canvas drawn on is shown again.
  paint(draw, y0 = 0, y1 = this.h) {
    for (const [ctx, from, rows] of this.parts) {
      if (y1 <= from || y0 >= from + rows) continue;
      ctx.save();
      if (from) ctx.translate(0, -from);
      draw(ctx);
      ctx.restore();
      if (ctx === this.ownCtx) cutCorners(ctx, this.w, rows, rows, this.top, !this.top);
    }
  }

  // The pane's pixels as shown, {width, height, data}, from its canvases.
  pixels(x = 0, y = 0, w = this.w, h = this.h) {
    const data = new Uint8ClampedArray(Math.max(0, w * h * 4));
    for (const [ctx, from, rows] of this.parts) {
      const y0 = Math.max(y, from);
      const y1 = Math.min(y + h, from + rows);
      if (y1 <= y0 || w <= 0) continue;
      data.set(ctx.getImageData(x, y0 - from, w, y1 - y0).data.subarray(0, w * (y1 - y0) * 4), (y0 - y) * w * 4);
    }
    return { width: this.w, height: this.h, data };
  }
}
