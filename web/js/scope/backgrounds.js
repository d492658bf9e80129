// Pictures behind the spectrum, all painted here from fixed seeds so they look the same every
// time. Only drawing.
import { newCanvas } from '../ui/surface.js';

export const SKY_NAMES = ['horizon', 'couloir', 'corneon', 'atrium', 'hall', 'perspec', 'circuit', 'circuitor',
  'filament', 'tapis', 'instrument', 'sky', 'saturn', 'deep', 'aurora', 'solar', 'ballon', 'radiotel', 'cretes',
  'hublot', 'hubart', 'hubeur', 'christmas', 'shack', 'tropic', 'jungleop', 'temple', 'cockpit', 'polar', 'dish',
  'crepo', 'crepb', 'crepr', 'crepn', 'retro'];

// Added to the page's background selectors once the document has loaded.
export const EXTRA_BACKGROUNDS = [['shack', 'Shack'], ['tropic', 'Bivouac tropical'], ['jungleop', 'Opérateur en jungle'],
  ['temple', 'Temple perdu'], ['cockpit', 'Cockpit de chasse'], ['polar', 'Ours polaire'], ['dish', 'Grande parabole']];

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function vgrad(ctx, h, stops) {
  const g = ctx.createLinearGradient(0, 0, 0, h);
  for (const [p, c] of stops) g.addColorStop(p, c);
  return g;
}

function stars(ctx, w, h, r, count, dpr) {
  for (let i = 0; i < count; i++) {
    const b = r();
    ctx.fillStyle = `rgba(${200 + 55 * r() | 0},${210 + 45 * r() | 0},255,${0.25 + 0.7 * b * b})`;
    const s = (b > 0.93 ? 1.6 : 0.8) * dpr;
    ctx.fillRect(r() * w, r() * h, s, s);
  }
}

function galaxy(ctx, x, y, rx, ry, rot, color) {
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

function planet(ctx, x, y, rad, body, ring) {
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

function space(ctx, w, h, dpr, seed, extra) {
  const r = rng(seed);
  ctx.fillStyle = vgrad(ctx, h, [[0, '#02030a'], [1, '#070a1a']]);
  ctx.fillRect(0, 0, w, h);
  stars(ctx, w, h, r, Math.round((w * h) / (900 * dpr * dpr)), dpr);
  extra(ctx, w, h, r);
}

function dusk(ctx, w, h, horizon, tint) {
  ctx.fillStyle = vgrad(ctx, h, [[0, '#020309'], [0.55, tint[0]], [horizon / h, tint[1]], [1, '#020204']]);
  ctx.fillRect(0, 0, w, h);
  const g = ctx.createRadialGradient(w * 0.5, horizon, 0, w * 0.5, horizon, w * 0.6);
  g.addColorStop(0, tint[2]);
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, w, h);
  ctx.fillStyle = '#020204';
  ctx.fillRect(0, horizon, w, h - horizon);
}

// Perspective halls: lines running to a vanishing point on the horizon.
function hall(ctx, w, h, horizon, line, glow, seed, spread = 0.12) {
  const r = rng(seed);
  ctx.fillStyle = vgrad(ctx, h, [[0, '#03050a'], [horizon / h, '#0a1322'], [1, '#020305']]);
  ctx.fillRect(0, 0, w, h);
  const cx = w / 2;
  ctx.strokeStyle = line;
  ctx.lineWidth = 1;
  for (let i = -12; i <= 12; i++) {
    ctx.beginPath();
    ctx.moveTo(cx, horizon);
    ctx.lineTo(cx + i * w * spread, h);
    ctx.moveTo(cx, horizon);
    ctx.lineTo(cx + i * w * spread, 0);
    ctx.stroke();
  }
  for (let k = 1; k < 14; k++) {
    const t = Math.pow(k / 14, 2.2);
    ctx.beginPath();
    ctx.moveTo(0, horizon + (h - horizon) * t);
    ctx.lineTo(w, horizon + (h - horizon) * t);
    ctx.moveTo(0, horizon - horizon * t);
    ctx.lineTo(w, horizon - horizon * t);
    ctx.stroke();
  }
  const g = ctx.createRadialGradient(cx, horizon, 0, cx, horizon, w * 0.35);
  g.addColorStop(0, glow);
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, w, h);
  for (let i = 0; i < 30; i++) {
    ctx.fillStyle = `rgba(255,255,255,${0.03 + 0.05 * r()})`;
    ctx.fillRect(r() * w, r() * h, 2, 2);
  }
}

