import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from '../workspace/index.ts';
import { findDuplicateGroups, findPossibleDuplicates, mergeGroup, mergedAbstract, planImport, unionTags } from './duplicates.ts';

const ids = (groups: Paper[][]) => groups.map((g) => g.map((p) => p.id));

test('likely duplicates are grouped by DOI or by title and year', () => {
  const cases: Array<[name: string, papers: Paper[], expected: string[][]]> = [
    [
      'same DOI, any case, any title',
      [
        { id: 'a', doi: '10.1/X', title: 'One' },
        { id: 'b', doi: 'https://doi.org/10.1/x', title: 'Two' },
      ],
      [['a', 'b']],
    ],
    [
      'same folded title and year',
      [
        { id: 'a', title: 'Deep Learning!', year: 2020 },
        { id: 'b', title: 'deep  learning', year: 2020 },
      ],
      [['a', 'b']],
    ],
    [
      'same title, different years',
      [
        { id: 'a', title: 'T', year: 2020 },
        { id: 'b', title: 'T', year: 2021 },
      ],
      [],
    ],
    [
      'same title, both years missing (absent or 0)',
      [
        { id: 'a', title: 'T' },
        { id: 'b', title: 'T', year: 0 },
      ],
      [['a', 'b']],
    ],
    [
      'same title, one year missing',
      [
        { id: 'a', title: 'T' },
        { id: 'b', title: 'T', year: 2020 },
      ],
      [],
    ],
    [
      'Persian letter forms',
      [
        { id: 'a', title: 'شبكه علمي', year: 1400 },
        { id: 'b', title: 'شبکه علمی', year: 1400 },
      ],
      [['a', 'b']],
    ],
    ['empty titles never match', [{ id: 'a', title: '' }, { id: 'b', title: '...' }, { id: 'c' }], []],
    [
      'placeholder and made-up titles never match',
      [
        { id: 'a', title: 'Untitled' },
        { id: 'b', title: 'untitled' },
        { id: 'c', title: 'No title' },
        { id: 'd', title: 'No Title' },
        { id: 'e', title: 'Clip: file.pdf (Pg 1)' },
        { id: 'f', title: 'Clip: file.pdf (Pg 1)' },
        { id: 'g', title: 'Visual Snip: file.pdf (Pg 1)' },
        { id: 'h', title: 'Visual Snip: file.pdf (Pg 1)' },
      ],
      [],
    ],
    [
      'placeholder titles still meet by DOI',
      [
        { id: 'a', title: 'Untitled', doi: '10.1/u' },
        { id: 'b', doi: '10.1/U' },
      ],
      [['a', 'b']],
    ],
    [
      'same title and year, different first authors',
      [
        { id: 'a', title: 'Collected Poems', year: 1990, author: 'Ann Lee' },
        { id: 'b', title: 'Collected Poems', year: 1990, author: 'Bo Chen' },
        { id: 'c', title: 'Collected Poems', author: 'Ann Lee' },
        { id: 'd', title: 'Collected Poems', author: 'Dan Roe' },
      ],
      [],
    ],
    [
      'first authors compared by family name, folded; full records read first',
      [
        { id: 'a', title: 'T', year: 1990, author: 'A. Müller, B. Roe' },
        { id: 'b', title: 't', year: 1990, author: 'Anna MULLER' },
        { id: 'c', title: 'T', year: 1990, author: 'x', csl: { author: [{ given: 'Anne', family: 'Muller' }] } },
      ],
      [['a', 'b', 'c']],
    ],
    [
      'same title and first author, conflicting DOIs',
      [
        { id: 'a', title: 'T', year: 1990, author: 'Ann Lee', doi: '10.1/a' },
        { id: 'b', title: 'T', year: 1990, author: 'Ann Lee', doi: '10.1/b' },
      ],
      [],
    ],
    [
      'chains close into one group',
      [
        { id: 'a', doi: '10.1/x' },
        { id: 'b', doi: '10.1/X', title: 'T', year: 1 },
        { id: 'c', title: 't', year: 1 },
        { id: 'd', title: 'other' },
      ],
      [['a', 'b', 'c']],
    ],
    [
      'two separate groups, in first-member order',
      [
        { id: 'a', title: 'X' },
        { id: 'b', title: 'Y' },
        { id: 'c', title: 'y' },
        { id: 'd', title: 'x' },
      ],
      [
        ['a', 'd'],
        ['b', 'c'],
      ],
    ],
  ];
  for (const [name, papers, expected] of cases) assert.deepEqual(ids(findDuplicateGroups(papers)), expected, name);
});

test('a merge keeps the survivor and combines the rest by the rule', () => {
  const a: Paper = {
    id: 'IMP-1',
    title: 'T',
    author: '',
    year: 2020,
    abstract: 'short',
    tags: 'ml, Vision',
    notes: '<p>one</p>',
    status: 'reading',
    timestamp: 5,
  };
  const b: Paper = {
    id: 'CR-10.1/x',
    title: 'T (v2)',
    author: 'Ann Lee',
    year: 2020,
    doi: '10.1/x',
    abstract: 'a much longer abstract',
    tags: 'vision, nlp',
    notes: '<p>two</p>',
    status: 'toread',
    timestamp: 9,
  };
  const c: Paper = { id: 'SIM-z', title: 'T', year: 0, venue: 'V', notes: '<p>one</p>', status: 'analyzed' };
  assert.deepEqual(mergeGroup([a, b, c]), {
    id: 'CR-10.1/x', // an outside identifier survives
    title: 'T (v2)',
    author: 'Ann Lee',
    year: 2020,
    doi: '10.1/x',
    abstract: 'a much longer abstract\n\nshort', // two different abstracts: both kept
    tags: 'vision, nlp, ml',
    notes: '<p>two</p><hr><p>one</p>',
    status: 'analyzed',
    timestamp: 9,
    venue: 'V',
  });
  // The survivor's empty author is filled from another member, when one has it.
  assert.equal(mergeGroup([a, c], a).author, '');
  assert.equal(mergeGroup([a, b], a).author, 'Ann Lee');
  assert.equal(unionTags(['a, B', 'b,c', undefined, '']), 'a, B, c');
});

