// Background pictures of open skies and space windows: aurora, balloons, radio telescopes, ridges,
// portholes on the Earth, the Moon and Europa, a winter night. Only drawing.
import { stars, galaxy, fillPath, disc, glow, ridge, clipCircle, line, skyFill, fir, dishAntenna } from './sky_kit.js';

function aurora(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#01040c'], [0.6, '#06182a'], [1, '#0a2a30']]);
  stars(ctx, w, h * 0.7, r, (w * h) / (1400 * u * u), u);
  const curtains = [['90,255,150', 0.1, 2.2, 0.5], ['120,255,190', 0.22, 3.1, 0.35], ['190,110,255', 0.05, 1.6, 0.28]];
  for (const [rgb, top, waves, alpha] of curtains) {
    const phase = r() * 6;
    for (let x = 0; x < w; x += 3 * u) {
      const t = x / w;
      const y0 = h * (top + 0.08 * Math.sin(t * waves * 6.28 + phase));
      const len = h * (0.22 + 0.12 * Math.sin(t * 17 + phase));
      const a = alpha * (0.5 + 0.5 * Math.sin(t * 23 + phase * 2)) ** 2;
      const g = ctx.createLinearGradient(0, y0, 0, y0 + len);
      g.addColorStop(0, `rgba(${rgb},0)`);
      g.addColorStop(0.8, `rgba(${rgb},${a.toFixed(3)})`);
      g.addColorStop(1, `rgba(${rgb},0)`);
      ctx.fillStyle = g;
      ctx.fillRect(x, y0, 3 * u, len);
    }
  }
  ridge(ctx, w, h, r, h * 0.72, h * 0.08, '#0c1620');
  ridge(ctx, w, h, r, h * 0.82, h * 0.04, '#03070c');
}

function balloons(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#2c5fa0'], [0.6, '#8fb6d8'], [1, '#f0c890']]);
  for (let i = 0; i < 7; i++) {
    ctx.fillStyle = 'rgba(255,255,255,.35)';
    const cx = r() * w, cy = h * (0.15 + 0.4 * r()), cw = (60 + 90 * r()) * u;
    for (let k = 0; k < 4; k++) disc(ctx, cx + (k - 1.5) * cw * 0.3, cy + (k % 2) * 6 * u, cw * 0.22, 'rgba(255,255,255,.3)');
  }
  ridge(ctx, w, h, r, h * 0.86, h * 0.03, '#4f7a3a');
  const colors = [['#e83a2a', '#ffd23a'], ['#2a6ee8', '#ffffff'], ['#30b050', '#ff8a20'], ['#b040c0', '#ffe060']];
  [[0.2, 0.32, 0.2], [0.52, 0.5, 0.12], [0.75, 0.22, 0.26], [0.92, 0.55, 0.09]].forEach(([fx, fy, fs], i) => {
    const x = w * fx, y = h * fy, s = h * fs, c = colors[i];
    ctx.save();
    ctx.beginPath();
    ctx.arc(x, y, s, Math.PI * 0.85, Math.PI * 0.15);
    ctx.quadraticCurveTo(x + s * 0.6, y + s * 1.05, x + s * 0.25, y + s * 1.35);
    ctx.lineTo(x - s * 0.25, y + s * 1.35);
    ctx.quadraticCurveTo(x - s * 0.6, y + s * 1.05, x - s * Math.cos(Math.PI * 0.15), y + s * Math.sin(Math.PI * 0.15));
    ctx.clip();
    for (let k = -4; k < 4; k++) {
      ctx.fillStyle = c[(k + 4) % 2];
      ctx.fillRect(x + (k * s) / 4, y - s, s / 4, s * 2.4);
    }
    glow(ctx, x - s * 0.4, y - s * 0.4, s * 1.6, 'rgba(255,255,255,.25)');
    ctx.restore();
    line(ctx, '#3a2a1a', u, [x - s * 0.25, y + s * 1.35, x - s * 0.15, y + s * 1.6, x + s * 0.15, y + s * 1.6,
      x + s * 0.25, y + s * 1.35]);
    ctx.fillStyle = '#6a4420';
    ctx.fillRect(x - s * 0.15, y + s * 1.6, s * 0.3, s * 0.22);
  });
}

function radioTelescopes(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#030614'], [0.75, '#1a2448'], [1, '#3a3040']]);
  stars(ctx, w, h * 0.8, r, (w * h) / (1100 * u * u), u);
  galaxy(ctx, w * 0.6, h * 0.3, w * 0.45, h * 0.12, -0.3, 'rgba(200,190,255,A)');
  ridge(ctx, w, h, r, h * 0.8, h * 0.01, '#0b0d14');
  for (let i = 0; i < 6; i++) {
    const size = h * (0.42 - i * 0.05);
    dishAntenna(ctx, w * (0.1 + i * 0.16), h * (0.86 - i * 0.01), size, ['#c8ccd8', '#5a6070'], '#161a24', u);
  }
}

