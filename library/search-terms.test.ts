import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseSearchTerms } from './search-terms.ts';

test('filter terms are read from the lower-cased text, first of each kind only', () => {
  const cases: Array<[raw: string, text: string, tag: string | null, year: number | null]> = [
    ['', '', null, null],
    ['   ', '   ', null, null], // blanks alone stay a (blank) search text
    ['  Neural  Nets ', '  neural  nets ', null, null], // no term: nothing is trimmed
    ['TAG:ML', '', 'ml', null],
    ['tag:ml', '', 'ml', null],
    ['tag:ml year:>2020 neural', 'neural', 'ml', 2020],
    ['neural  tag:deep_1 nets', 'neural   nets', 'deep_1', null], // inner blanks stay
    ['tag: ml', 'tag: ml', null, null], // a blank after the colon: no term
    ['tag:یادگیری', 'tag:یادگیری', null, null], // non-ASCII letters: no term
    ['tag:ml tag:nlp', 'tag:nlp', 'ml', null],
    ['year:>2020 year:>1999', 'year:>1999', null, 2020],
    ['year:>0', '', null, 0],
    ['year:>0042 x', 'x', null, 42],
    ['year:2020 year:>x', 'year:2020 year:>x', null, null],
    ['tag:c++ x', '++ x', 'c', null], // the tag ends at the first other character
    ['hashtag:ml', 'hash', 'ml', null], // the first "tag:" anywhere, as written
  ];
  for (const [raw, text, tag, year] of cases) {
    assert.deepEqual(parseSearchTerms(raw), { text, tag, year }, JSON.stringify(raw));
  }
});
