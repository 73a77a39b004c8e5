import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { CslName, Paper } from './paper.ts';
import { nameText, familyName, paperNames, authorText, yearText, shownYear, nameSortKey, structuredNames } from './names.ts';

const FAO: CslName = { literal: 'Food and Agriculture Organization of the United Nations' };
const PARGA: CslName = { family: 'Vázques de Parga', given: 'Luis' };
const PIMENTEL: CslName = { family: 'Pimentel', given: 'Carlos', suffix: 'Jr.' };
const GOGH: CslName = { family: 'Gogh', given: 'Vincent', 'non-dropping-particle': 'van' };
const FONTAINE: CslName = { family: 'Fontaine', given: 'Jean', 'dropping-particle': 'de la' };
const PERSIAN: CslName = { family: 'رحیمی', given: 'علی' };

test('one name as text, and as cited', () => {
  const cases: Array<[string, CslName, string, string]> = [
    [
      'organisation',
      FAO,
      'Food and Agriculture Organization of the United Nations',
      'Food and Agriculture Organization of the United Nations',
    ],
    ['multi-word family name', PARGA, 'Luis Vázques de Parga', 'Vázques de Parga'],
    ['suffix', PIMENTEL, 'Carlos Pimentel Jr.', 'Pimentel'],
    ['non-dropping particle', GOGH, 'Vincent van Gogh', 'van Gogh'],
    ['dropping particle', FONTAINE, 'Jean de la Fontaine', 'Fontaine'],
    ['Persian', PERSIAN, 'علی رحیمی', 'رحیمی'],
    ['family only', { family: 'Smith' }, 'Smith', 'Smith'],
    ['given only', { given: 'Plato' }, 'Plato', 'Plato'],
    ['white space collapsed', { family: ' Doe ', given: 'Jane\n Q.' }, 'Jane Q. Doe', 'Doe'],
    ['empty', {}, '', ''],
  ];
  for (const [name, n, text, family] of cases) {
    assert.equal(nameText(n), text, `${name}: text`);
    assert.equal(familyName(n), family, `${name}: family`);
  }
});

test("a Paper's names: structured ones whole, else the author text split", () => {
  const p = (over: Partial<Paper>): Paper => ({ id: 'X', ...over });
  const cases: Array<[string, Paper, string[]]> = [
    [
      '"Smith, John" in parts is one person',
      p({ author: 'John Smith', csl: { author: [{ family: 'Smith', given: 'John' }] } }),
      ['John Smith'],
    ],
    ['an organisation is never split', p({ author: 'Food, Agriculture', csl: { author: [FAO] } }), [FAO.literal!]],
    ['editors when there are no authors', p({ csl: { editor: [GOGH], author: [] } }), ['Vincent van Gogh']],
    ['empty names are skipped', p({ author: 'A', csl: { author: [{}, PERSIAN] } }), ['علی رحیمی']],
    ['a record without names falls back to the text', p({ author: 'Smith, John', csl: { type: 'book' } }), ['Smith', 'John']],
    ['text only: the splitting rule', p({ author: 'A; B and C' }), ['A', 'B', 'C']],
    ['no author at all', p({}), []],
  ];
  for (const [name, paper, want] of cases) assert.deepEqual(paperNames(paper).map(nameText), want, name);
  assert.equal(structuredNames(p({ author: 'A' })), undefined);
  assert.equal(authorText([PERSIAN, FAO, {}]), 'علی رحیمی, Food and Agriculture Organization of the United Nations');
});

test('names sort by family name, accents and case folded', () => {
  const sorted = [PIMENTEL, GOGH, { family: 'Álvarez', given: 'B' }, { family: 'alvarez', given: 'A' }, FAO]
    .sort((a, b) => (nameSortKey(a) < nameSortKey(b) ? -1 : 1))
    .map(familyName);
  assert.deepEqual(sorted, ['alvarez', 'Álvarez', FAO.literal, 'van Gogh', 'Pimentel']);
});

test('years: none and the old 0 are no year ("n.d."); BCE and texts kept', () => {
  const cases: Array<[unknown, string, string]> = [
    [2020, '2020', '2020'],
    [0, '', 'n.d.'],
    [undefined, '', 'n.d.'],
    [null, '', 'n.d.'],
    [NaN, '', 'n.d.'],
    [-44, '-44', '-44'],
    ['1387', '1387', '1387'],
    [' 0 ', '', 'n.d.'],
    ['', '', 'n.d.'],
  ];
  for (const [year, text, shown] of cases) {
    assert.equal(yearText(year), text, `${String(year)}: text`);
    assert.equal(shownYear(year), shown, `${String(year)}: shown`);
  }
});
