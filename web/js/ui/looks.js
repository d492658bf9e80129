// Colour choices offered on the page: values, labels and swatch colours. No DOM here.
import { EXTRA_BACKGROUNDS } from '../scope/backgrounds.js';

export const LED_COLORS = [
  { value: 'rouge', name: 'rouge', color: '#ff3a22' },
  { value: 'ambre', name: 'ambre', color: '#ffa51e' },
  { value: 'vert', name: 'vert', color: '#3dff74' },
  { value: 'bleu', name: 'bleu', color: '#3cd2ff' },
  { value: 'blanc', name: 'blanc', color: '#f1f4ff' },
];

export const SIG_COLORS = [
  { value: 'auto', color: null, title: 'Couleur des signaux : automatique (selon l\'habillage)', label: 'Auto (follows the skin)' },
  { value: 'bleu', color: '#468cff', title: 'Signaux bleus', label: 'Blue' },
  { value: 'vert', color: '#2dd787', title: 'Signaux verts', label: 'Green' },
  { value: 'glace', color: '#5acdf5', title: 'Signaux bleu glacé', label: 'Ice blue' },
  { value: 'ambre', color: '#f5a03c', title: 'Signaux ambre', label: 'Amber' },
  { value: 'orange', color: '#ff6900', title: 'Signaux orange vif', label: 'Bright orange' },
  { value: 'violet', color: '#ff3b30', title: 'Signaux rouges', label: 'Red' },
];

// [value, side-panel label, settings label]; both selectors are built from it.
const OWN_BACKGROUNDS = [
  ['horizon', 'Horizon', 'Blue horizon'],
  ['couloir', 'Couloir', 'Corridor'],
  ['atrium', 'Atrium', 'Atrium'],
  ['hall', 'Hall', 'Hall'],
  ['perspec', 'Perspective', 'Perspective'],
  ['circuit', 'Circuit', 'Circuit'],
  ['circuitor', 'Circuit orange', 'Orange circuit'],
  ['filament', 'Filaments', 'Filaments'],
  ['corneon', 'Couloir néon', 'Neon corridor'],
  ['saturn', 'Saturne', 'Saturn'],
  ['aurora', 'Aurore boréale', 'Aurora'],
  ['solar', 'Système solaire', 'Solar system'],
  ['crepo', 'Crépuscule orangé', 'Orange dusk'],
  ['crepb', 'Crépuscule bleu', 'Blue dusk'],
  ['crepr', 'Crépuscule rouge', 'Red dusk'],
  ['crepn', 'Crépuscule rouge nuit', 'Red dusk, night'],
  ['instrument', 'Instrument (dB / bruit)', 'Instrument (dB / noise)'],
  ['ballon', 'Ballon 2D', 'Ballon 2D'],
  ['radiotel', 'Radiotélescopes 2D', 'Radiotélescopes 2D'],
  ['cretes', 'Crêtes 2D', 'Crêtes 2D'],
  ['hublot', 'Hublot 2D', 'Hublot 2D'],
  ['hubart', 'Lune', 'Lune'],
  ['shack', 'Shack', 'Shack'],
  ['hubeur', 'Europe', 'Europe'],
  ['christmas', 'Noël', 'Christmas'],
  ['none', 'Fond noir', 'Black'],
];

// The newer backgrounds (one label for both selectors) go before "none".
export const BACKGROUNDS = [
  ...OWN_BACKGROUNDS.slice(0, -1),
  ...EXTRA_BACKGROUNDS.filter(([v]) => !OWN_BACKGROUNDS.some(([o]) => o === v)).map(([v, t]) => [v, t, t]),
  OWN_BACKGROUNDS.at(-1),
];

export const PALETTES = [
  ['classique', 'Classique'],
  ['turbo', 'Turbo'],
  ['ambre', 'Orangé'],
  ['bleu', 'Bleu'],
  ['rouge', 'Rouge'],
  ['neon', 'Néon'],
  ['vertsc', 'Vert scintillant'],
];

export const ledColorOf = (v) => (LED_COLORS.some((c) => c.value === v) ? v : 'rouge');
export const bgOf = (v) => (v ? v : 'solar');
