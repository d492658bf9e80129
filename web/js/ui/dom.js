// The element builder the page's modules share: h('div', { class, text, dataset, onclick, …
// other attributes }, ...children). Null, undefined and false leave an attribute or a child out;
// true gives an empty attribute; children are nodes or text, in nested arrays as they come. A
// text of the table (tx(id)) as the text or an attribute is bound: written again in every
// language.
import { isText } from '../core/texts.js';
import { bindText } from './texts_view.js';

export function h(tag, attrs, ...children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (isText(v)) bindText(el, v, k);
    else if (k === 'class') el.className = v;
    else if (k === 'text') el.textContent = v;
    else if (k === 'dataset') Object.assign(el.dataset, v);
    else if (k.startsWith('on') && typeof v === 'function') el.addEventListener(k.slice(2), v);
    else el.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children.flat(Infinity)) {
    if (c === null || c === undefined || c === false) continue;
    el.append(c instanceof Node ? c : String(c));
  }
  return el;
}
