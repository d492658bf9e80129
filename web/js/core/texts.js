// The page's one table of texts, by stable id, and the text of an id in the page's language:
// the texts as the page has always shown them (the default), French or English throughout.
// No DOM here: the drawing worker writes its words from it too.
import { FR, EN, language } from './lang.js';
import { PAGE_TEXTS } from './texts_page.js';
import { LOOK_TEXTS } from './texts_looks.js';
import { DIALOG_TEXTS } from './texts_dialogs.js';
import { MESSAGE_TEXTS } from './texts_messages.js';

export const TEXT_TABLES = Object.freeze({ PAGE_TEXTS, LOOK_TEXTS, DIALOG_TEXTS, MESSAGE_TEXTS });
export const TEXTS = Object.freeze(Object.assign({}, ...Object.values(TEXT_TABLES)));

const COLUMNS = { '': 0, fr: 1, en: 2 };

// The raw text of id in a language ("" the default), its {names} left in; the id itself for an
// id the table lacks, so a slip shows on the page and in the checks.
export function textIn(id, lang) {
  if (!Object.hasOwn(TEXTS, id)) return id;
  const row = TEXTS[id];
  const v = row[COLUMNS[lang] ?? 0];
  return v === FR ? row[1] : v === EN ? row[2] : v;
}

// The language today's text of id is written in: "en" where the default is the English one.
export const defaultLang = (id) => (Object.hasOwn(TEXTS, id) && TEXTS[id][0] === EN ? 'en' : 'fr');

// A text to show: id and values for its {names}; a value may itself be a text, or a function
// read when the text is written (numbers formatted in the language of that moment).
class Text {
  constructor(id, args) {
    this.id = id;
    this.args = args;
    Object.freeze(this);
  }
}
export const tx = (id, args) => new Text(id, args);
export const isText = (v) => v instanceof Text;

export function t(id, args) {
  const raw = textIn(id, language());
  if (!args) return raw;
  return raw.replace(/\{(\w+)\}/g, (m, name) => (Object.hasOwn(args, name) ? show(args[name]) : m));
}

// The words of a text, of a function giving them, or plain words as they are.
export function show(what) {
  if (typeof what === 'function') return show(what());
  if (isText(what)) return t(what.id, what.args);
  return what === undefined || what === null ? '' : String(what);
}
