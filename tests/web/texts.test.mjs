// The page's text table and its languages: the table's shape, the texts the page's files name,
// the words of a text in each language, numbers written by language, and the program's messages
// worded from their codes.
import { describe, it, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { load } from './load.mjs';

const { TEXTS, TEXT_TABLES, t, tx, textIn, defaultLang } = await load('core/texts');
const lang = await load('core/lang');
const fmt = await load('core/fmt');
const program = await load('core/program_texts');

const WEB = new URL('../../web/', import.meta.url).pathname;
// The page's modules, the tables themselves left out.
const sources = readdirSync(path.join(WEB, 'js'), { recursive: true })
  .filter((f) => f.endsWith('.js') && !/^core\/texts_/.test(f))
  .map((f) => readFileSync(path.join(WEB, 'js', f), 'utf8'));
const html = readFileSync(path.join(WEB, 'index.html'), 'utf8');

afterEach(() => lang.setLanguage(''));

const names = (s) => [...s.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the text table', () => {
  it('gives every id once, three columns, French and English filled, the same {names} in each', () => {
    const ids = Object.values(TEXT_TABLES).flatMap((table) => Object.keys(table));
    assert.equal(ids.length, new Set(ids).size, 'an id in two tables');
    assert.ok(ids.length > 300, `texts: ${ids.length}`);
    for (const [id, row] of Object.entries(TEXTS)) {
      assert.equal(row.length, 3, id);
      assert.ok([lang.FR, lang.EN].includes(row[0]) || (typeof row[0] === 'string' && row[0]), `${id}: today's text`);
      for (const l of ['fr', 'en']) assert.ok(typeof textIn(id, l) === 'string' && textIn(id, l).trim(), `${id}: ${l}`);
      assert.deepEqual(names(textIn(id, 'fr')), names(textIn(id, '')), `${id}: fr`);
      assert.deepEqual(names(textIn(id, 'en')), names(textIn(id, '')), `${id}: en`);
    }
  });

  it('holds every text the page names, and names every text it holds', () => {
    const code = sources.join('\n');
    const named = new Set([...code.matchAll(/'([a-z][a-zA-Z]*\.[a-zA-Z0-9]+)'/g),
      ...html.matchAll(/data-t(?:-[a-z-]+)?="([^"]+)"/g)].map((m) => m[1]));
    const missing = [...named].filter((id) => !Object.hasOwn(TEXTS, id) && !/^(?:js|css|woff|html)$/.test(id.split('.').pop()));
    assert.deepEqual(missing, [], 'named in the page, not in the table');
    const unused = Object.keys(TEXTS).filter((id) => !named.has(id));
    assert.deepEqual(unused, [], 'in the table, named nowhere');
  });

  it('has index.html show the default texts of the ids it names', () => {
    const found = [];
    for (const m of html.matchAll(/<([a-z0-9]+)\b([^>]*)>([^<]*)/g)) {
      const [, , attrs, text] = m;
      for (const [, what, id] of attrs.matchAll(/data-t(-[a-z-]+)?="([^"]+)"/g)) {
        const shown = what ? new RegExp(`\\b${what.slice(1)}="([^"]*)"`).exec(attrs)?.[1] : text.trim();
        found.push([id, what || 'text', shown?.replace(/&#39;|&apos;/g, '\'')]);
      }
    }
    assert.ok(found.length > 30, `index.html texts: ${found.length}`);
    // The grey-line key's words follow its icon: taken from the end of the element.
    const greyLine = /data-t="hdr\.greyLine">[\s\S]*?<\/svg>\s*([^<]*?)\s*<\/button>/.exec(html)[1];
    for (const [id, what, shown] of found) {
      assert.equal(id === 'hdr.greyLine' ? greyLine : shown, textIn(id, ''), `${id} ${what}`);
    }
  });
});

describe('texts in a language', () => {
  it('words a text in the language set, with its values, texts within texts and values read late', () => {
    let fps = 11.8;
    const cases = [
      ['', 'hdr.catAlive', { port: 'COM5', baud: 38400 }, 'CAT COM5, 38400 bauds'],
      ['fr', 'hdr.catAlive', { port: 'COM5', baud: 38400 }, 'CAT COM5, 38400 bauds'],
      ['en', 'hdr.catAlive', { port: 'COM5', baud: 38400 }, 'CAT COM5, 38400 baud'],
      ['', 'hdr.connect', undefined, 'Connect'],
      ['fr', 'hdr.connect', undefined, 'Connexion'],
      ['en', 'vfo.digitsIn', { color: tx('color.red') }, 'Digits in red'],
      ['fr', 'vfo.digitsIn', { color: tx('color.red') }, 'Chiffres en rouge'],
      ['en', 'hdr.scopeRate', { fps: () => fmt.fmt1(fps) }, 'Scope 11.8 fps'],
      ['', 'hdr.catAlive', { port: 'COM5' }, 'CAT COM5, {baud} bauds'],
      ['en', 'no.such.text', undefined, 'no.such.text'],
      ['', 'toString', undefined, 'toString'],
    ];
    for (const [l, id, args, want] of cases) {
      lang.setLanguage(l);
      assert.equal(t(id, args), want, `${l || 'default'} ${id}`);
    }
    fps = 9.25;
    lang.setLanguage('en');
    assert.equal(t('hdr.scopeRate', { fps: () => fmt.fmt1(fps) }), 'Scope 9.3 fps', 'a value read when written');
  });

  it('tells the language of a default text and takes only the page\'s languages', () => {
    assert.deepEqual(['hdr.connect', 'hdr.catOff', 'tools.copied', 'set.language'].map(defaultLang), ['en', 'fr', 'fr', 'fr']);
    for (const [v, want] of [['en', 'en'], ['fr', 'fr'], ['', ''], ['de', ''], [undefined, ''], [null, '']]) {
      lang.setLanguage(v);
      assert.equal(lang.language(), want, String(v));
    }
  });

  it('writes numbers French on the default page and in French, English in English; the kHz groups thinly', () => {
    const cases = [
      ['', 14070200, '14\u2009070,20 kHz', '1\u202f234,5', '7,074'],
      ['fr', 14070200, '14\u2009070,20 kHz', '1\u202f234,5', '7,074'],
      ['en', 14070200, '14,070.20 kHz', '1,234.5', '7.074'],
    ];
    for (const [l, hz, khz, one, label] of cases) {
      lang.setLanguage(l);
      assert.equal(fmt.kHz(hz), khz, `${l} kHz`);
      assert.equal(fmt.fmt1(1234.5), one, `${l} fmt1`);
      assert.equal(fmt.scaleLabel(7074000, 50000), label, `${l} scale`);
      assert.equal(fmt.widthText(2500), l === 'en' ? '2.5 kHz' : '2,5 kHz', `${l} width`);
      assert.equal(fmt.widthText(3000), '3 kHz', `${l} whole kHz`);
    }
  });
});

describe('the program\'s messages', () => {
  const conn = { port: 'COM5', error: 'ouverture impossible : Serial port busy', errorCode: 'busy' };
  it('shows the program\'s words on the default page, the code\'s text in a language, its words for an unknown code', () => {
    const cases = [
      ['', conn, 'ouverture impossible : Serial port busy'],
      ['fr', conn, 'ouverture impossible : port série occupé'],
      ['en', conn, 'cannot open: serial port busy'],
      ['en', { ...conn, errorCode: 'later' }, 'ouverture impossible : Serial port busy'],
      ['en', { ...conn, errorCode: undefined }, 'ouverture impossible : Serial port busy'],
      ['en', { error: 'ouverture impossible : Input/output error', errorCode: 'system', errorDetail: 'Input/output error' },
        'cannot open: Input/output error'],
      ['en', { errorCode: 'toString' }, ''],
    ];
    for (const [l, c, want] of cases) {
      lang.setLanguage(l);
      assert.equal(program.connError(c), want, `${l || 'default'} ${JSON.stringify(c)}`);
    }
  });

  it('words detection results, server and virtual port errors from their codes and values', () => {
    lang.setLanguage('en');
    assert.equal(program.detectMessage({ found: true, code: 'found', port: 'COM4', baud: 19200, id: '0800',
      message: 'Poste trouvé sur COM4 à 19200 bauds (ID 0800)' }), 'Radio found on COM4 at 19200 baud (ID 0800)');
    assert.equal(program.serverError({ addr: '127.0.0.1:4532', error: 'port 4532 occupé', errorCode: 'portBusy' }),
      'port 4532 in use');
    assert.equal(program.vcatError({ error: 'aucun port choisi', errorCode: 'noPort' }), 'no port chosen');
    lang.setLanguage('fr');
    assert.equal(program.detectMessage({ found: false, code: 'accessDenied', message: 'Serial port access denied: …' }),
      textIn('detect.accessDenied', 'fr'));
    lang.setLanguage('');
    assert.equal(program.serverError({ addr: '127.0.0.1:4532', error: 'port 4532 occupé', errorCode: 'portBusy' }),
      'port 4532 occupé');
  });
});
