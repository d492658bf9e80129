import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const fmt = await load('core/fmt');
const { page } = await load('core/store');

const NN = '\u202F';
const THIN = '\u2009';

const TABLES = {
  widthsSSB: [0, 300, 400, 600, 850, 1100, 1200, 1500, 1650, 1800, 1950, 2100, 2250, 2400, 2450, 2500, 2600,
    2700, 2800, 2900, 3000, 3200, 3500, 4000],
  widthsNarrow: [0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 800, 1200, 1400, 1700, 2000, 2400,
    3000, 3200, 3500, 4000],
};

test('French numbers: decimal comma, narrow no-break space between thousands, exact decimals', () => {
  const cases = [
    [fmt.fmt0, 0, '0'],
    [fmt.fmt0, 999, '999'],
    [fmt.fmt0, 1000, `1${NN}000`],
    [fmt.fmt0, 14074000, `14${NN}074${NN}000`],
    [fmt.fmt0, -1250, `-1${NN}250`],
    [fmt.fmt0, 2.5, '3'],
    [fmt.fmt0, -0.4, '0'],
    [fmt.fmt1, 2.4, '2,4'],
    [fmt.fmt1, 3, '3,0'],
    [fmt.fmt1, 12345.67, `12${NN}345,7`],
    [fmt.fmt2, 1.005, '1,01'],
    [fmt.fmt2, -0.5, '-0,50'],
    [fmt.fmt2, 1234567.891, `1${NN}234${NN}567,89`],
    [fmt.fmt0, undefined, '—'],
    [fmt.fmt0, NaN, '—'],
  ];
  for (const [f, v, want] of cases) assert.equal(f(v), want, `${f.name}(${v})`);
});

test('kHz uses thin spaces and two decimals unless told', () => {
  assert.equal(fmt.kHz(14074000), `14${THIN}074,00 kHz`);
  assert.equal(fmt.kHz(7074500, 1), `7${THIN}074,5 kHz`);
  assert.equal(fmt.kHz(500, 0), '1 kHz');
  assert.equal(fmt.kHz(999), '1,00 kHz');
  assert.ok(!/[\u202F\u00A0]/.test(fmt.kHz(123456789)));
});

test('scaleLabel picks its decimals from the span', () => {
  const cases = [
    [14074000, 50, '14,07400'],
    [14074000, 99, '14,07400'],
    [14074000, 100, '14,0740'],
    [14074000, 999, '14,0740'],
    [14074000, 1000, '14,074'],
    [14074000, 99999, '14,074'],
    [14074000, 100000, '14,07'],
    [14074000, 999999, '14,07'],
    [14074000, 1000000, '14,1'],
  ];
  for (const [hz, span, want] of cases) assert.equal(fmt.scaleLabel(hz, span), want, `span ${span}`);
});

test('filter widths per mode, before and after the tables arrive', () => {
  page.tables = null;
  assert.deepEqual(fmt.widthTable('USB'), []);
  assert.equal(fmt.widthHz('USB', 13), 2400, 'no table yet: default width');
  page.tables = TABLES;
  const cases = [
    ['USB', 0, 2400],
    ['LSB', 13, 2400],
    ['USB', 23, 4000],
    ['USB', 24, 2400],
    ['USB', -3, 2400],
    ['USB', undefined, 2400],
    ['DATA-U', 0, 3000],
    ['DATA-L', 22, 3000],
    ['DATA-L', 20, 3500],
    ['CW-U', 10, 500],
    ['CW-L', 5, 250],
    ['PSK', 99, 500],
    ['RTTY-U', 21, 4000],
    ['AM', 5, 9000],
    ['AM-N', 5, 6000],
    ['FM', 1, 16000],
    ['DATA-FM', 1, 16000],
    ['FM-N', 1, 9000],
    ['DATA-FM-N', 1, 9000],
    ['', 3, 0],
  ];
  for (const [mode, idx, want] of cases) assert.equal(fmt.widthHz(mode, idx), want, `${mode} ${idx}`);
  assert.equal(fmt.widthTable('AM'), null);
  assert.equal(fmt.widthTable('PSK'), TABLES.widthsNarrow);
  assert.equal(fmt.widthTable('LSB'), TABLES.widthsSSB);
  assert.equal(fmt.defaultWidth('FM'), 16000);
  assert.equal(fmt.defaultWidth('XYZ'), 0);
  assert.equal(fmt.fixedWidth('USB'), 0);
});

