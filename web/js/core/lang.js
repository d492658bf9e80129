// The page's language: "" for the texts as the page has always shown them (French and English
// side by side), "fr" or "en" throughout; and how numbers are written in it. No DOM here.

export const LANGUAGES = Object.freeze(['', 'fr', 'en']);

// In a text table's first column: today's text is the one of that column.
export const FR = 'fr';
export const EN = 'en';

let current = '';

export const languageOf = (v) => (LANGUAGES.includes(v) ? v : '');
export const language = () => current;

export function setLanguage(v) {
  current = languageOf(v);
}

const NNBSP = '\u202F'; // narrow no-break space: French thousands separator

// English groups thousands with commas and writes a decimal point; French, and the page as it
// always was, a narrow space and a decimal comma.
export const numberMarks = () => (current === EN ? { group: ',', decimal: '.' } : { group: NNBSP, decimal: ',' });
