// The page's folders keep their promise: web/js/core/ holds rules and numbers only (no page, no
// browser window), so it runs as it is under node and in the drawing worker; loading a module
// builds nothing (main.js's start() does); modules signal each other through the store; every
// file name is lower-case words joined by "_"; and no module grows past about 400 lines.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const JS = new URL('../../web/js/', import.meta.url).pathname;
const CORE = path.join(JS, 'core');
const BROWSER_ONLY = ['document', 'window', 'navigator', 'location', 'localStorage', 'sessionStorage',
  'requestAnimationFrame', 'HTMLElement', 'Element'];

// The code of a module with comments blanked and string, template and regex text removed, so a
// word there ("the time window") is not taken for a use. Template substitutions stay code.
function codeOnly(src) {
  let out = '';
  let i = 0;
  const braces = []; // for each open template substitution, the brace depth it started at
  let depth = 0;
  let last = ''; // the last code character that is not white space
  while (i < src.length) {
    const c = src[i];
    const n = src[i + 1];
    if (c === '/' && n === '/') { while (i < src.length && src[i] !== '\n') i++; continue; }
    if (c === '/' && n === '*') { i = src.indexOf('*/', i + 2); i = i < 0 ? src.length : i + 2; out += ' '; continue; }
    if (c === '"' || c === "'") {
      for (i++; i < src.length && src[i] !== c; i++) if (src[i] === '\\') i++;
      i++; out += '""'; last = '"'; continue;
    }
    if (c === '`' || (c === '}' && braces.length && braces[braces.length - 1] === depth)) {
      if (c === '}') braces.pop();
      for (i++; i < src.length && src[i] !== '`'; i++) {
        if (src[i] === '\\') { i++; continue; }
        if (src[i] === '$' && src[i + 1] === '{') { braces.push(depth); i += 2; break; }
      }
      if (src[i] === '`') i++;
      out += '""'; last = '"'; continue;
    }
    if (c === '/' && (last === '' || '(,=:[!&|?{};+-*%<>~^'.includes(last))) {
      let inClass = false;
      for (i++; i < src.length && (inClass || src[i] !== '/'); i++) {
        if (src[i] === '\\') i++;
        else if (src[i] === '[') inClass = true;
        else if (src[i] === ']') inClass = false;
      }
      i++;
      while (/[a-z]/.test(src[i] || '')) i++;
      out += '/x/'; last = '/'; continue;
    }
    if (c === '{') depth++;
    if (c === '}') depth--;
    if (!/\s/.test(c)) last = c;
    out += c;
    i++;
  }
  return out;
}

const modules = (dir) => readdirSync(dir, { recursive: true }).filter((f) => f.endsWith('.js')).sort();

describe('page layout', () => {
  it('reads code apart from comments, strings, templates and regular expressions', () => {
    const cases = [
      ['// the window\nx = 1;', /window/, false],
      ['/* document */ y', /document/, false],
      ["const s = 'window.open';", /window/, false],
      ['const t = `a ${window.x} b`;', /window/, true],
      ['const t = `a ${f({ k: 1 })} document`;', /document/, false],
      ['const r = /["window]/g; document.title', /document/, true],
      ['const q = a / b / window.c;', /window/, true],
      ['x = "it\'s \\"window\\""; navigator', /navigator/, true],
    ];
    for (const [src, re, found] of cases) assert.equal(re.test(codeOnly(src)), found, src);
  });

  it('keeps web/js/core free of the page and the browser window', () => {
    const files = modules(CORE);
    assert.ok(files.length >= 8, 'core modules found');
    for (const f of files) {
      const code = codeOnly(readFileSync(path.join(CORE, f), 'utf8'));
      for (const name of BROWSER_ONLY) {
        assert.doesNotMatch(code, new RegExp(`(?<![\\w$.])${name}\\b`), `core/${f} uses ${name}`);
      }
      // A core module that imported a drawing one would bring the page in with it.
      const src = readFileSync(path.join(CORE, f), 'utf8');
      for (const [, from] of src.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+'([^']+)'/gm)) {
        assert.match(from, /^\.\/[a-z0-9_]+\.js$/, `core/${f} imports ${from} from outside core`);
      }
    }
  });

  it('builds nothing at import: loading every module touches neither the document nor the window', async () => {
    const touched = [];
    const trap = (name) => new Proxy({}, {
      get: (_, k) => { touched.push(`${name}.${String(k)}`); return undefined; },
      set: (_, k) => { touched.push(`${name}.${String(k)} =`); return true; },
    });
    const names = ['document', 'window', 'location', 'navigator', 'localStorage'];
    for (const n of names) globalThis[n] = trap(n);
    try {
      // The drawing worker's entry is the one module whose load is its start.
      for (const f of modules(JS).filter((m) => m !== path.join('scope', 'draw_worker.js'))) {
        try {
          await import(new URL(f, new URL('../../web/js/', import.meta.url)));
        } catch (e) {
          touched.push(`${f}: ${e.message}`);
        }
      }
    } finally {
      for (const n of names) delete globalThis[n];
    }
    assert.deepEqual(touched, []);
  });

  // One way for parts of the page to signal each other: the store's listen() and emit().
  it('signals between modules through the store, never as events on the document', () => {
    for (const f of modules(JS)) {
      const code = codeOnly(readFileSync(path.join(JS, f), 'utf8'));
      assert.doesNotMatch(code, /\bCustomEvent\b/, f);
      assert.doesNotMatch(code, /\bdocument\.dispatchEvent\b/, f);
    }
  });

  // A module that long holds more than one job: split it along its jobs.
  it('keeps every module to about 400 lines', () => {
    const LIMIT = 420;
    const over = modules(JS)
      .map((f) => [f, readFileSync(path.join(JS, f), 'utf8').split('\n').length - 1])
      .filter(([, n]) => n > LIMIT);
    assert.deepEqual(over, []);
  });

  // Imports are plain relative paths to a module that exists: no version stamps in a query (the
  // program serves the files it was built with) and no path that breaks only in the browser.
  it('imports modules by plain relative paths that exist', () => {
    const imports = (src) => [...src.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+'([^']+)'/gm),
      ...src.matchAll(/\bimport\(\s*'([^']+)'\s*\)/g)].map((m) => m[1]);
    assert.deepEqual(imports("import { a } from './x.js';\nexport * from '../y/z.js';\nawait import('./w.js?stamp=2');"),
      ['./x.js', '../y/z.js', './w.js?stamp=2'], 'the imports are found');
    for (const f of modules(JS)) {
      for (const from of imports(readFileSync(path.join(JS, f), 'utf8'))) {
        assert.match(from, /^\.\.?\/[a-z0-9_/.]+\.js$/, `${f} imports ${from}`);
        assert.ok(existsSync(path.join(JS, path.dirname(f), from)), `${f} imports ${from}, which is missing`);
      }
    }
  });

  it('names every page file in lower-case words joined by "_"', () => {
    for (const f of modules(JS)) assert.match(f, /^([a-z0-9]+(_[a-z0-9]+)*\/)?[a-z0-9]+(_[a-z0-9]+)*\.js$/, f);
  });
});
