import { test } from 'node:test';
import assert from 'node:assert/strict';
import { filterHaystack, filterIndexes } from './paper-filter.ts';

const papers: Array<[string, string, string, string?, string?]> = [
  ['Deep Learning', 'Smith, J.', 'ml'],
  ['Graphs', 'Anderson', 'smile'],
  ['یادگیری ماشین', 'کریمی', '۱۴۰۰'],
  ['2020 vision', 'Lee', ''],
  ['Years and DOIs', 'Aisha Müller', '', '2006', '10.1000/XyZ'],
];
const hay = papers.map(([t, a, g, y, d]) => filterHaystack(t, a, g, y, d));

test('filter', () => {
  const cases: Array<[string, string, number[]]> = [
    ['empty keeps all', '', [0, 1, 2, 3, 4]],
    ['any case, title/author/tags', 'SMI', [0, 1]],
    ['year', '2006', [4]],
    ['DOI in any case', '10.1000/xyz', [4]],
    ['accents fold both ways', 'muller', [4]],
    ['accented query', 'Müll', [4]],
    ['surrounding spaces ignored', ' graphs ', [1]],
    ['Arabic yeh and kaf fold', 'يادگيري', [2]],
    ['Arabic kaf in the author', 'كريمي', [2]],
    ['Persian digits fold', '1400', [2]],
    ['vowel marks dropped', 'یادْگیری', [2]],
    ['nothing', 'zzz', []],
  ];
  for (const [name, q, want] of cases) assert.deepEqual(filterIndexes(hay, q), want, name);
});

test("a record's haystack is made once", async () => {
  const { haystackOf } = await import('./paper-filter.ts');
  const rec = { title: 'Ab' };
  let calls = 0;
  const fields = () => (calls++, { title: 'Ab', author: 'C', tags: '' });
  assert.equal(haystackOf(rec, fields), 'ab\nc\n\n\n');
  assert.equal(haystackOf(rec, fields), 'ab\nc\n\n\n');
  assert.equal(calls, 1);
  assert.equal(haystackOf({ ...rec }, fields), 'ab\nc\n\n\n');
  assert.equal(calls, 2);
});
