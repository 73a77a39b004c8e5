import { test } from 'node:test';
import assert from 'node:assert/strict';
import { allTags, defaultFilter, keptPapers, neighbourhood, parseSearch, type GraphFilter } from './graph-filter.ts';
import type { Paper } from '../workspace/paper.ts';

const papers: Paper[] = [
  { id: 'a', title: 'Protein folding', author: 'Smith', year: 2024, tags: 'core, ml', status: 'toread' },
  { id: 'b', title: 'Protein design', author: 'Lee', year: 2024, tags: 'side', status: 'reading' },
  { id: 'c', title: 'کتاب ياد', author: 'رضایی', year: 2019, tags: 'Core', status: 'analyzed' },
  { id: 'd', title: 'Undated', author: 'Kim', tags: 'core', notes: '<p>see <b>graph</b> theory</p>' },
  { id: 'e', title: 'Old work', author: 'Smith', year: '۱۹۹۸' as unknown as number, tags: 'hardcore' },
];

const filter = (over: Partial<GraphFilter>): GraphFilter => ({ ...defaultFilter(papers.length), ...over });
const ids = (f: GraphFilter) => keptPapers(papers, f).map((i) => papers[i].id);

test('filters keep the Papers that pass every one set', () => {
  const cases: Array<[name: string, f: Partial<GraphFilter>, expected: string[]]> = [
    ['no filter', {}, ['a', 'b', 'c', 'd', 'e']],
    ['tag, whole tag, any case', { tag: 'core' }, ['a', 'c', 'd']],
    ['status', { status: 'reading' }, ['b']],
    ['year range, undated Papers left out', { yearFrom: 2019, yearTo: 2024 }, ['a', 'b', 'c']],
    ['year from only; Persian digits read', { yearTo: 2000 }, ['e']],
    ['tag and year: the 2024 Papers tagged core', { tag: 'core', yearFrom: 2024, yearTo: 2024 }, ['a']],
    ['search: every word, any field', { search: 'protein smith' }, ['a']],
    ['search: notes as plain text', { search: 'graph theory' }, ['d']],
    ['search: markup is not text', { search: '<b>' }, []],
    ['search: Arabic yeh folds to Persian yeh', { search: 'ياد' }, ['c']],
    ['search: Persian typed for Arabic letters', { search: 'یاد' }, ['c']],
    ['search: tag: term as the library reads it (contained)', { search: 'tag:core' }, ['a', 'c', 'd', 'e']],
    ['search: year:> term', { search: 'protein year:>2020' }, ['a', 'b']],
    ['search: blank', { search: '   ' }, ['a', 'b', 'c', 'd', 'e']],
  ];
  for (const [name, f, expected] of cases) assert.deepEqual(ids(filter(f)), expected, name);
});

test('search text read as the library reads it', () => {
  const cases: Array<[string, ReturnType<typeof parseSearch>]> = [
    ['Deep  Nets', { words: ['deep', 'nets'], tag: null, after: null }],
    ['tag:Core year:>2020 x', { words: ['x'], tag: 'core', after: 2020 }],
    ['year:>', { words: ['year:>'], tag: null, after: null }],
    ['۲۰۲۰', { words: ['2020'], tag: null, after: null }],
  ];
  for (const [raw, expected] of cases) assert.deepEqual(parseSearch(raw), expected, raw);
});

test('year links start off above 500 Papers; tags listed once', () => {
  assert.equal(defaultFilter(500).kinds.year, true);
  assert.equal(defaultFilter(501).kinds.year, false);
  assert.deepEqual(defaultFilter(2000).kinds, { author: true, year: false, concept: true });
  assert.deepEqual(allTags(papers), ['core', 'hardcore', 'ml', 'side']);
});

test('neighbourhood: the node and the nodes linked to it', () => {
  const links = [
    { source: 0, target: 1, rel: 'Author' as const },
    { source: 1, target: 2, rel: 'Year' as const },
    { source: 3, target: 1, rel: 'WikiLink' as const },
  ];
  assert.deepEqual([...neighbourhood(links, 1)].sort(), [0, 1, 2, 3]);
  assert.deepEqual([...neighbourhood(links, 0)].sort(), [0, 1]);
  assert.deepEqual([...neighbourhood(links, 4)], [4]);
});