function circuit(ctx, w, h, dpr, color, seed) {
  const r = rng(seed);
  ctx.fillStyle = '#03060a';
  ctx.fillRect(0, 0, w, h);
  ctx.strokeStyle = color;
  ctx.fillStyle = color;
  ctx.lineWidth = 1.2 * dpr;
  const grid = 24 * dpr;
  for (let i = 0; i < (w * h) / (grid * grid * 3); i++) {
    let x = Math.round((r() * w) / grid) * grid;
    let y = Math.round((r() * h) / grid) * grid;
    ctx.beginPath();
    ctx.moveTo(x, y);
    for (let s = 0; s < 4; s++) {
      if (r() < 0.5) x += (r() < 0.5 ? -1 : 1) * grid * (1 + (r() * 3 | 0));
      else y += (r() < 0.5 ? -1 : 1) * grid * (1 + (r() * 3 | 0));
      ctx.lineTo(x, y);
    }
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(x, y, 2.5 * dpr, 0, Math.PI * 2);
    ctx.fill();
  }
}

function instrument(ctx, w, h, dpr) {
  ctx.fillStyle = '#03060b';
  ctx.fillRect(0, 0, w, h);
  ctx.fillStyle = 'rgba(90,130,190,.22)';
  const g = 16 * dpr;
  for (let y = g / 2; y < h; y += g) for (let x = g / 2; x < w; x += g) ctx.fillRect(x, y, dpr, dpr);
  ctx.fillStyle = 'rgba(120,150,200,.35)';
  ctx.font = `${11 * dpr}px Panel, sans-serif`;
  ctx.textAlign = 'center';
  ctx.fillText('ÉCART AU BRUIT DE FOND   ·   UNE LIGNE TOUS LES 6 dB (VALEURS APPROCHÉES)', w / 2, 16 * dpr);
}

const DUSK = {
  crepo: ['#2a1206', '#ff7a1a', 'rgba(255,140,40,.45)'],
  crepb: ['#061530', '#2a78ff', 'rgba(60,140,255,.4)'],
  crepr: ['#2a0608', '#ff3020', 'rgba(255,60,40,.42)'],
  crepn: ['#100204', '#7a1008', 'rgba(160,30,20,.35)'],
};

const HALLS = {
  horizon: ['rgba(80,140,255,.22)', 'rgba(80,150,255,.35)'],
  couloir: ['rgba(150,160,190,.18)', 'rgba(200,210,255,.25)', 0.035],
  corneon: ['rgba(255,60,200,.25)', 'rgba(80,220,255,.35)'],
  atrium: ['rgba(200,190,160,.16)', 'rgba(255,230,180,.25)'],
  hall: ['rgba(160,170,200,.16)', 'rgba(220,220,255,.22)'],
  perspec: ['rgba(60,200,255,.2)', 'rgba(60,200,255,.3)'],
  filament: ['rgba(255,170,60,.2)', 'rgba(255,170,60,.3)'],
};

// ---- scenes: each named background a picture of its own ----------------------------------

function fillPath(ctx, fill, pts) {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
  ctx.fill();
}

function disc(ctx, x, y, rad, fill) {
  ctx.fillStyle = fill;
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0.1, rad), 0, Math.PI * 2);
  ctx.fill();
}

function glow(ctx, x, y, rad, color) {
  const g = ctx.createRadialGradient(x, y, 0, x, y, rad);
  g.addColorStop(0, color);
  g.addColorStop(1, 'rgba(0,0,0,0)');
  ctx.fillStyle = g;
  ctx.fillRect(x - rad, y - rad, 2 * rad, 2 * rad);
}

// A ridge line across the picture, filled down to the bottom.
function ridge(ctx, w, h, r, base, amp, fill, steps = 48) {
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
function clipCircle(ctx, x, y, rad) {
  ctx.save();
  ctx.beginPath();
  ctx.arc(x, y, rad, 0, Math.PI * 2);
  ctx.clip();
}

function line(ctx, color, width, pts) {
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.beginPath();
  ctx.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i], pts[i + 1]);
  ctx.stroke();
}

function skyFill(ctx, w, h, stops) {
  ctx.fillStyle = vgrad(ctx, h, stops);
  ctx.fillRect(0, 0, w, h);
}

// The darkening that keeps the trace readable over a picture.
function shade(ctx, w, h) {
  skyFill(ctx, w, h, [[0, 'rgba(0,0,8,.16)'], [0.5, 'rgba(0,0,8,.28)'], [1, 'rgba(0,0,8,.60)']]);
}

