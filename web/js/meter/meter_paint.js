// Painting helpers shared by the S-meter's looks: glows cast from out of sight, scale labels that
// make room for each other, and still pictures painted once per mode and size.
import { newCanvas } from '../ui/surface.js';
import { fitLabels } from '../core/meter_core.js';

// Paints only the blurred shadow of a shape: the shape itself is drawn out of sight and its
// shadow cast back into view.
export function castGlow(g, w, color, blur, shape) {
  const off = w + 4 * blur;
  g.shadowColor = color;
  g.shadowBlur = blur;
  g.shadowOffsetX = off;
  g.fillStyle = '#000';
  g.translate(-off, 0);
  g.beginPath();
  shape(g);
  g.fill();
}

// A canvas holding only that glow.
export function glowOnly(w, h, color, blur, shape) {
  const cv = newCanvas(w, h);
  castGlow(cv.getContext('2d'), w, color, blur, shape);
  return cv;
}

// Scale labels at the height y (or each at its own y), those that would print over each
// other shrunk or left out.
export function writeLabels(r, ctx, labels, font, y) {
  const R = r.ratio;
  const measure = (text, size) => {
    ctx.font = font(size);
    ctx.textAlign = 'left';
    const t = ctx.measureText(text);
    const ink = t.actualBoundingBoxRight > 0;
    return { width: t.width, left: ink ? -t.actualBoundingBoxLeft : 0, right: ink ? t.actualBoundingBoxRight : t.width };
  };
  for (const l of fitLabels(labels, measure, R / 2, (size) => Math.max(10 * R, 0.8 * size))) {
    if (!l) continue;
    ctx.font = font(l.size);
    ctx.textAlign = l.align;
    ctx.fillStyle = l.color;
    ctx.fillText(l.text, l.x, l.y ?? y);
  }
  ctx.textAlign = 'left';
}

// A picture that changes only with the mode and the size, painted once into its own canvas.
export function stillCanvas(r, kind, paint) {
  const { w, h, ratio: R, n } = r;
  const key = [kind, w, h, R, n.mode].join('|');
  if (r.stillOf?.key !== key) {
    const cv = newCanvas(w, h);
    paint(cv.getContext('2d'));
    r.stillOf = { key, cv };
  }
  return r.stillOf.cv;
}
