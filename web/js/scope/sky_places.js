// Background pictures of places: a shack, a tropical camp, a jungle, a temple, a cockpit, the
// polar ice, a big dish, and the synthwave horizon. Only drawing.
import { stars, galaxy, planet, fillPath, disc, glow, ridge, line, skyFill, shade, palm } from './sky_kit.js';

function shack(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#2a1c14'], [0.62, '#4a3222'], [0.63, '#1c120c'], [1, '#0c0806']]);
  glow(ctx, w * 0.15, h * 0.1, h * 0.9, 'rgba(255,190,110,.35)');
  const cards = ['#e8d080', '#80b0e0', '#e09080', '#a0d0a0', '#f0f0f0', '#d0a0e0'];
  for (let i = 0; i < 14; i++) {
    const x = w * (0.3 + 0.045 * i + 0.01 * r()), y = h * (0.08 + (i % 2) * 0.17 + 0.04 * r());
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate((r() - 0.5) * 0.25);
    ctx.fillStyle = cards[i % cards.length];
    ctx.fillRect(0, 0, h * 0.14, h * 0.09);
    ctx.restore();
  }
  ctx.fillStyle = '#1e3a5a';
  ctx.fillRect(w * 0.04, h * 0.08, w * 0.2, h * 0.3);
  for (let i = 0; i < 5; i++) disc(ctx, w * (0.06 + 0.16 * r()), h * (0.12 + 0.22 * r()), h * (0.03 + 0.04 * r()), '#4a7a48');
  ctx.fillStyle = '#3a2414';
  ctx.fillRect(0, h * 0.62, w, h * 0.05);
  const rig = (x, y, bw, bh, display) => {
    ctx.fillStyle = '#16181c';
    ctx.fillRect(x, y, bw, bh);
    ctx.fillStyle = display;
    ctx.fillRect(x + bw * 0.08, y + bh * 0.15, bw * 0.35, bh * 0.3);
    glow(ctx, x + bw * 0.25, y + bh * 0.3, bw * 0.3, display.replace('rgb', 'rgba').replace(')', ',.35)'));
    disc(ctx, x + bw * 0.7, y + bh * 0.55, bh * 0.28, '#2a2c32');
    disc(ctx, x + bw * 0.7, y + bh * 0.55, bh * 0.2, '#0c0d10');
    for (let k = 0; k < 5; k++) disc(ctx, x + bw * (0.1 + k * 0.07), y + bh * 0.75, bh * 0.05, '#5a5e68');
  };
  rig(w * 0.3, h * 0.4, w * 0.2, h * 0.22, 'rgb(255,170,40)');
  rig(w * 0.53, h * 0.46, w * 0.14, h * 0.16, 'rgb(80,200,255)');
  line(ctx, '#101010', 3 * u, [w * 0.78, h * 0.62, w * 0.78, h * 0.4, w * 0.8, h * 0.36]);
  disc(ctx, w * 0.805, h * 0.34, h * 0.04, '#202226');
  line(ctx, '#2a1c10', 4 * u, [w * 0.9, h * 0.62, w * 0.93, h * 0.3, w * 0.88, h * 0.2]);
  glow(ctx, w * 0.88, h * 0.24, h * 0.4, 'rgba(255,210,130,.45)');
}

