// Building blocks of the dialogs' markup: the frame with its title, labelled fields, status
// lines and key rows. Their words are texts of the table (tx) or plain words.
import { h } from '../ui/dom.js';
import { bindText } from '../ui/texts_view.js';

export { h };

let ids = 0;

// A modal dialog: title bar (with optional extras beside the title), body, key row.
export function shell(id, title, body, keys, { wide = false, beside = null } = {}) {
  const titleId = id + 'Title';
  return h('dialog', { id, class: 'dlg' + (wide ? ' wide' : ''), 'aria-labelledby': titleId },
    h('div', { class: 'dlg-head' }, h('h2', { id: titleId, class: 'dlg-title', text: title }), beside),
    h('div', { class: 'dlg-body' }, body),
    keys ? h('div', { class: 'dlg-keys' }, keys) : null);
}

export const key = (id, text, onclick, { primary = false, title = null, cls = '' } = {}) =>
  h('button', { type: 'button', id, class: 'key dkey' + (primary ? ' primary' : '') + (cls ? ' ' + cls : ''), text, title, onclick });

// A label and its control on one line; note below when given.
export function row(text, control, note = null) {
  if (!control.id) control.id = 'dlgf' + ++ids;
  return h('div', { class: 'dlg-row' },
    h('label', { for: control.id, text }), control,
    note ? h('p', { class: 'note', text: note }) : null);
}

export function check(id, text) {
  const box = h('input', { type: 'checkbox', id });
  return { box, el: h('label', { class: 'dlg-check' }, box, h('span', { text })) };
}

export const select = (id, options, value) => {
  const el = h('select', { id }, options.map(([v, t]) => h('option', { value: String(v), text: t })));
  if (value !== undefined) el.value = String(value);
  return el;
};

export const group = (title, ...children) =>
  h('fieldset', { class: 'dlg-group' }, h('legend', { text: title }), children);

// A status line with a class: none, "ok" (green) or "err" (red); what it shows is a text of
// the table, a function giving words (written again in another language) or words.
export function statusLine(id) {
  const el = h('p', { id, class: 'dlg-status', role: 'status' });
  el.show = (what, cls = '') => {
    bindText(el, what || '');
    el.className = 'dlg-status' + (cls ? ' ' + cls : '');
  };
  return el;
}
