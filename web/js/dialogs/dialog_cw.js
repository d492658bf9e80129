// The CW messages dialog: the radio's five keyer TEXT memories, read and written over CAT.
import { state, on, act } from '../core/store.js';
import { CW_MAX, CW_KEYS, cwWrites } from './dialog_rules.js';
import { h, shell, key } from './dialog_kit.js';
import { tx } from '../core/texts.js';

const REREAD_MS = 400;

export function createCwDialog(frame) {
  const fields = CW_KEYS.map((k, i) => h('input', { type: 'text', id: 'cwM' + (i + 1), maxlength: CW_MAX,
    'aria-label': tx('cw.message', { n: i + 1 }), spellcheck: 'false', autocomplete: 'off' }));

  const textOf = (k) => (typeof state[k] === 'string' ? state[k] : '');

  // The radio's answers refresh the fields that changed, except the one being typed in.
  const shown = {};
  on(CW_KEYS, () => {
    CW_KEYS.forEach((k, i) => {
      if (state[k] === shown[k]) return;
      shown[k] = state[k];
      if (frame.isOpen() && document.activeElement !== fields[i]) fields[i].value = textOf(k);
    });
  });

  let rereadTimer = null;
  function write() {
    for (const w of cwWrites(fields.map((f) => f.value))) act('cwWrite', w);
    clearTimeout(rereadTimer);
    rereadTimer = setTimeout(() => act('cwRead'), REREAD_MS);
  }

  const el = shell('dlgCw', tx('cw.title'), [
    h('p', { class: 'note lead', text: tx('cw.note') }),
    h('div', { class: 'cw-fields' }, fields.map((f, i) =>
      h('div', { class: 'dlg-row' }, h('label', { for: f.id, text: 'M' + (i + 1) }), f))),
  ], [
    key('cwRead', tx('cw.reread'), () => act('cwRead')),
    h('span', { class: 'spacer' }),
    key('cwWrite', tx('cw.write'), write, { primary: true }),
    key('cwClose', tx('dlg.close'), () => frame.close()),
  ]);

  return {
    el,
    onOpen: () => {
      CW_KEYS.forEach((k, i) => { fields[i].value = textOf(k); });
      act('cwRead');
    },
  };
}