function ridges(ctx, w, h, r) {
  skyFill(ctx, w, h, [[0, '#1a1f4a'], [0.45, '#d0708a'], [0.62, '#ffc880'], [1, '#20101a']]);
  glow(ctx, w * 0.62, h * 0.55, h * 0.6, 'rgba(255,230,170,.7)');
  const layers = ['#b86a88', '#8a4e78', '#623a66', '#3e2650', '#22163a', '#0c0818'];
  layers.forEach((c, i) => ridge(ctx, w, h, r, h * (0.45 + i * 0.09), h * (0.05 + i * 0.025), c, 30 + i * 8));
}

function porthole(ctx, w, h, r, u, inside) {
  const cx = w / 2, cy = h * 0.48, rad = h * 0.44;
  clipCircle(ctx, cx, cy, rad);
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, w, h);
  stars(ctx, w, h, r, (w * h) / (1500 * u * u), u);
  inside(cx, cy, rad);
  ctx.restore();
  // The hull around the window: plates, seams and rivets.
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, w, h);
  ctx.arc(cx, cy, rad * 1.18, 0, Math.PI * 2, true);
  ctx.clip();
  skyFill(ctx, w, h, [[0, '#3a4048'], [1, '#1a1d22']]);
  for (let x = w / 8; x < w; x += w / 4) line(ctx, '#11141a', 2 * u, [x, 0, x, h]);
  for (let x = w / 16; x < w; x += w / 8) for (let y = h * 0.1; y < h; y += h * 0.2) disc(ctx, x, y, 2.5 * u, '#5a6270');
  ctx.restore();
  ctx.lineWidth = rad * 0.16;
  const g = ctx.createLinearGradient(cx - rad, cy - rad, cx + rad, cy + rad);
  g.addColorStop(0, '#9aa2ae');
  g.addColorStop(1, '#30343c');
  ctx.strokeStyle = g;
  ctx.beginPath();
  ctx.arc(cx, cy, rad * 1.08, 0, Math.PI * 2);
  ctx.stroke();
  for (let k = 0; k < 16; k++) {
    const a = (k * Math.PI) / 8;
    disc(ctx, cx + Math.cos(a) * rad * 1.08, cy + Math.sin(a) * rad * 1.08, 3 * u, '#c8ccd4');
  }
}

function earthWindow(ctx, w, h, r, u) {
  porthole(ctx, w, h, r, u, (cx, cy, rad) => {
    const ex = cx + rad * 0.2, ey = cy + rad * 1.5, er = rad * 1.45;
    glow(ctx, ex, ey, er * 1.12, 'rgba(90,170,255,.6)');
    const g = ctx.createRadialGradient(ex - er * 0.3, ey - er * 0.6, er * 0.1, ex, ey, er);
    g.addColorStop(0, '#3a8ae0');
    g.addColorStop(1, '#0a2050');
    disc(ctx, ex, ey, er, g);
    for (let i = 0; i < 14; i++) {
      const a = -Math.PI / 2 + (r() - 0.5) * 1.6;
      galaxy(ctx, ex + Math.cos(a) * er * 0.85 * r(), ey + Math.sin(a) * er * 0.9, er * 0.25, er * 0.04, r() * 0.6 - 0.3,
        'rgba(255,255,255,A)');
    }
  });
}

function moon(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#000004'], [1, '#05060c']]);
  stars(ctx, w, h, r, (w * h) / (900 * u * u), u);
  const mx = w * 0.68, my = h * 0.55, mr = h * 0.62;
  glow(ctx, mx, my, mr * 1.4, 'rgba(200,210,230,.18)');
  const g = ctx.createRadialGradient(mx - mr * 0.35, my - mr * 0.35, mr * 0.1, mx, my, mr);
  g.addColorStop(0, '#e8e6e0');
  g.addColorStop(1, '#6a6a70');
  disc(ctx, mx, my, mr, g);
  clipCircle(ctx, mx, my, mr);
  for (let i = 0; i < 5; i++) disc(ctx, mx + (r() - 0.6) * mr * 1.2, my + (r() - 0.6) * mr, mr * (0.15 + 0.2 * r()),
    'rgba(80,80,90,.35)');
  for (let i = 0; i < 40; i++) {
    const x = mx + (r() - 0.5) * mr * 2, y = my + (r() - 0.5) * mr * 2, cr = mr * (0.02 + 0.07 * r() * r());
    disc(ctx, x + cr * 0.15, y + cr * 0.15, cr, 'rgba(255,255,255,.25)');
    disc(ctx, x, y, cr, 'rgba(60,60,70,.45)');
  }
  ctx.restore();
  ridge(ctx, w, h, r, h * 0.9, h * 0.03, '#2a2a2e');
}

