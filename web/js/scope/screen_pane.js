// A pane of the scope view (the spectrum or the waterfall) on the screen: two canvases of the
// page, the same size, one over the other. The upper one is opaque: where the browser composites
// in software it then leaves out whatever lies under the pane, instead of blending the whole pane
// again over the panels beneath at every frame. A skin that cuts the view's corners hides it (the
// corners must show what is behind the view) and the pane is drawn on the lower one, whose
// corners the renderer clears.
export class ScreenPane {
  constructor(own, body) {
    this.own = own;
    this.body = body;
    this.ownCtx = own.getContext('2d');
    this.bodyCtx = body.getContext('2d', { alpha: false });
    this.cut = false;
  }

  // The context to draw on.
  get ctx() { return this.cut ? this.ownCtx : this.bodyCtx; }

  resize(w, h) {
    for (const cv of [this.own, this.body]) {
      cv.width = Math.max(1, w);
      cv.height = Math.max(1, h);
    }
  }
}