function tropic(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#2a1a4a'], [0.4, '#e0506a'], [0.62, '#ffb050'], [0.63, '#1a3a5a'], [1, '#0a1a2a']]);
  glow(ctx, w * 0.55, h * 0.62, h * 0.7, 'rgba(255,200,90,.6)');
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, w, h * 0.625);
  ctx.clip();
  disc(ctx, w * 0.55, h * 0.62, h * 0.16, '#ffd870');
  ctx.restore();
  for (let i = 0; i < 12; i++) {
    ctx.fillStyle = `rgba(255,210,120,${0.5 - i * 0.035})`;
    const half = h * (0.12 - i * 0.006);
    ctx.fillRect(w * 0.55 - half, h * (0.64 + i * 0.02), half * 2, 1.5 * u);
  }
  fillPath(ctx, '#2a1c14', [0, h, 0, h * 0.8, w * 0.3, h * 0.76, w * 0.6, h * 0.84, w, h * 0.78, w, h]);
  fillPath(ctx, '#120a08', [w * 0.28, h * 0.78, w * 0.34, h * 0.62, w * 0.4, h * 0.8]);
  line(ctx, '#120a08', 2 * u, [w * 0.43, h * 0.8, w * 0.43, h * 0.35]);
  line(ctx, 'rgba(20,10,8,.8)', u, [w * 0.43, h * 0.37, w * 0.2, h * 0.62, w * 0.43, h * 0.37, w * 0.5, h * 0.7]);
  palm(ctx, w * 0.08, h * 0.82, h * 0.6, w * 0.05, u, '#0c0606');
  palm(ctx, w * 0.16, h * 0.8, h * 0.45, -w * 0.02, u, '#0c0606');
  palm(ctx, w * 0.88, h * 0.8, h * 0.55, -w * 0.05, u, '#0c0606');
}

function jungle(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#0a2a14'], [0.5, '#1a4a24'], [1, '#06140a']]);
  const greens = ['#0e3a18', '#16502a', '#1f6a30', '#2a8040', '#0a2a10'];
  for (let layer = 0; layer < 4; layer++) {
    for (let i = 0; i < 70; i++) {
      const x = r() * w, y = h * (layer * 0.2 + 0.3 * r());
      ctx.save();
      ctx.translate(x, y);
      ctx.rotate(r() * 6.28);
      ctx.fillStyle = greens[(layer + i) % greens.length];
      ctx.beginPath();
      ctx.ellipse(0, 0, h * (0.05 + 0.04 * r()), h * 0.015, 0, 0, Math.PI * 2);
      ctx.fill();
      ctx.restore();
    }
  }
  for (const x of [0.12, 0.86]) {
    fillPath(ctx, '#1a120a', [w * x - 8 * u, h, w * x - 4 * u, 0, w * x + 6 * u, 0, w * x + 10 * u, h]);
  }
  ctx.strokeStyle = '#0a2a10';
  ctx.lineWidth = 2 * u;
  for (let i = 0; i < 12; i++) {
    const x = r() * w;
    ctx.beginPath();
    ctx.moveTo(x, 0);
    ctx.bezierCurveTo(x + 20 * u, h * 0.3, x - 20 * u, h * 0.5, x + 5 * u, h * (0.4 + 0.3 * r()));
    ctx.stroke();
  }
  ctx.strokeStyle = '#d0c8a0';
  ctx.lineWidth = u;
  ctx.beginPath();
  ctx.moveTo(w * 0.12, h * 0.12);
  ctx.quadraticCurveTo(w * 0.5, h * 0.3, w * 0.86, h * 0.1);
  ctx.stroke();
  line(ctx, '#d0c8a0', u, [w * 0.49, h * 0.21, w * 0.52, h * 0.62]);
  ctx.fillStyle = '#3a2a18';
  ctx.fillRect(w * 0.42, h * 0.7, w * 0.2, h * 0.04);
  ctx.fillRect(w * 0.44, h * 0.74, 4 * u, h * 0.26);
  ctx.fillRect(w * 0.6, h * 0.74, 4 * u, h * 0.26);
  ctx.fillStyle = '#141414';
  ctx.fillRect(w * 0.5, h * 0.62, w * 0.09, h * 0.08);
  ctx.fillStyle = '#ffb040';
  ctx.fillRect(w * 0.51, h * 0.64, w * 0.035, h * 0.025);
  glow(ctx, w * 0.53, h * 0.65, h * 0.35, 'rgba(255,180,60,.4)');
  disc(ctx, w * 0.45, h * 0.55, h * 0.05, '#0c0a06');
  fillPath(ctx, '#0c0a06', [w * 0.42, h * 0.72, w * 0.43, h * 0.6, w * 0.47, h * 0.6, w * 0.49, h * 0.68, w * 0.5, h * 0.72]);
}