test('width, span and step texts', () => {
  const cases = [
    [fmt.widthText, 0, '—'],
    [fmt.widthText, undefined, '—'],
    [fmt.widthText, 500, '500 Hz'],
    [fmt.widthText, 2400, '2,4 kHz'],
    [fmt.widthText, 3000, '3 kHz'],
    [fmt.widthText, 1000, '1 kHz'],
    [fmt.spanText, 0, '—'],
    [fmt.spanText, 1000, '1 kHz'],
    [fmt.spanText, 100000, '100 kHz'],
    [fmt.spanText, 1000000, '1 MHz'],
    [fmt.spanText, 2500000, '2.5 MHz'],
    [fmt.stepText, 1, '1 Hz'],
    [fmt.stepText, 500, '500 Hz'],
    [fmt.stepText, 1000, '1 kHz'],
    [fmt.stepText, 2500, '2,5 kHz'],
    [fmt.stepText, 12500, '12,5 kHz'],
    [fmt.stepText, 100000, '100 kHz'],
  ];
  for (const [f, v, want] of cases) assert.equal(f(v), want, `${f.name}(${v})`);
});

test('STEPS is the tuning step list in order', () => {
  assert.deepEqual(fmt.STEPS, [1, 10, 50, 100, 500, 1000, 2500, 5000, 9000, 10000, 12500, 25000, 100000]);
});

test('passband edges for each family of modes', () => {
  page.tables = TABLES;
  const d = 14000000;
  const cases = [
    ['USB at 2400', [d, 'USB', 13, 0, 0], [d + 300, d + 2700]],
    ['DATA-U at 3000', [d, 'DATA-U', 18, 0, 0], [d + 50, d + 3050]],
    ['LSB at 2400', [d, 'LSB', 13, 0, 0], [d - 2700, d - 300]],
    ['USB shifted up', [d, 'USB', 13, 200, 0], [d + 500, d + 2900]],
    ['LSB shifted up moves the passband up', [d, 'LSB', 13, 200, 0], [d - 2500, d - 100]],
    ['USB wide filter', [d, 'USB', 23, 0, 0], [d + 50, d + 4050]],
    ['CW centred with shift', [d, 'CW-U', 10, 100, 0], [d - 150, d + 350]],
    ['PSK', [d, 'PSK', 0, 0, 0], [d - 250, d + 250]],
    ['AM ignores shift', [d, 'AM', 0, 300, 0], [d - 4500, d + 4500]],
    ['clarifier moves everything', [d, 'USB', 13, 0, -1000], [d - 700, d + 1700]],
    ['unknown mode falls back to 2400', [d, '', 0, undefined, undefined], [d - 1200, d + 1200]],
  ];
  for (const [name, args, want] of cases) assert.deepEqual(fmt.passband(...args), want, name);
});

test('parseFreq reads what an operator types', () => {
  const cases = [
    ['7.074', 7074000],
    ['7,074', 7074000],
    ['14074,000', 14074000],
    ['14.074.000', 14074000],
    ['3573k', 3573000],
    ['3573 kHz', 3573000],
    ['7.1 MHz', 7100000],
    ['7.1m', 7100000],
    ['14074000hz', 14074000],
    ['29', 29000000],
    ['  21 074 ', 21074000],
    ['99.9', undefined],
    ['100', 100000],
    ['99999', undefined],
    ['30000', 30000000],
    ['475', 475000],
    ['75', 75000000],
    ['75,5', undefined],
    ['29999hz', undefined],
    ['30000hz', 30000],
    ['', undefined],
    ['   ', undefined],
    ['abc', undefined],
    ['0', undefined],
    ['-7.074', undefined],
    ['khz', undefined],
    ['Infinity', undefined],
  ];
  for (const [text, want] of cases) assert.equal(fmt.parseFreq(text), want, JSON.stringify(text));
});
