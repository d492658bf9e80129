// The page in each of its languages against the program in demonstration: every text shown on
// the main page and in every dialog and tab comes from the text table, English shows no French
// and French no English, and the language is kept and applied without a reload.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgram, launchBrowser, openProbe, probeSend, until, removeDir, chooseSetting, waitFor, savedUI as loadSavedUI,
} from './harness.mjs';

const SHOTS = process.env.TAV_SHOTS; // a folder for screenshots of each language, when set

// What the program or the operator writes, shown as it is: log lines, CAT traffic, memory
// names, the computer's serial ports.
const AS_WRITTEN = ['#logView', '#catView', '.mem-name', '#portList'];

// Words that are names in every language: figures and signs, units, paths, the radio's and
// programs' names and abbreviations in capitals (FT-710, CAT, VFO A, S9+20, DATA-U, M1, 160).
const NAME_WORDS = new Set(['Hz', 'kHz', 'MHz', 'dB', 'dBm', 'W', 'ms', 'min', 'wpm', 'pts', 'Pg↑', 'Pg↓', 'Ctrl',
  'Alt', 'Shift', 'QRZ', 'N0CALL', 'Tavrin', 'Tavrin2', 'rigctl', 'flrig', 'Hamlib', 'Français', 'English', 'Enhanced', 'Standard',
  'WSJT-X', 'LibFT4222']);
const isNames = (text) => text.split(/[\s\u00a0\u2009\u202f]+/).every((word) => {
  const w = word.replace(/^[(«“]+|[)».,:;”]+$/g, '');
  return !w || NAME_WORDS.has(w) || /^[^\p{L}]+$/u.test(w) || /^[A-Z0-9][A-Z0-9+→↔-]*$/.test(w) || w.includes('/');
});

