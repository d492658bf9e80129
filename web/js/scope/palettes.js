// Waterfall palettes and spectrum signal colour sets. No DOM here.

const P = (...stops) => stops;

export const PALETTE_STOPS = {
  classique: P([0, '#000000'], [0.16, '#000018'], [0.3, '#00055e'], [0.42, '#0022c8'], [0.52, '#0a6cff'],
    [0.6, '#3cc8ff'], [0.66, '#d6f39c'], [0.72, '#ffec38'], [0.81, '#ffa000'], [0.91, '#ff2a00'], [1, '#ffffff']),
  turbo: P([0, '#0b2140'], [0.15, '#1c4f93'], [0.28, '#4674e6'], [0.4, '#36a3f7'], [0.52, '#1bd0cc'],
    [0.62, '#5cf86c'], [0.72, '#c4f236'], [0.82, '#f6c63a'], [0.91, '#fd8a26'], [1, '#d93a12']),
  ambre: P([0, '#000000'], [0.3, '#1a0a01'], [0.5, '#6e3100'], [0.68, '#8f3d0e'], [0.8, '#c2671b'],
    [0.9, '#ffba68'], [1, '#ffa83c']),
  bleu: P([0, '#000000'], [0.18, '#01122b'], [0.36, '#0e4f8f'], [0.54, '#1b73c2'], [0.7, '#3f9fe0'],
    [0.82, '#8cc3ff'], [1, '#7fd4ff']),
  rouge: P([0, '#000000'], [0.2, '#1a0206'], [0.4, '#4a0a10'], [0.58, '#9e1420'], [0.72, '#e03a26'],
    [0.86, '#ff8a3a'], [1, '#ff5a46']),
  neon: P([0, '#000000'], [0.15, '#02132f'], [0.3, '#0e3f68'], [0.45, '#1c79a0'], [0.58, '#1fb6ad'],
    [0.7, '#3ad758'], [0.82, '#aee63e'], [0.92, '#f2ee5a'], [1, '#ffffff']),
  vertsc: P([0, '#000000'], [0.16, '#05250f'], [0.34, '#0b6b22'], [0.52, '#17a033'], [0.68, '#45e856'],
    [0.84, '#a8ff8c'], [1, '#ffffff']),
};

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// 256 colours as [r, g, b] triplets in one Uint8Array (768 values).
export function paletteRGB(key) {
  const stops = PALETTE_STOPS[key] || PALETTE_STOPS.classique;
  const out = new Uint8Array(256 * 3);
  for (let e = 0; e < 256; e++) {
    const p = e / 255;
    let j = 0;
    while (j < stops.length - 2 && p > stops[j + 1][0]) j++;
    const [p0, c0] = stops[j];
    const [p1, c1] = stops[j + 1];
    const a = rgb(c0);
    const b = rgb(c1);
    const t = p1 > p0 ? (p - p0) / (p1 - p0) : 0;
    for (let k = 0; k < 3; k++) out[e * 3 + k] = Math.trunc(a[k] + (b[k] - a[k]) * t);
  }
  return out;
}

// The same colours packed for a Uint32Array view of ImageData (little-endian RGBA).
export function palette32(key) {
  const c = paletteRGB(key);
  const out = new Uint32Array(256);
  for (let e = 0; e < 256; e++) out[e] = (255 << 24 | c[e * 3 + 2] << 16 | c[e * 3 + 1] << 8 | c[e * 3]) >>> 0;
  return out;
}

const SET = (fill, line, glow) => ({ fill, line, glow });

export const SIGNAL_SETS = {
  bleu: SET([[255, 222, 90], [236, 236, 224], [72, 142, 250], [0, 45, 150]], ['#fff4b0', '#ffffff', '#cfe2ff'], [255, 224, 120]),
  vert: SET([[255, 230, 80], [170, 230, 110], [40, 195, 125], [0, 70, 40]], ['#fff6b0', '#f0ffe0', '#bff3cf'], [200, 240, 120]),
  glace: SET([[175, 240, 255], [90, 205, 245], [30, 140, 200], [0, 60, 110]], ['#ffffff', '#e8fbff', '#bfeaff'], [150, 230, 255]),
  ambre: SET([[255, 208, 125], [245, 160, 60], [185, 98, 20], [90, 40, 0]], ['#ffffff', '#fff1d6', '#ffd99a'], [255, 200, 120]),
  violet: SET([[255, 95, 72], [235, 45, 35], [170, 22, 18], [80, 12, 10]], ['#ffffff', '#ffdcd4', '#ffa99c'], [255, 70, 55]),
  orange: SET([[255, 150, 25], [255, 105, 0], [215, 62, 0], [120, 28, 0]], ['#ffffff', '#ffe0b0', '#ffae4d'], [255, 140, 30]),
};

const OPACITY = [0.8, 0.52, 0.26, 0.06];
const OPACITY_ORANGE = [0.96, 0.72, 0.4, 0.1];

// Fill colours top to bottom as CSS texts, opacities raised by 55 % of their distance to 1.
export function signalSet(key) {
  const set = SIGNAL_SETS[key] || SIGNAL_SETS.bleu;
  const ops = (key === 'orange' ? OPACITY_ORANGE : OPACITY).map((o) => o + 0.55 * (1 - o));
  return {
    fill: set.fill.map(([r, g, b], i) => `rgba(${r},${g},${b},${ops[i].toFixed(3)})`),
    fillRGB: set.fill,
    line: set.line,
    glow: set.glow,
  };
}
