import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyFilters, yearCounts, yearBound } from './result-filter.ts';
import { s2SearchAddress, crossrefWorksAddress } from './service-requests.ts';
import type { Candidate } from '../workspace/index.ts';

// Merged order: Semantic Scholar a–d, then Crossref e–g.
const LIST: Candidate[] = [
  { id: 'a', year: 2020, citations: 10 },
  { id: 'b', year: 2021, citations: 42 },
  { id: 'c', year: 0, citations: 5 },
  { id: 'd', year: 1899, citations: 1 },
  { id: 'e', year: 2020, citations: 42 },
  { id: 'f', year: 2019, citations: 7 },
  { id: 'g', year: 2022, citations: 0 },
];

test('year bounds are inclusive and sorts are stable', () => {
  const cases: Array<[name: string, start: string, end: string, sort: string, expected: string]> = [
    ['no bounds, relevance keeps the merged order', '', '', 'rel', 'abcdefg'],
    ['2020 to 2020', '2020', '2020', 'rel', 'ae'],
    ['a positive start year drops year 0', '1', '', 'rel', 'abdefg'],
    ['start year 0 keeps year 0', '0', '', 'rel', 'abcdefg'],
    ['end year only', '', '2019', 'rel', 'cdf'],
    ['start after end leaves nothing', '2022', '2019', 'rel', ''],
    ['an invalid number sets no bound', 'abc', ' ', 'rel', 'abcdefg'],
    ['most cited: equal counts keep Semantic Scholar first', '', '', 'cited', 'beafcdg'],
    ['newest: equal years keep the merged order', '', '', 'new', 'gbaefdc'],
    ['filter then sort', '2019', '2021', 'cited', 'beaf'],
  ];
  for (const [name, start, end, sort, expected] of cases) {
    const got = applyFilters(LIST, { start, end, sort })
      .map((p) => p.id)
      .join('');
    assert.equal(got, expected, name);
  }
});

test('filtering never changes the last results', () => {
  const before = LIST.map((p) => p.id).join('');
  applyFilters(LIST, { start: '', end: '', sort: 'cited' });
  assert.equal(LIST.map((p) => p.id).join(''), before);
});

test('year fields read as numbers only when they hold one', () => {
  const cases: Array<[string, number | null]> = [
    ['', null],
    ['  ', null],
    ['2020', 2020],
    ['-5', -5],
    ['1e3', 1000],
    ['x', null],
  ];
  for (const [text, expected] of cases) assert.equal(yearBound(text), expected, JSON.stringify(text));
});

test('the chart counts years after 1900 only, ascending', () => {
  assert.deepEqual(yearCounts(LIST), [
    [2019, 1],
    [2020, 2],
    [2021, 1],
    [2022, 1],
  ]);
  assert.deepEqual(
    yearCounts([
      { id: 'x', year: 1900 },
      { id: 'y', year: 0 },
    ]),
    [],
  );
});

test('search requests carry the query as typed, encoded once', () => {
  assert.equal(
    s2SearchAddress('https://s2', '  a&b? ü '),
    'https://s2/graph/v1/paper/search?query=%20%20a%26b%3F%20%C3%BC%20&limit=15&fields=title,authors,year,venue,abstract,citationCount,openAccessPdf,externalIds,url,journal',
  );
  assert.equal(crossrefWorksAddress('https://cr', 'x y'), 'https://cr/works?query=x%20y&rows=15&sort=relevance');
});
