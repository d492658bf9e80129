// Console skins: the accepted values, how each resolves to a base look and to the marks on the
// page body that the stylesheet, the meters and the spectrum read. No DOM here.
import { SIG_COLORS } from './looks.js';
import { tx } from '../core/texts.js';

// Every value a stored record may hold, in their historical order.
export const SKINS = Object.freeze(['shipbridge', 'shipor', 'shipbl', 'ship', 'bridge', 'dalles', 'dallesb', 'dalleso',
  'classic', 'panels', 'hex', 'carbon', 'perf', 'modern', 'blueroyal', 'darkred', 'whiteplastictotal', 'whiteplastic',
  'blancmilitary', 'modernsmetre', 'carbonsmetre', 'modern2', 'perfpro', 'modern3', 'perfpro3']);

export const DEFAULT_SKIN = 'shipbridge';

// What the settings dialog offers, in its order; the other accepted values stay usable when stored.
export const SKIN_CHOICES = Object.freeze([
  ['modern', tx('skin.modern')],
  ['modern2', tx('skin.modern2')],
  ['modern3', tx('skin.modern3')],
  ['blueroyal', tx('skin.blueroyal')],
  ['darkred', tx('skin.darkred')],
  ['modernsmetre', tx('skin.modernsmetre')],
  ['carbonsmetre', tx('skin.carbonsmetre')],
  ['shipbridge', tx('skin.shipbridge')],
  ['shipor', tx('skin.shipor')],
  ['ship', tx('skin.ship')],
  ['bridge', tx('skin.bridge')],
  ['dalles', tx('skin.dalles')],
  ['dallesb', tx('skin.dallesb')],
  ['dalleso', tx('skin.dalleso')],
  ['hex', tx('skin.hex')],
  ['carbon', tx('skin.carbon')],
  ['perf', tx('skin.perf')],
  ['perfpro', tx('skin.perfpro')],
  ['perfpro3', tx('skin.perfpro3')],
  ['panels', tx('skin.panels')],
  ['classic', tx('skin.classic')],
]);

export const KEY_CHOICES = Object.freeze([['blue', tx('litKeys.blue')], ['green', tx('litKeys.green')]]);

// Variants that only change the S-meter keep the look of their base.
const BASE_OF = {
  modernsmetre: 'modern', modern2: 'modern', modern3: 'modern',
  carbonsmetre: 'carbon',
  perfpro: 'perf', perfpro3: 'perf',
};

const SHIPS = new Set(['ship', 'shipbridge', 'shipor', 'shipbl']);
const BRIDGE_KEYS = new Set(['bridge', 'shipbridge', 'shipor', 'shipbl']);
const UNFRAMED = new Set(['classic', 'ship', 'shipbridge', 'shipor', 'shipbl', 'modern']);
const SM_PANEL = new Set(['modernsmetre', 'carbonsmetre']);
const SM_NOBG = new Set(['modern2', 'perfpro']);
const SM_VU = new Set(['modern3', 'perfpro3']);

export const skinOf = (v) => (SKINS.includes(v) ? v : DEFAULT_SKIN);
export const baseOf = (v) => {
  const s = skinOf(v);
  return BASE_OF[s] || s;
};
export const isTiles = (v) => baseOf(v).startsWith('dalles');
export const isShip = (v) => SHIPS.has(baseOf(v)) || isTiles(v);

// The breathing glow belongs to the lit spaceship consoles; the tiles have their own light.
export const breathAllowed = (v) => isShip(v) && !isTiles(v);

// The crosshair over a pointed signal belongs to the consoles with a cut-corner scope.
export const reticleOf = (v) => isShip(v) || baseOf(v) === 'bridge';

export const sigColorOf = (v) => (SIG_COLORS.some((c) => c.value === v) ? v : 'auto');

// The colour the spectrum draws signals in: the operator's choice, or the skin's own.
export function effectiveSigColor(sigColor, skin) {
  const chosen = sigColorOf(sigColor);
  if (chosen !== 'auto') return chosen;
  const base = baseOf(skin);
  if (base === 'dallesb') return 'bleu';
  if (base === 'dalleso') return 'orange';
  if (base === 'dalles') return 'glace';
  if (isShip(skin)) return 'vert';
  if (base === 'bridge') return 'glace';
  return 'bleu';
}

// The body marks for a settings record: classes switched on or off and data attributes.
// Marks owned by other settings (data-led, transmitting, rack-hidden) are not set here.
export function skinMarks(ui) {
  const skin = skinOf(ui?.skin);
  const base = baseOf(skin);
  const tiles = isTiles(skin);
  const ship = isShip(skin);
  let dataSkin = base;
  if (base === 'classic' || base === 'panels') dataSkin = '';
  else if (ship) dataSkin = 'ship';
  return {
    skin,
    base,
    classes: {
      'sk-ready': true,
      futur: !UNFRAMED.has(base) && !tiles,
      dalles: tiles,
      'ctl-bridge': BRIDGE_KEYS.has(base) || tiles,
      'scope-cut': ship || base === 'bridge',
      'ship-or': base === 'shipor',
      'ship-bl': base === 'shipbl',
      breath: ship && !tiles && ui?.breath === true,
      smetre: SM_PANEL.has(skin),
      smnobg: SM_NOBG.has(skin),
      smvu: SM_VU.has(skin),
    },
    attrs: {
      skin: dataSkin,
      light: base === 'dallesb' ? 'bleu' : base === 'dalleso' ? 'orange' : '',
      keys: ui?.keys === 'green' ? 'green' : '',
      smcolor: ui?.smColor === 'bleu' ? 'bleu' : 'orange',
    },
  };
}

// Position of a slider as the stylesheet paints its filled track: 0..1 with three decimals.
export function fillFraction(value, min, max) {
  const lo = Number(min) || 0;
  const span = (Number(max) || 0) - lo || 1;
  const f = Math.min(1, Math.max(0, ((Number(value) || 0) - lo) / span));
  return f.toFixed(3);
}
