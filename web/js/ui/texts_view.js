// Texts on the page's elements, bound to the text table so that a change of language writes
// them all again at once, and the page's language applied: the document's lang, the elements'
// own lang where the default page mixes French and English, the drawings told.
import { emit } from '../core/store.js';
import { language, setLanguage, languageOf } from '../core/lang.js';
import { show, isText, defaultLang, t, tx } from '../core/texts.js';

const MARK = 'data-tr'; // on every element with a bound text
const bound = new WeakMap(); // element -> Map(attribute or "text" -> what it shows)

// The element's own words: the whole text of an element without child elements, else its first
// text that is not blank (a heading's key or an icon beside it stays), spaces around kept.
function writeText(el, text) {
  if (!el.firstElementChild) {
    if (el.textContent !== text) el.textContent = text;
    return;
  }
  let node = [...el.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.data.trim());
  if (!node) el.prepend((node = document.createTextNode('')));
  const [, before, after] = /^(\s*)[\s\S]*?(\s*)$/.exec(node.data);
  const data = before + text + after;
  if (node.data !== data) node.data = data;
}

// On the default page the document is French; an element whose text is English says so.
function markLang(el, what) {
  const lang = language() === '' && isText(what) ? defaultLang(what.id) : '';
  if (lang === 'en') { if (el.lang !== 'en') el.lang = 'en'; } else if (el.hasAttribute('lang')) el.removeAttribute('lang');
}

function write(el, attr, what) {
  if (attr === 'rich') {
    what.render();
    markLang(el, what.text);
    return;
  }
  const text = show(what);
  if (attr === 'text') writeText(el, text);
  else if (el.getAttribute(attr) !== text) el.setAttribute(attr, text);
  // An element's own words say its language; a title or label only where it has none bound.
  if (attr === 'text' || !bound.get(el).has('text')) markLang(el, what);
}

// Shows what (a text of the table, a function giving words, or plain words) in the element's
// text or one of its attributes, and again in every later language.
export function bindText(el, what, attr = 'text') {
  let map = bound.get(el);
  if (!map) bound.set(el, (map = new Map()));
  map.set(attr, what);
  if (!el.hasAttribute(MARK)) el.setAttribute(MARK, '');
  write(el, attr, what);
}

// A text of the table whose {names} are elements (a key name in bold, a file name as code): the
// element's children are the text's pieces around them, laid out again in every language.
export function bindRich(el, id, slots) {
  const render = () => el.replaceChildren(...t(id).split(/(\{\w+\})/).filter(Boolean)
    .map((p) => (/^\{\w+\}$/.test(p) && slots[p.slice(1, -1)]) || p));
  bindText(el, { text: tx(id), render }, 'rich');
}

// The texts index.html names by id: data-t for the element's words, data-t-title and the like
// for an attribute.
const STATIC = [['data-t', 'text'], ['data-t-title', 'title'], ['data-t-placeholder', 'placeholder'],
  ['data-t-aria-label', 'aria-label']];

export function bindStatic(root = document) {
  for (const [data, attr] of STATIC) {
    for (const el of root.querySelectorAll(`[${data}]`)) bindText(el, tx(el.getAttribute(data)), attr);
  }
}

// Every bound text written again, in the language now set.
function rewrite() {
  for (const el of document.querySelectorAll(`[${MARK}]`)) {
    for (const [attr, what] of bound.get(el) || []) write(el, attr, what);
  }
}

// The operator's language ("" the default page, "fr", "en"): every text on the page, the
// document's lang, and the parts that draw words of their own (listen('language')).
export function applyLanguage(lang) {
  const v = languageOf(lang);
  if (v === language()) return;
  setLanguage(v);
  document.documentElement.lang = v || 'fr';
  rewrite();
  emit('language', v);
}
