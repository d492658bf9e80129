// Colour choices offered on the page: values, their names as texts, swatch colours. No DOM here.
import { EXTRA_BACKGROUNDS } from '../scope/backgrounds.js';
import { tx } from '../core/texts.js';

export const LED_COLORS = [
  { value: 'rouge', name: 'color.red', color: '#ff3a22' },
  { value: 'ambre', name: 'color.amber', color: '#ffa51e' },
  { value: 'vert', name: 'color.green', color: '#3dff74' },
  { value: 'bleu', name: 'color.blue', color: '#3cd2ff' },
  { value: 'blanc', name: 'color.white', color: '#f1f4ff' },
];

export const SIG_COLORS = [
  { value: 'auto', color: null, title: tx('sig.autoTitle'), label: tx('sig.auto') },
  { value: 'bleu', color: '#468cff', title: tx('sig.blueTitle'), label: tx('sig.blue') },
  { value: 'vert', color: '#2dd787', title: tx('sig.greenTitle'), label: tx('sig.green') },
  { value: 'glace', color: '#5acdf5', title: tx('sig.iceTitle'), label: tx('sig.ice') },
  { value: 'ambre', color: '#f5a03c', title: tx('sig.amberTitle'), label: tx('sig.amber') },
  { value: 'orange', color: '#ff6900', title: tx('sig.orangeTitle'), label: tx('sig.orange') },
  { value: 'violet', color: '#ff3b30', title: tx('sig.redTitle'), label: tx('sig.red') },
];

// [value, side-panel name, settings name] as text ids; both selectors are built from it.
const OWN_BACKGROUNDS = [
  ['horizon', 'bg.horizon', 'bgName.horizon'],
  ['couloir', 'bg.couloir', 'bgName.couloir'],
  ['atrium', 'bg.atrium', 'bg.atrium'],
  ['hall', 'bg.hall', 'bg.hall'],
  ['perspec', 'bg.perspec', 'bg.perspec'],
  ['circuit', 'bg.circuit', 'bg.circuit'],
  ['circuitor', 'bg.circuitor', 'bgName.circuitor'],
  ['filament', 'bg.filament', 'bg.filament'],
  ['corneon', 'bg.corneon', 'bgName.corneon'],
  ['saturn', 'bg.saturn', 'bgName.saturn'],
  ['aurora', 'bg.aurora', 'bgName.aurora'],
  ['solar', 'bg.solar', 'bgName.solar'],
  ['crepo', 'bg.crepo', 'bgName.crepo'],
  ['crepb', 'bg.crepb', 'bgName.crepb'],
  ['crepr', 'bg.crepr', 'bgName.crepr'],
  ['crepn', 'bg.crepn', 'bgName.crepn'],
  ['instrument', 'bg.instrument', 'bgName.instrument'],
  ['ballon', 'bg.ballon', 'bg.ballon'],
  ['radiotel', 'bg.radiotel', 'bg.radiotel'],
  ['cretes', 'bg.cretes', 'bg.cretes'],
  ['hublot', 'bg.hublot', 'bg.hublot'],
  ['hubart', 'bg.hubart', 'bg.hubart'],
  ['shack', 'bg.shack', 'bg.shack'],
  ['hubeur', 'bg.hubeur', 'bg.hubeur'],
  ['christmas', 'bg.christmas', 'bgName.christmas'],
  ['none', 'bg.none', 'bgName.none'],
];

// The newer backgrounds (one name for both selectors) go before "none"; the names as texts.
export const BACKGROUNDS = [
  ...OWN_BACKGROUNDS.slice(0, -1),
  ...EXTRA_BACKGROUNDS.filter(([v]) => !OWN_BACKGROUNDS.some(([o]) => o === v)).map(([v, id]) => [v, id, id]),
  OWN_BACKGROUNDS.at(-1),
].map(([v, side, settings]) => [v, tx(side), tx(settings)]);

export const PALETTES = [
  ['classique', tx('palette.classic')],
  ['turbo', tx('palette.turbo')],
  ['ambre', tx('palette.amber')],
  ['bleu', tx('palette.blue')],
  ['rouge', tx('palette.red')],
  ['neon', tx('palette.neon')],
  ['vertsc', tx('palette.green')],
];

export const ledColorOf = (v) => (LED_COLORS.some((c) => c.value === v) ? v : 'rouge');
export const bgOf = (v) => (v ? v : 'solar');