test('an import merges into stored Papers without touching their curation', () => {
  const stored: Paper[] = [
    {
      id: 'S2-1',
      title: 'Graph Methods',
      year: 2019,
      status: 'analyzed',
      tags: 'core',
      notes: '<p>mine</p>',
      venue: '',
      timestamp: 7,
    },
    { id: 'CR-10.5/abc', title: 'Other', doi: '10.5/abc', status: 'reading', tags: '', notes: '', timestamp: 8 },
  ];
  const incoming: Paper[] = [
    { id: 'IMP-a', title: 'graph methods', year: 2019, venue: 'J. Graphs', tags: 'imported', notes: 'x', source: 'BibTeX' },
    { id: 'CR-10.5/abc', title: 'Other', doi: '10.5/ABC', tags: 'kw', source: 'RIS' },
    { id: 'IMP-b', title: 'Fresh', year: 2001, source: 'BibTeX' },
    { id: 'IMP-c', title: 'FRESH', year: 2001, abstract: 'later copy', source: 'BibTeX' },
  ];
  const plan = planImport(stored, incoming, 100);
  assert.equal(plan.added, 1);
  assert.equal(plan.merged, 3);
  assert.deepEqual(plan.puts, [
    {
      id: 'S2-1',
      title: 'Graph Methods',
      year: 2019,
      status: 'analyzed',
      tags: 'core',
      notes: '<p>mine</p>',
      venue: 'J. Graphs',
      timestamp: 7,
      source: 'BibTeX',
    },
    { id: 'CR-10.5/abc', title: 'Other', doi: '10.5/abc', status: 'reading', tags: 'kw', notes: '', timestamp: 8, source: 'RIS' },
    {
      id: 'IMP-b',
      title: 'Fresh',
      year: 2001,
      source: 'BibTeX',
      status: 'toread',
      tags: '',
      notes: '',
      timestamp: 100,
      abstract: 'later copy',
    },
  ]);
  // The same import again changes nothing.
  const after = [...plan.puts];
  const again = planImport(after, incoming, 200);
  assert.deepEqual([again.puts, again.added, again.merged], [[], 0, 4]);
});

test('papers sharing only a title are possible duplicates, with the reason', () => {
  const papers: Paper[] = [
    { id: 'a', title: 'Collected Poems', year: 1990, author: 'Ann Lee' },
    { id: 'b', title: 'Collected poems', year: 1990, author: 'Bo Chen' },
    { id: 'c', title: 'Atlas', year: 2000, author: 'Ann Lee', doi: '10.1/a' },
    { id: 'd', title: 'Atlas', year: 2000, author: 'Ann Lee', doi: '10.1/b' },
    { id: 'e', title: 'Same', year: 2000, author: 'Ann Lee' },
    { id: 'f', title: 'Same', year: 2000, author: 'Ann Lee' },
    { id: 'g', title: 'Untitled', author: 'X' },
    { id: 'h', title: 'Untitled', author: 'Y' },
  ];
  assert.deepEqual(
    findPossibleDuplicates(papers).map((g) => [g.papers.map((p) => p.id), g.reason]),
    [
      [['a', 'b'], 'Same title, different first authors'],
      [['c', 'd'], 'Same title, different DOIs'],
    ],
  );
});

test('an import keeps every distinct work', () => {
  // 38 books without a title, each by its own author, and two same-titled books by different authors.
  const books: Paper[] = Array.from({ length: 38 }, (_, i) => ({
    id: `IMP-${i}`,
    title: 'Untitled',
    author: `Author${i} Family${i}`,
  }));
  const plan = planImport(
    [],
    [...books, { id: 'IMP-x', title: 'Poems', author: 'Ann Lee' }, { id: 'IMP-y', title: 'Poems', author: 'Bo Chen' }],
    1,
  );
  assert.deepEqual([plan.added, plan.merged], [40, 0]);
  // The same title and author merges; a conflicting DOI keeps both.
  const stored: Paper[] = [{ id: 'S2-1', title: 'Poems', author: 'Ann Lee', doi: '10.1/a', abstract: 'First.' }];
  const again = planImport(
    stored,
    [
      { id: 'IMP-p', title: 'poems', author: 'Lee, Ann', abstract: 'Second.' },
      { id: 'IMP-q', title: 'Poems', author: 'Ann Lee', doi: '10.1/other' },
    ],
    1,
  );
  assert.deepEqual([again.added, again.merged], [1, 1]);
  assert.equal(again.puts.find((p) => p.id === 'S2-1')?.abstract, 'First.\n\nSecond.');
});

test('merged abstracts: each distinct text once, placeholders dropped', () => {
  const cases: Array<[list: unknown[], expected: string]> = [
    [['A.', 'A.'], 'A.'],
    [['A.', ' B. '], 'A.\n\nB.'],
    [['A short one', 'A short one, and more'], 'A short one, and more'],
    [['No abstract available.', 'Real.', undefined, ''], 'Real.'],
  ];
  for (const [list, expected] of cases) assert.equal(mergedAbstract(list), expected, JSON.stringify(list));
});