function temple(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#0a1420'], [0.6, '#2a4048'], [1, '#0a140e']]);
  disc(ctx, w * 0.78, h * 0.2, h * 0.08, '#e8ecd8');
  glow(ctx, w * 0.78, h * 0.2, h * 0.5, 'rgba(220,235,220,.25)');
  const cx = w * 0.5, base = h * 0.85;
  for (let k = 0; k < 6; k++) {
    const half = h * (0.62 - k * 0.09), y = base - k * h * 0.09;
    ctx.fillStyle = k % 2 ? '#56584a' : '#4a4c40';
    ctx.fillRect(cx - half, y - h * 0.09, half * 2, h * 0.09);
    line(ctx, 'rgba(20,24,18,.7)', u, [cx - half, y, cx + half, y]);
  }
  ctx.fillStyle = '#3a3c32';
  ctx.fillRect(cx - h * 0.1, base - h * 0.66, h * 0.2, h * 0.12);
  ctx.fillStyle = '#0a0c08';
  ctx.fillRect(cx - h * 0.035, base - h * 0.62, h * 0.07, h * 0.08);
  for (let k = 0; k < 12; k++) {
    const y = base - k * h * 0.045;
    line(ctx, 'rgba(30,32,26,.9)', u, [cx - h * 0.07, y, cx + h * 0.07, y]);
  }
  ctx.strokeStyle = 'rgba(20,60,24,.9)';
  ctx.lineWidth = 2 * u;
  for (let i = 0; i < 10; i++) {
    const x = cx + (r() - 0.5) * h * 1.1;
    ctx.beginPath();
    ctx.moveTo(x, base - h * (0.3 + 0.3 * r()));
    ctx.quadraticCurveTo(x + 10 * u, base - h * 0.2, x - 4 * u, base - h * 0.05 * r());
    ctx.stroke();
  }
  for (const side of [0, 1]) {
    for (let i = 0; i < 5; i++) {
      const x = side ? w * (0.8 + 0.2 * r()) : w * 0.2 * r();
      disc(ctx, x, h * (0.3 + 0.3 * r()), h * (0.12 + 0.1 * r()), i % 2 ? '#0c2010' : '#081a0c');
    }
  }
  ridge(ctx, w, h, r, h * 0.88, h * 0.03, '#061008');
  skyFill(ctx, w, h, [[0.55, 'rgba(180,200,190,0)'], [0.8, 'rgba(180,200,190,.22)'], [1, 'rgba(180,200,190,0)']]);
}

function cockpit(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#1a4a8a'], [0.45, '#8ab8e0'], [0.46, '#5a6a50'], [1, '#2a3424']]);
  for (let i = 0; i < 6; i++) galaxy(ctx, r() * w, h * (0.15 + 0.2 * r()), h * 0.4, h * 0.05, 0, 'rgba(255,255,255,A)');
  const hud = 'rgba(80,255,120,.85)';
  const cx = w / 2, cy = h * 0.42;
  ctx.strokeStyle = hud;
  ctx.lineWidth = 1.5 * u;
  ctx.beginPath();
  ctx.arc(cx, cy, h * 0.06, 0, Math.PI * 2);
  ctx.stroke();
  for (let k = -2; k <= 2; k++) {
    if (!k) continue;
    const y = cy - k * h * 0.1;
    line(ctx, hud, 1.5 * u, [cx - h * 0.3, y, cx - h * 0.12, y]);
    line(ctx, hud, 1.5 * u, [cx + h * 0.12, y, cx + h * 0.3, y]);
  }
  line(ctx, hud, 1.5 * u, [cx - h * 0.45, cy, cx - h * 0.1, cy]);
  line(ctx, hud, 1.5 * u, [cx + h * 0.1, cy, cx + h * 0.45, cy]);
  for (let k = -8; k <= 8; k++) line(ctx, hud, u, [cx + k * h * 0.04, h * 0.06, cx + k * h * 0.04, h * (k % 2 ? 0.08 : 0.1)]);
  ctx.fillStyle = '#14161a';
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(w * 0.12, 0);
  ctx.quadraticCurveTo(w * 0.05, h * 0.4, w * 0.2, h * 0.72);
  ctx.lineTo(0, h * 0.72);
  ctx.moveTo(w, 0);
  ctx.lineTo(w * 0.88, 0);
  ctx.quadraticCurveTo(w * 0.95, h * 0.4, w * 0.8, h * 0.72);
  ctx.lineTo(w, h * 0.72);
  ctx.fill();
  fillPath(ctx, '#1c1e22', [0, h, 0, h * 0.7, w * 0.2, h * 0.66, w * 0.8, h * 0.66, w, h * 0.7, w, h]);
  const screens = [[0.25, '#1a5a2a'], [0.4, '#102a4a'], [0.55, '#102a4a'], [0.7, '#4a3a10']];
  for (const [fx, c] of screens) {
    ctx.fillStyle = '#050607';
    ctx.fillRect(w * fx - 4 * u, h * 0.72 - 4 * u, w * 0.11 + 8 * u, h * 0.22 + 8 * u);
    ctx.fillStyle = c;
    ctx.fillRect(w * fx, h * 0.72, w * 0.11, h * 0.22);
    line(ctx, 'rgba(150,255,170,.5)', u, [w * fx + 4 * u, h * 0.88, w * (fx + 0.03), h * 0.8, w * (fx + 0.06), h * 0.85,
      w * (fx + 0.1), h * 0.76]);
  }
  for (const fx of [0.07, 0.14, 0.86, 0.93]) {
    disc(ctx, w * fx, h * 0.84, h * 0.07, '#050607');
    const a = fx * 20;
    line(ctx, '#e8e8e8', 1.5 * u, [w * fx, h * 0.84, w * fx + h * 0.05 * Math.cos(a), h * 0.84 - h * 0.05 * Math.abs(Math.sin(a))]);
  }
}

