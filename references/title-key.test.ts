import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bareDoi, doiKey, normaliseTitle } from './title-key.ts';

test('titles fold to the same key when only form differs', () => {
  const cases: Array<[name: string, a: string, b: string]> = [
    ['case and punctuation', 'The DNA of Networks: Growth & Decay', 'the dna of networks growth decay'],
    ['spacing', '  Deep   learning\tfor\nvision ', 'deep learning for vision'],
    ['Latin diacritics', 'Étude des réseaux à grande échelle', 'Etude des reseaux a grande echelle'],
    ['dotless i with a combining accent', 'Garcı́a', 'garcia'],
    ['Arabic yeh and kaf', 'تحلیل شبكه‌های علمي', 'تحلیل شبکه های علمی'],
    ['alef maksura', 'مصطفى', 'مصطفی'],
    ['Persian diacritics and tatweel', 'پژوهـشِ عِلمی', 'پژوهش علمی'],
    ['zero-width non-joiner as a space', 'شبکه‌ها', 'شبکه ها'],
    ['Persian and Arabic digits', 'سال ۱۴۰۰ و ٢٠٢١', 'سال 1400 و 2021'],
    ['quotes and dashes', '“Open” science — a review', 'open science a review'],
  ];
  for (const [name, a, b] of cases) assert.equal(normaliseTitle(a), normaliseTitle(b), name);
});

test('plain ASCII titles fold as the general rule folds them', () => {
  const general = (s: string) => normaliseTitle(`${s}\u0600`).replace(/\s*\u0600$/, '');
  for (const s of [
    'Deep Learning: A Review (2nd ed.)',
    'C++ & C# -- "quoted" @home_page',
    'x^2 + y~z | {a} [b] <c>',
    '  ',
    'ABC123',
  ]) {
    assert.equal(normaliseTitle(s), general(s).trim(), s);
  }
});

test('different titles stay different, and empty ones give no key', () => {
  assert.notEqual(normaliseTitle('Deep learning'), normaliseTitle('Deep learnings'));
  assert.notEqual(normaliseTitle('شبکه'), normaliseTitle('شبکهٔ دوم'));
  for (const v of ['', '  ', '!!!', undefined, null, 42]) assert.equal(normaliseTitle(v), '', String(v));
});

test('DOIs lose their resolver prefix; keys ignore case', () => {
  const cases: Array<[input: unknown, bare: string]> = [
    ['10.1234/ABC', '10.1234/ABC'],
    [' https://doi.org/10.1234/ABC ', '10.1234/ABC'],
    ['http://dx.doi.org/10.1/x', '10.1/x'],
    ['doi:10.1/x', '10.1/x'],
    ['DOI: 10.1/x', '10.1/x'],
    ['', ''],
    [null, ''],
  ];
  for (const [input, bare] of cases) {
    assert.equal(bareDoi(input), bare, String(input));
    assert.equal(doiKey(input), bare.toLowerCase(), String(input));
  }
});
