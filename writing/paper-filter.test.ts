import { test } from 'node:test';
import assert from 'node:assert/strict';
import { filterHaystack, filterIndexes } from './paper-filter.ts';

const papers: Array<[string, string, string]> = [
  ['Deep Learning', 'Smith, J.', 'ml'],
  ['Graphs', 'Anderson', 'smile'],
  ['یادگیری ماشین', 'کریمی', '۱۴۰۰'],
  ['2020 vision', 'Lee', ''],
  ['Year is not searched', 'Doe', ''],
];
const hay = papers.map(([t, a, g]) => filterHaystack(t, a, g));

test('filter', () => {
  const cases: Array<[string, string, number[]]> = [
    ['empty keeps all', '', [0, 1, 2, 3, 4]],
    ['any case, title/author/tags', 'SMI', [0, 1]],
    ['year is no field', '2020', [3]],
    ['Arabic yeh and kaf fold', 'يادگيري', [2]],
    ['Arabic kaf in the author', 'كريمي', [2]],
    ['Persian digits fold', '1400', [2]],
    ['nothing', 'zzz', []],
  ];
  for (const [name, q, want] of cases) assert.deepEqual(filterIndexes(hay, q), want, name);
});

test("a record's haystack is made once", async () => {
  const { haystackOf } = await import('./paper-filter.ts');
  const rec = { title: 'Ab' };
  let calls = 0;
  const fields = () => (calls++, { title: 'Ab', author: 'C', tags: '' });
  assert.equal(haystackOf(rec, fields), 'ab\nc\n');
  assert.equal(haystackOf(rec, fields), 'ab\nc\n');
  assert.equal(calls, 1);
  assert.equal(haystackOf({ ...rec }, fields), 'ab\nc\n');
  assert.equal(calls, 2);
});
