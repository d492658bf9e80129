// A canvas that is not on the page: off-screen where the browser has that (always in a worker),
// else a detached canvas element.
export function newCanvas(w, h) {
  w = Math.max(1, w);
  h = Math.max(1, h);
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
  const cv = document.createElement('canvas');
  cv.width = w;
  cv.height = h;
  return cv;
}