function polar(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#6a8ab8'], [0.5, '#e8c8d0'], [0.58, '#f0e0e0'], [0.6, '#1a3a5a'], [1, '#0a1a30']]);
  ridge(ctx, w, h, r, h * 0.55, h * 0.06, '#c8d4e4');
  fillPath(ctx, '#1a3a5a', [0, h * 0.6, w, h * 0.6, w, h, 0, h]);
  for (let i = 0; i < 9; i++) {
    const x = r() * w, y = h * (0.66 + 0.3 * r()), fw = h * (0.15 + 0.3 * r());
    fillPath(ctx, '#e8f0f8', [x - fw, y, x - fw * 0.7, y - fw * 0.12, x + fw * 0.8, y - fw * 0.1, x + fw, y]);
    ctx.fillStyle = '#8ab0c8';
    ctx.fillRect(x - fw, y, fw * 2, fw * 0.06);
  }
  const bx = w * 0.55, by = h * 0.72, s = h * 0.22;
  fillPath(ctx, '#eef2f4', [bx - s * 1.6, by + s * 0.1, bx + s * 1.6, by + s * 0.1, bx + s * 1.3, by - s * 0.1,
    bx - s * 1.3, by - s * 0.1]);
  ctx.fillStyle = '#f4f2ea';
  ctx.beginPath();
  ctx.ellipse(bx, by - s * 0.55, s * 0.85, s * 0.45, 0, 0, Math.PI * 2);
  ctx.fill();
  for (const lx of [-0.6, -0.3, 0.4, 0.65]) ctx.fillRect(bx + lx * s - s * 0.1, by - s * 0.5, s * 0.2, s * 0.55);
  ctx.beginPath();
  ctx.ellipse(bx + s * 0.95, by - s * 0.75, s * 0.32, s * 0.2, -0.35, 0, Math.PI * 2);
  ctx.fill();
  disc(ctx, bx + s * 0.8, by - s * 0.95, s * 0.07, '#f4f2ea');
  disc(ctx, bx + s * 1.24, by - s * 0.85, s * 0.04, '#101010');
  disc(ctx, bx + s * 1.02, by - s * 0.8, s * 0.035, '#101010');
  glow(ctx, bx, by - s * 0.8, s * 1.2, 'rgba(255,255,255,.15)');
}

