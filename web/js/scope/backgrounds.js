// Pictures behind the spectrum, all painted here from fixed seeds so they look the same every
// time. Only drawing.
import { newCanvas } from '../ui/surface.js';
import { rng, vgrad, stars, galaxy, planet, shade } from './sky_kit.js';
import { OPEN_SCENES } from './sky_scenes.js';
import { PLACE_SCENES, synthwave } from './sky_places.js';
import { t } from '../core/texts.js';

export const SKY_NAMES = ['horizon', 'couloir', 'corneon', 'atrium', 'hall', 'perspec', 'circuit', 'circuitor',
  'filament', 'tapis', 'instrument', 'sky', 'saturn', 'deep', 'aurora', 'solar', 'ballon', 'radiotel', 'cretes',
  'hublot', 'hubart', 'hubeur', 'christmas', 'shack', 'tropic', 'jungleop', 'temple', 'cockpit', 'polar', 'dish',
  'crepo', 'crepb', 'crepr', 'crepn', 'retro'];

// Added to the page's background selectors once the document has loaded: value, text id of its name.
export const EXTRA_BACKGROUNDS = [['shack', 'bg.shack'], ['tropic', 'bg.tropic'], ['jungleop', 'bg.jungleop'],
  ['temple', 'bg.temple'], ['cockpit', 'bg.cockpit'], ['polar', 'bg.polar'], ['dish', 'bg.dish']];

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
  ctx.fillText(t('scope.instrument'), w / 2, 16 * dpr);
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

const SCENES = { ...OPEN_SCENES, ...PLACE_SCENES };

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
