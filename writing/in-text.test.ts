import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { CslName } from '../workspace/paper.ts';
import {
  nameFromText,
  namesOf,
  inTextPart,
  citationGroupText,
  sortReferences,
  mostlyPersian,
  firstStrongDir,
  wordCount,
  draftTitle,
  type WriterStyle,
} from './in-text.ts';

const fam = (...f: string[]): CslName[] => f.map((family) => ({ family }));

test('names from author text', () => {
  const cases: Array<[string, string, CslName]> = [
    ['given family', 'Aisha Müller', { family: 'Müller', given: 'Aisha' }],
    ['family initials', 'Smith J. K.', { family: 'Smith', given: 'J. K.' }],
    ['one word', 'Anderson', { family: 'Anderson' }],
    ['particles', 'Jan van der Berg', { family: 'van der Berg', given: 'Jan' }],
    ['Persian', 'علی رضایی', { family: 'رضایی', given: 'علی' }],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(nameFromText(text), want, name);
  // Structured names win; empty ones are skipped; else the splitting rule.
  assert.deepEqual(namesOf([{ family: 'Chen', given: 'Anna' }, { given: 'X' }], 'ignored'), [{ family: 'Chen', given: 'Anna' }]);
  assert.deepEqual(
    namesOf(undefined, 'Aisha Müller, Aisha Ivanova, Anna Chen').map((n) => n.family),
    ['Müller', 'Ivanova', 'Chen'],
  );
  assert.deepEqual(namesOf([], ''), []);
});

test('in-text forms', () => {
  const cases: Array<[string, CslName[], string, WriterStyle, string]> = [
    ['APA one', fam('Smith'), '2020', 'APA', 'Smith, 2020'],
    ['APA two', fam('Smith', 'Jones'), '2020', 'APA', 'Smith & Jones, 2020'],
    ['APA three', fam('Müller', 'Ivanova', 'Chen'), '2006', 'APA', 'Müller et al., 2006'],
    ['APA no year', fam('Smith'), '', 'APA', 'Smith, n.d.'],
    ['Chicago', fam('Smith', 'Jones'), '2020', 'CHI', 'Smith and Jones 2020'],
    ['Chicago three', fam('A', 'B', 'C'), '1999', 'CHI', 'A et al. 1999'],
    ['MLA', fam('Smith'), '2020', 'MLA', 'Smith'],
    ['MLA three', fam('A', 'B', 'C'), '2020', 'MLA', 'A et al.'],
    ['Persian one', fam('رضایی'), '1400', 'APA', 'رضایی، ۱۴۰۰'],
    ['Persian two', fam('رضایی', 'احمدی'), '1400', 'APA', 'رضایی و احمدی، ۱۴۰۰'],
    ['Persian three', fam('رضایی', 'احمدی', 'کریمی'), '1399', 'CHI', 'رضایی و همکاران ۱۳۹۹'],
    ['Persian no year', fam('رضایی'), '', 'APA', 'رضایی، بی‌تا'],
    ['organisation', [{ literal: 'World Health Organization' }], '2021', 'APA', 'World Health Organization, 2021'],
    ['particle', [{ family: 'Berg', 'non-dropping-particle': 'van der' }], '2010', 'APA', 'van der Berg, 2010'],
  ];
  for (const [name, names, year, style, want] of cases) assert.equal(inTextPart(names, year, style), want, name);
  assert.equal(inTextPart([], '2020', 'APA', 'A Title'), '“A Title”, 2020', 'no author: the title');
});

test('grouped citations', () => {
  assert.equal(citationGroupText(['Smith, 2020', 'Rezaei, 1400'], [false, false]), '(Smith, 2020; Rezaei, 1400)');
  assert.equal(citationGroupText(['Smith, 2020', 'رضایی، ۱۴۰۰'], [false, true]), '(Smith, 2020; رضایی، ۱۴۰۰)');
  assert.equal(citationGroupText(['رضایی، ۱۴۰۰', 'احمدی، ۱۳۹۸'], [true, true]), '(رضایی، ۱۴۰۰؛ احمدی، ۱۳۹۸)');
  assert.equal(citationGroupText(['Smith, 2020'], [false]), '(Smith, 2020)');
});

test('reference order: Latin by family then year, Persian in Persian alphabetical order', () => {
  const row = (names: CslName[], year: string, title = '') => ({ names, year, title });
  const rows = [
    row(fam('Zhou'), '2001'),
    row(fam('پارسا'), '1398'),
    row(fam('ahmed'), '2010'),
    row(fam('Ahmed'), '2005'),
    row(fam('بهرامی'), '1400'),
    row(fam('Émile'), '2000'),
    row(fam('آذری'), '1390'),
    row([], '2000', 'Anonymous report'),
    row(fam('Berg'), '2000'),
  ];
  const order = (persianFirst: boolean) =>
    sortReferences(rows, persianFirst).map((r) => `${r.names[0]?.family ?? r.title} ${r.year}`);
  assert.deepEqual(order(false), [
    'Ahmed 2005',
    'ahmed 2010',
    'Anonymous report 2000',
    'Berg 2000',
    'Émile 2000',
    'Zhou 2001',
    'آذری 1390',
    'بهرامی 1400',
    'پارسا 1398',
  ]);
  assert.deepEqual(order(true).slice(0, 3), ['آذری 1390', 'بهرامی 1400', 'پارسا 1398']);
});

test('language, direction, words and titles', () => {
  assert.equal(mostlyPersian('این یک متن است with words'), true);
  assert.equal(mostlyPersian('Mostly English text with یک'), false);
  const dirs: Array<[string, 'rtl' | 'ltr' | null]> = [
    ['1. Intro (draft)', 'ltr'],
    ['۱. مقدمه (Smith, 2020)', 'rtl'],
    ['(Smith) گفت', 'ltr'],
    ['  123 ', null],
    ['\u200fשלום', 'rtl'],
  ];
  for (const [t, want] of dirs) assert.equal(firstStrongDir(t), want, t);
  assert.equal(wordCount('One two,  three — four\nپنج شش'), 6);
  assert.equal(wordCount('  '), 0);
  assert.equal(draftTitle('', 'My Heading', 'text'), 'My Heading');
  assert.equal(draftTitle(' Named ', 'My Heading', 'text'), 'Named');
  assert.equal(draftTitle('', '', 'a b c d e f g h i j'), 'a b c d e f g h');
  assert.equal(draftTitle('', '', ''), 'Untitled draft');
});
