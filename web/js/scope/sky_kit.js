// Drawing pieces the background pictures share: a seeded random source, gradients, stars and
// planets, simple shapes, trees and antennas. Only drawing.

export function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function vgrad(ctx, h, stops) {
  const g = ctx.createLinearGradient(0, 0, 0, h);
  for (const [p, c] of stops) g.addColorStop(p, c);
  return g;
}

export function stars(ctx, w, h, r, count, dpr) {
  for (let i = 0; i < count; i++) {
    const b = r();
    ctx.fillStyle = `rgba(${200 + 55 * r() | 0},${210 + 45 * r() | 0},255,${0.25 + 0.7 * b * b})`;
    const s = (b > 0.93 ? 1.6 : 0.8) * dpr;
    ctx.fillRect(r() * w, r() * h, s, s);
  }
}

export function galaxy(ctx, x, y, rx, ry, rot, color) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(rot);
  ctx.scale(1, ry / rx);
  const g = ctx.createRadialGradient(0, 0, 0, 0, 0, rx);
  g.addColorStop(0, color.replace('A', '0.55'));
  g.addColorStop(0.3, color.replace('A', '0.18'));
  g.addColorStop(1, color.replace('A', '0'));
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.arc(0, 0, rx, 0, Math.PI * 2);
  ctx.fill();
  ctx.restore();
}

export function planet(ctx, x, y, rad, body, ring) {
  const g = ctx.createRadialGradient(x - rad * 0.4, y - rad * 0.4, rad * 0.1, x, y, rad);
  g.addColorStop(0, body[0]);
  g.addColorStop(1, body[1]);
  if (ring) {
    ctx.strokeStyle = ring;
    ctx.lineWidth = rad * 0.12;
    ctx.beginPath();
    ctx.ellipse(x, y, rad * 2.1, rad * 0.45, -0.25, Math.PI, Math.PI * 2);
    ctx.stroke();
  }
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.arc(x, y, rad, 0, Math.PI * 2);
  ctx.fill();
  if (ring) {
    ctx.beginPath();
    ctx.ellipse(x, y, rad * 2.1, rad * 0.45, -0.25, 0, Math.PI);
    ctx.stroke();
  }
}

export function fillPath(ctx, fill, pts) {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
  ctx.fill();
}

export function disc(ctx, x, y, rad, fill) {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0.1, rad), 0, Math.PI * 2);
  ctx.fill();
}

export function glow(ctx, x, y, rad, color) {
  const g = ctx.createRadialGradient(x, y, 0, x, y, rad);
  g.addColorStop(0, color);
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fillRect(x - rad, y - rad, 2 * rad, 2 * rad);
}

// A ridge line across the picture, filled down to the bottom.
export function ridge(ctx, w, h, r, base, amp, fill, steps = 48) {
  const pts = [0, h];
  let y = base;
  for (let i = 0; i <= steps; i++) {
    y += (r() - 0.5) * amp;
    y += (base - y) * 0.25;
    pts.push((w * i) / steps, y);
  }
  pts.push(w, h);
  fillPath(ctx, fill, pts);
}

// Later drawing stays inside the circle until the caller's restore().
export function clipCircle(ctx, x, y, rad) {
  ctx.save();
  ctx.beginPath();
  ctx.arc(x, y, rad, 0, Math.PI * 2);
  ctx.clip();
}

export function line(ctx, color, width, pts) {
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
  ctx.stroke();
}

export function skyFill(ctx, w, h, stops) {
  ctx.fillStyle = vgrad(ctx, h, stops);
  ctx.fillRect(0, 0, w, h);
}

// The darkening that keeps the trace readable over a picture.
export function shade(ctx, w, h) {
  skyFill(ctx, w, h, [[0, 'rgba(0,0,8,.16)'], [0.5, 'rgba(0,0,8,.28)'], [1, 'rgba(0,0,8,.60)']]);
}

export function palm(ctx, x, base, tall, lean, u, color) {
  const tx = x + lean, ty = base - tall;
  ctx.strokeStyle = color;
  ctx.lineWidth = 5 * u;
  ctx.beginPath();
  ctx.moveTo(x, base);
  ctx.quadraticCurveTo(x + lean * 0.2, base - tall * 0.6, tx, ty);
  ctx.stroke();
  ctx.lineWidth = 3 * u;
  for (let k = 0; k < 7; k++) {
    const a = Math.PI * (0.05 + k / 6.7);
    const len = tall * 0.45;
    ctx.beginPath();
    ctx.moveTo(tx, ty);
    ctx.quadraticCurveTo(tx - Math.cos(a) * len * 0.6, ty - Math.sin(a) * len * 0.5,
      tx - Math.cos(a) * len, ty - Math.sin(a) * len * 0.2 + len * 0.35);
    ctx.stroke();
  }
}

export function fir(ctx, x, base, tall, fill) {
  for (let k = 0; k < 3; k++) {
    const top = base - tall + k * tall * 0.25;
    const half = tall * (0.2 + k * 0.1);
    fillPath(ctx, fill, [x, top, x + half, top + tall * 0.4, x - half, top + tall * 0.4]);
  }
}

// A dish antenna facing up and to the left, on its pedestal.
export function dishAntenna(ctx, x, base, size, face, frame, u) {
  fillPath(ctx, frame, [x - size * 0.12, base, x + size * 0.12, base, x + size * 0.03, base - size * 0.55,
    x - size * 0.03, base - size * 0.55]);
  const cy = base - size * 0.75;
  ctx.save();
  ctx.translate(x, cy);
  ctx.rotate(-0.6);
  const g = ctx.createLinearGradient(-size * 0.5, 0, size * 0.5, 0);
  g.addColorStop(0, face[0]);
  g.addColorStop(1, face[1]);
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.ellipse(0, 0, size * 0.5, size * 0.18, 0, 0, Math.PI * 2);
  ctx.fill();
  line(ctx, frame, 1.5 * u, [-size * 0.45, 0, 0, -size * 0.42, size * 0.45, 0]);
  disc(ctx, 0, -size * 0.42, size * 0.03, frame);
  ctx.restore();
}