function bigDish(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#0a0e24'], [0.6, '#4a3a6a'], [0.85, '#e08a5a'], [1, '#2a1a18']]);
  stars(ctx, w, h * 0.5, r, (w * h) / (2500 * u * u), u);
  ridge(ctx, w, h, r, h * 0.9, h * 0.01, '#0c0a10');
  const x = w * 0.55, base = h * 0.92;
  ctx.strokeStyle = '#1a1820';
  ctx.lineWidth = 2 * u;
  for (let k = 0; k < 6; k++) {
    const y = base - k * h * 0.06;
    ctx.beginPath();
    ctx.moveTo(x - h * (0.22 - k * 0.02), y);
    ctx.lineTo(x + h * (0.2 - k * 0.02), y - h * 0.06);
    ctx.moveTo(x + h * (0.22 - k * 0.02), y);
    ctx.lineTo(x - h * (0.2 - k * 0.02), y - h * 0.06);
    ctx.stroke();
  }
  fillPath(ctx, '#1a1820', [x - h * 0.25, base, x - h * 0.1, base - h * 0.38, x + h * 0.1, base - h * 0.38,
    x + h * 0.25, base]);
  ctx.fillStyle = '#1a1820';
  ctx.fillRect(w * 0.75, base - h * 0.1, h * 0.3, h * 0.1);
  const cy = h * 0.36;
  ctx.save();
  ctx.translate(x, cy);
  ctx.rotate(-0.35);
  const g = ctx.createLinearGradient(-h * 0.7, 0, h * 0.7, 0);
  g.addColorStop(0, '#f0ecf4');
  g.addColorStop(1, '#6a6278');
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.ellipse(0, 0, h * 0.7, h * 0.26, 0, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = 'rgba(60,56,70,.5)';
  ctx.lineWidth = u;
  for (let k = 1; k < 5; k++) {
    ctx.beginPath();
    ctx.ellipse(0, 0, h * 0.7 * k / 5, h * 0.26 * k / 5, 0, 0, Math.PI * 2);
    ctx.stroke();
  }
  line(ctx, '#2a2630', 2 * u, [-h * 0.6, -h * 0.1, 0, -h * 0.55, h * 0.6, -h * 0.1]);
  line(ctx, '#2a2630', 2 * u, [0, 0, 0, -h * 0.55]);
  ctx.fillStyle = '#2a2630';
  ctx.fillRect(-h * 0.04, -h * 0.62, h * 0.08, h * 0.1);
  ctx.restore();
}

// An eighties poster: striped sun over a glowing grid floor, a ringed planet above.
export function synthwave(ctx, w, h, u) {
  const hz = h * 0.62;
  skyFill(ctx, w, hz, [[0, 'rgba(40,0,60,.9)'], [1, '#ff3a8a']]);
  const sun = ctx.createLinearGradient(0, hz - h * 0.4, 0, hz);
  sun.addColorStop(0, '#ffe040');
  sun.addColorStop(1, '#ff2a80');
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, w, hz);
  ctx.clip();
  disc(ctx, w * 0.5, hz, h * 0.36, sun);
  ctx.clip();
  ctx.fillStyle = '#3a0a4a';
  for (let k = 0; k < 6; k++) ctx.fillRect(0, hz - h * (0.03 + k * 0.045), w, h * (0.006 + 0.004 * k));
  ctx.restore();
  ctx.fillStyle = '#12002a';
  ctx.fillRect(0, hz, w, h - hz);
  const cx = w / 2;
  for (let i = -24; i <= 24; i++) line(ctx, 'rgba(0,230,255,.6)', u, [cx + i * w * 0.01, hz, cx + i * w * 0.09, h]);
  for (let k = 1; k < 10; k++) {
    const y = hz + (h - hz) * (k / 10) ** 2;
    line(ctx, 'rgba(0,230,255,.6)', u, [0, y, w, y]);
  }
  planet(ctx, w * 0.8, h * 0.22, h * 0.09, ['#7af0ff', '#2a2a8a'], 'rgba(255,120,220,.7)');
  shade(ctx, w, h);
}

// By background name.
export const PLACE_SCENES = { shack, tropic, jungleop: jungle, temple, cockpit, polar, dish: bigDish };
