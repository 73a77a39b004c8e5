import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from '../workspace/index.ts';
import { findDuplicateGroups, mergeGroup, planImport, unionTags } from './duplicates.ts';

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
    abstract: 'a much longer abstract',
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