describe('the page in each language', () => {
  let prog, browser, page;
  const problems = [];

  before(async () => {
    prog = await startProgram();
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(prog.url);
    await page.waitForSelector('#bands .key');
    await openProbe(page);
    await probeSend(page, { t: 'demo' });
    await until(page, (s) => s.freqA > 0 && typeof s.sDb === 'number', 'the demonstration radio', 15000);
    await waitFor(() => page.evaluate(() => !!document.getElementById('set-language')), 'the settings dialog', 15000);
  });

  after(async () => {
    await browser?.close();
    await prog?.stop();
    if (prog) removeDir(prog.dir);
  });

  // The table's texts of a language as patterns ({names} stand for anything), and those of the
  // other language that are not also words of this one.
  const columns = (lang) => page.evaluate(async (l) => {
    const { TEXTS, textIn } = await import('/js/core/texts.js');
    const other = l === 'fr' ? 'en' : 'fr';
    const own = Object.keys(TEXTS).map((id) => textIn(id, l));
    const mine = new Set(Object.keys(TEXTS).map((id) => textIn(id, l === '' ? 'fr' : l)));
    const foreign = l === '' ? [] : Object.keys(TEXTS).map((id) => textIn(id, other)).filter((s) => !mine.has(s));
    return { own, foreign };
  }, lang);

  // Every text a person sees now: text on visible elements, and their titles, placeholders and
  // labels; each with where it is.
  const shownTexts = () => page.evaluate((asWritten) => {
    const out = [];
    const where = (el) => el.id || el.closest('[id]')?.id || el.tagName;
    const skip = (el) => asWritten.some((sel) => el.closest(sel));
    // A paragraph is one text, whatever markup lies in it (a key name in bold).
    const paragraphs = new Set();
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      let el = n.parentElement;
      let text = n.data.trim();
      const p = el?.closest('p');
      if (p) {
        if (paragraphs.has(p)) continue;
        paragraphs.add(p);
        el = p;
        text = p.textContent.trim();
      }
      if (!text || !el || skip(el) || el.closest('script, style')) continue;
      const seen = el.closest('option') ? el.closest('select').checkVisibility() : el.checkVisibility();
      if (seen) out.push({ text, where: where(el) });
    }
    for (const el of document.body.querySelectorAll('[title], [placeholder], [aria-label]')) {
      if (skip(el) || !el.checkVisibility()) continue;
      for (const attr of ['title', 'placeholder', 'aria-label']) {
        const text = el.getAttribute(attr)?.trim();
        if (text) out.push({ text, where: `${where(el)} ${attr}` });
      }
    }
    return out;
  }, AS_WRITTEN);

  const pattern = (s) => new RegExp('^' + s.trim().split(/\{\w+\}/).map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
    .join('[\\s\\S]*?') + '$');

  // What is on the screen now: texts from nowhere in the table, and texts of the other language.
  async function check(lang, place) {
    const { own, foreign } = await columns(lang);
    const mine = own.map(pattern);
    // The other language's texts with words of their own (not only a {name}).
    const theirs = foreign.filter((s) => /\p{L}{3}/u.test(s.replace(/\{\w+\}/g, ''))).map((s) => [s, pattern(s)]);
    const stray = [];
    const other = [];
    for (const { text, where } of await shownTexts()) {
      if (!isNames(text) && !mine.some((re) => re.test(text))) stray.push(`${where}: ${text}`);
      const hit = theirs.find(([, re]) => re.test(text));
      if (hit && !mine.some((re) => re.test(text))) other.push(`${where}: ${text}`);
    }
    assert.deepEqual(stray, [], `${lang || 'default'} ${place}: texts not in the table`);
    assert.deepEqual(other, [], `${lang || 'default'} ${place}: texts of the other language`);
  }

  // Words cut short in their box under root (a key too narrow for its language's word).
  const cutShort = (root) => page.evaluate((r) => [...document.querySelectorAll(`${r} :is(button, label, span, h2, h3, select, .out)`)]
    .filter((el) => el.checkVisibility() && el.clientWidth > 0 && el.scrollWidth > el.clientWidth + 1)
    .map((el) => `${el.textContent.trim().slice(0, 30)} (${el.scrollWidth} px in ${el.clientWidth})`), root);

  const openDialog = (name, arg) => page.evaluate(async ([n, a]) => {
    (await import('/js/dialogs/dialogs.js')).openDialog(n, a);
  }, [name, arg]);
  const closeDialogs = () => page.evaluate(async () => {
    const d = await import('/js/dialogs/dialogs.js');
    while (d.closeTopDialog());
  });

  const savedUI = () => loadSavedUI(prog.dir);

  for (const lang of ['', 'fr', 'en']) {
    it(`${lang || 'the default'}: the main page, every dialog and tab show the table's texts`, async () => {
      await page.evaluate(() => { window.__samePage = true; });
      await chooseSetting(page, 'set-language', lang);
      assert.equal(await page.evaluate(() => document.documentElement.lang), lang || 'fr');
      assert.equal(await page.evaluate(() => window.__samePage), true, 'applied without a reload');
      await waitFor(() => savedUI().language === lang, 'the language in config.json');
      await page.waitForTimeout(1200); // the scope chip's figure, redrawn every second
      await check(lang, 'main page');
      const name = lang || 'default';
      try {
        // The smallest window the page lays out for, where a longer word would first not fit.
        for (const [w, h] of [[1920, 1080], [1280, 720]]) {
          await page.setViewportSize({ width: w, height: h });
          await page.waitForTimeout(400);
          if (SHOTS) await page.screenshot({ path: `${SHOTS}/lang-${name}-${w}x${h}.png` });
        }
        assert.deepEqual(await cutShort('#stage'), [], `${name}: words cut short at 1280 × 720`);
        const dialogs = [['connection'], ['tools', 'mem'], ['tools', 'log'], ['tools', 'console'], ['settings'], ['cw']];
        for (const [dialog, tab] of dialogs) {
          const where = `dialog ${dialog}${tab ? ' ' + tab : ''}`;
          await openDialog(dialog, tab);
          await page.waitForTimeout(200);
          await check(lang, where);
          assert.deepEqual(await cutShort('dialog[open]'), [], `${name} ${where}: words cut short`);
          if (SHOTS) await page.screenshot({ path: `${SHOTS}/lang-${name}-${dialog}${tab ? '-' + tab : ''}.png` });
          await closeDialogs();
        }
      } finally {
        await closeDialogs();
        await page.setViewportSize({ width: 1920, height: 1080 });
      }
    });
  }

  it('marks the English texts of the default page as English for screen readers', async () => {
    await chooseSetting(page, 'set-language', '');
    const langs = await page.evaluate(() => Object.fromEntries(['btnConnect', 'catText', 'btnRack', 'demoBadge']
      .map((id) => [id, document.getElementById(id).closest('[lang]').lang])));
    assert.deepEqual(langs, { btnConnect: 'en', catText: 'fr', btnRack: 'en', demoBadge: 'en' });
    await chooseSetting(page, 'set-language', 'en');
    assert.equal(await page.evaluate(() => document.querySelectorAll('body [lang]:not(option)').length), 0,
      'one language throughout: the document says it');
    await chooseSetting(page, 'set-language', '');
  });

  // Last: it ends the demonstration.
  it('words the program\'s message from its code in the chosen language, again when it changes', async () => {
    await chooseSetting(page, 'set-language', 'en');
    await openDialog('connection');
    await page.evaluate(async () => (await import('/js/core/store.js')).send({ t: 'connect', port: '/dev/tav-no-such-port' }));
    const status = () => page.textContent('#connStatus');
    await waitFor(async () => (await status()).startsWith('cannot open'), 'the failed open in English');
    assert.equal(await status(), 'cannot open: serial port not found');
    for (const [lang, want] of [['fr', 'ouverture impossible : port série introuvable'],
      ['', 'ouverture impossible : Serial port not found']]) {
      await chooseSetting(page, 'set-language', lang);
      assert.equal(await status(), want, lang || 'default');
    }
    await closeDialogs();
  });

  it('raised no page errors', () => {
    assert.deepEqual(problems, []);
  });
});