function europa(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#000'], [1, '#04040a']]);
  stars(ctx, w, h, r, (w * h) / (1200 * u * u), u);
  const jx = w * 0.22, jy = h * 0.75, jr = h * 0.95;
  clipCircle(ctx, jx, jy, jr);
  const bands = ['#d8b88a', '#a86a40', '#e8d4b0', '#b87a4a', '#f0e0c0', '#9a5a36', '#e0c090', '#c08858'];
  const bandH = (2 * jr) / bands.length;
  bands.forEach((c, i) => { ctx.fillStyle = c; ctx.fillRect(0, jy - jr + i * bandH, w, bandH + 1); });
  galaxy(ctx, jx + jr * 0.35, jy - jr * 0.15, jr * 0.14, jr * 0.07, 0, 'rgba(190,70,40,A)');
  const shadow = ctx.createRadialGradient(jx - jr * 0.4, jy - jr * 0.4, jr * 0.3, jx, jy, jr);
  shadow.addColorStop(0, 'rgba(0,0,0,0)');
  shadow.addColorStop(1, 'rgba(0,0,0,.75)');
  ctx.fillStyle = shadow;
  ctx.fillRect(0, 0, w, h);
  ctx.restore();
  const ex = w * 0.72, ey = h * 0.45, er = h * 0.3;
  const g = ctx.createRadialGradient(ex - er * 0.4, ey - er * 0.4, er * 0.1, ex, ey, er);
  g.addColorStop(0, '#f4ece0');
  g.addColorStop(1, '#7a7068');
  disc(ctx, ex, ey, er, g);
  clipCircle(ctx, ex, ey, er);
  ctx.strokeStyle = 'rgba(140,70,40,.7)';
  ctx.lineWidth = 1.5 * u;
  for (let i = 0; i < 14; i++) {
    ctx.beginPath();
    ctx.moveTo(ex + (r() - 0.5) * er * 2, ey - er);
    ctx.bezierCurveTo(ex + (r() - 0.5) * er * 2, ey - er * 0.3, ex + (r() - 0.5) * er * 2, ey + er * 0.3,
      ex + (r() - 0.5) * er * 2, ey + er);
    ctx.stroke();
  }
  ctx.restore();
}

function christmas(ctx, w, h, r, u) {
  skyFill(ctx, w, h, [[0, '#040a22'], [1, '#1a2a50']]);
  stars(ctx, w, h * 0.5, r, (w * h) / (3000 * u * u), u);
  ridge(ctx, w, h, r, h * 0.8, h * 0.02, '#d8e4f0');
  const lights = ['#ff3030', '#ffd040', '#40a0ff', '#40ff80', '#ff60d0'];
  for (let i = 0; i < 9; i++) {
    const x = w * (0.04 + i * 0.115 + 0.03 * r()), big = i === 4;
    const tall = h * (big ? 0.62 : 0.25 + 0.15 * r()), base = h * 0.84;
    fir(ctx, x, base, tall, big ? '#0e4a26' : '#0a2a1a');
    if (!big) continue;
    for (let k = 0; k < 26; k++) {
      const t = r(), y = base - tall + tall * 0.15 + t * tall * 0.8;
      const x2 = x + (r() - 0.5) * tall * 0.6 * t;
      glow(ctx, x2, y, 7 * u, lights[k % lights.length]);
      disc(ctx, x2, y, 2 * u, lights[k % lights.length]);
    }
    glow(ctx, x, base - tall, 26 * u, 'rgba(255,220,90,.8)');
    const pts = [];
    for (let k = 0; k < 10; k++) {
      const a = -Math.PI / 2 + (k * Math.PI) / 5, s = (k % 2 ? 5 : 12) * u;
      pts.push(x + Math.cos(a) * s, base - tall + Math.sin(a) * s);
    }
    fillPath(ctx, '#ffe070', pts);
  }
  ctx.fillStyle = 'rgba(255,255,255,.8)';
  for (let i = 0; i < (w * h) / (2500 * u * u); i++) {
    disc(ctx, r() * w, r() * h, (0.8 + 1.6 * r()) * u, 'rgba(255,255,255,.75)');
  }
}

// By background name.
export const OPEN_SCENES = { aurora, ballon: balloons, radiotel: radioTelescopes, cretes: ridges, hublot: earthWindow,
  hubart: moon, hubeur: europa, christmas };