function palm(ctx, x, base, tall, lean, u, color) {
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

function fir(ctx, x, base, tall, fill) {
  for (let k = 0; k < 3; k++) {
    const top = base - tall + k * tall * 0.25;
    const half = tall * (0.2 + k * 0.1);
    fillPath(ctx, fill, [x, top, x + half, top + tall * 0.4, x - half, top + tall * 0.4]);
  }
}

// A dish antenna facing up and to the left, on its pedestal.
function dishAntenna(ctx, x, base, size, face, frame, u) {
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
function synthwave(ctx, w, h, u) {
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

const SCENES = { aurora, ballon: balloons, radiotel: radioTelescopes, cretes: ridges, hublot: earthWindow,
  hubart: moon, hubeur: europa, christmas, shack, tropic, jungleop: jungle, temple, cockpit, polar, dish: bigDish };

const seedOf = (key) => [...key].reduce((a, c) => (a * 31 + c.charCodeAt(0)) >>> 0, 7);

// One background painted into a new (off-screen) canvas of w × h pixels.
export function paintSky(key, w, h, dpr, horizon) {
  if (!SKY_NAMES.includes(key)) key = 'sky';
  const cv = newCanvas(w, h);
  const ctx = cv.getContext('2d');
  const seed = seedOf(key);
  const hz = horizon || h * 0.7;
  if (key === 'tapis') { ctx.fillStyle = '#05080e'; ctx.fillRect(0, 0, w, h); }
  else if (key === 'instrument') instrument(ctx, w, h, dpr);
  else if (DUSK[key]) dusk(ctx, w, h, hz, DUSK[key]);
  else if (HALLS[key]) hall(ctx, w, h, hz * 0.8, ...HALLS[key].slice(0, 2), seed, HALLS[key][2]);
  else if (key === 'circuit') circuit(ctx, w, h, dpr, 'rgba(60,160,255,.28)', seed);
  else if (key === 'circuitor') circuit(ctx, w, h, dpr, 'rgba(255,140,40,.28)', seed);
  else if (SCENES[key]) {
    SCENES[key](ctx, w, h, rng(seed), dpr);
    shade(ctx, w, h);
  }
  else {
    space(ctx, w, h, dpr, seed, (c, W, H, r) => {
      if (key === 'deep') {
        // Deep sky: glowing gas clouds with a dust lane, the way long exposures show them.
        const clouds = [[0.3, 0.45, 0.5, 'rgba(230,60,120,A)'], [0.42, 0.35, 0.35, 'rgba(60,200,220,A)'],
          [0.75, 0.55, 0.4, 'rgba(255,120,60,A)']];
        for (const [x, y, s, col] of clouds) {
          for (let i = 0; i < 6; i++) {
            galaxy(c, W * (x + (r() - 0.5) * 0.12), H * (y + (r() - 0.5) * 0.3), H * s * (0.5 + r()), H * s * 0.4,
              r() * 3, col);
          }
        }
        galaxy(c, W * 0.45, H * 0.5, W * 0.3, H * 0.05, -0.2, 'rgba(0,0,0,A)');
      }
      if (key === 'sky' || key === 'deep') {
        for (let i = 0; i < 3; i++) {
          galaxy(c, r() * W, r() * H * 0.7, (40 + 80 * r()) * dpr, (12 + 20 * r()) * dpr, r() * 3,
            i % 2 ? 'rgba(150,120,255,A)' : 'rgba(120,180,255,A)');
        }
      } else if (key === 'retro') {
        synthwave(c, W, H, dpr);
      } else if (key === 'saturn') {
        planet(c, W * 0.78, H * 0.3, H * 0.14, ['#e8c890', '#5a3a18'], 'rgba(230,210,170,.55)');
      } else if (key === 'solar') {
        const sun = c.createRadialGradient(W * 0.05, H * 0.35, 0, W * 0.05, H * 0.35, H * 0.5);
        sun.addColorStop(0, 'rgba(255,220,140,.9)');
        sun.addColorStop(0.2, 'rgba(255,150,40,.35)');
        sun.addColorStop(1, 'rgba(0,0,0,0)');
        c.fillStyle = sun;
        c.fillRect(0, 0, W, H);
        const bodies = [['#b0a090', '#3a3028'], ['#e8d0a0', '#6a4a20'], ['#5a9ae8', '#0a2050'], ['#e07050', '#401008'],
          ['#e8c890', '#5a3a18'], ['#a0d8e8', '#103040']];
        bodies.forEach((b, i) => planet(c, W * (0.18 + i * 0.14), H * (0.35 + 0.08 * Math.sin(i * 1.7)),
          H * (0.02 + 0.012 * (i % 3)), b, i === 4 ? 'rgba(230,210,170,.5)' : null));
      }
    });
  }
  return cv;
}
