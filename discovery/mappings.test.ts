import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyMapping, mergeSearchAnswers, S2_SEARCH_MAPPING, CROSSREF_MAPPING } from './mappings.ts';

const S2_FULL = {
  paperId: 'abc123',
  externalIds: { DOI: '10.1/x', CorpusId: 5 },
  url: 'https://s2.example/paper/abc123',
  title: 'Full Entry',
  abstract: 'An abstract.',
  venue: 'Venue',
  year: 2020,
  citationCount: 12,
  openAccessPdf: { url: 'https://arxiv.example/1.pdf', status: 'GREEN' },
  journal: { name: 'Journal Name' },
  authors: [
    { authorId: '1', name: 'Ada Lovelace' },
    { authorId: '2', name: 'Second' },
  ],
};
const S2_FULL_CANDIDATE = {
  id: 'S2-abc123',
  paperId: 'abc123',
  title: 'Full Entry',
  author: 'Ada Lovelace',
  year: 2020,
  venue: 'Venue',
  abstract: 'An abstract.',
  citations: 12,
  pdf: 'https://arxiv.example/1.pdf',
  source: 'Semantic Scholar',
  doi: '10.1/x',
};

test('a Semantic Scholar entry maps to a candidate', () => {
  const cases: Array<[name: string, changes: Record<string, unknown>, expected: Record<string, unknown>]> = [
    ['full entry; the requested url is not used', {}, {}],
    ['no authors', { authors: [] }, { author: 'Unknown' }],
    ['authors absent', { authors: undefined }, { author: 'Unknown' }],
    [
      'first author without a name: author not set',
      { authors: [{ authorId: null, name: null }, { name: 'B' }] },
      { author: undefined },
    ],
    [
      'missing title, year, abstract, count',
      { title: null, year: null, abstract: '', citationCount: null },
      { title: 'Untitled', year: 0, abstract: 'No abstract available.', citations: 0 },
    ],
    ['empty venue falls back to the journal name', { venue: '' }, { venue: 'Journal Name' }],
    ['empty venue and a journal without a name: venue not set', { venue: '', journal: { volume: '4' } }, { venue: undefined }],
    ['empty venue and no journal', { venue: '', journal: null }, { venue: 'Journal' }],
    ['no open-access PDF', { openAccessPdf: null }, { pdf: undefined }],
    ['open-access entry without a url', { openAccessPdf: { url: '', status: 'CLOSED' } }, { pdf: undefined }],
    ['external ids without a DOI: doi not set', { externalIds: { CorpusId: 5 } }, { doi: undefined }],
    ['no external ids: doi null', { externalIds: null }, { doi: null }],
    [
      'Persian texts kept as they are',
      { title: 'تحلیل شبکه', authors: [{ name: 'مریم احمدی' }] },
      { title: 'تحلیل شبکه', author: 'مریم احمدی' },
    ],
  ];
  for (const [name, changes, expected] of cases) {
    const want: Record<string, unknown> = { ...S2_FULL_CANDIDATE, ...expected };
    for (const k of Object.keys(want)) if (want[k] === undefined) delete want[k];
    assert.deepEqual(applyMapping({ ...S2_FULL, ...changes }, S2_SEARCH_MAPPING), want, name);
  }
});

const CR_FULL = {
  DOI: '10.5555/cr.1',
  title: ['First Title', 'Second'],
  author: [{ given: 'Ali', family: 'Hosseini', sequence: 'first', affiliation: [] }],
  created: { 'date-parts': [[2015, 3, 4]], 'date-time': '2015-03-04T00:00:00Z', timestamp: 1 },
  published: { 'date-parts': [[2013, 11]] },
  'container-title': ['Learned Publishing'],
  'is-referenced-by-count': 77,
  volume: '26',
  issue: '4',
  page: '245-252',
  abstract: '<jats:p>Not read.</jats:p>',
};
const CR_FULL_CANDIDATE = {
  id: 'CR-10.5555/cr.1',
  title: 'First Title',
  author: 'Hosseini',
  year: 2015,
  venue: 'Learned Publishing',
  abstract: 'Abstract not typically provided by Crossref API.',
  citations: 77,
  pdf: null,
  source: 'Crossref',
  doi: '10.5555/cr.1',
  volume: '26',
  issue: '4',
  pages: '245-252',
};

test('a Crossref item maps to a candidate', () => {
  const cases: Array<[name: string, changes: Record<string, unknown>, expected: Record<string, unknown>]> = [
    ['full item: the creation year, not the publication year; its abstract is not read', {}, {}],
    ['no title', { title: undefined }, { title: 'Untitled' }],
    ['empty title list', { title: [] }, { title: 'Untitled' }],
    ['no authors', { author: undefined }, { author: 'Unknown' }],
    [
      'first author is an organisation: author not set',
      { author: [{ name: 'Consortium', sequence: 'first' }] },
      { author: undefined },
    ],
    ['no creation date', { created: undefined }, { year: 0 }],
    ['empty container title', { 'container-title': [] }, { venue: 'Crossref Source' }],
    ['no referenced-by count', { 'is-referenced-by-count': undefined }, { citations: 0 }],
    [
      'no volume, issue or page: not set',
      { volume: undefined, issue: undefined, page: undefined },
      { volume: undefined, issue: undefined, pages: undefined },
    ],
  ];
  for (const [name, changes, expected] of cases) {
    const want: Record<string, unknown> = { ...CR_FULL_CANDIDATE, ...expected };
    for (const k of Object.keys(want)) if (want[k] === undefined) delete want[k];
    const { csl: _csl, ...flat } = applyMapping({ ...CR_FULL, ...changes }, CROSSREF_MAPPING);
    assert.deepEqual(flat, want, name);
  }
});

test('a Crossref item also gives its full record', () => {
  const item = {
    ...CR_FULL,
    type: 'book-chapter',
    subtitle: ['A Subtitle'],
    author: [
      { given: 'Ali', family: 'Hosseini', suffix: 'Jr.', sequence: 'first', affiliation: [] },
      { name: 'The Consortium', sequence: 'additional' },
    ],
    editor: [{ given: 'Eva', family: 'Editor' }],
    issued: { 'date-parts': [[2013, 11]] },
    publisher: 'Wiley',
    ISBN: ['978-1', '978-2'],
    URL: 'https://doi.org/10.5555/cr.1',
  };
  assert.deepEqual(applyMapping(item, CROSSREF_MAPPING).csl, {
    type: 'chapter',
    title: 'First Title: A Subtitle',
    author: [{ given: 'Ali', family: 'Hosseini', suffix: 'Jr.' }, { literal: 'The Consortium' }],
    editor: [{ given: 'Eva', family: 'Editor' }],
    issued: { 'date-parts': [[2013, 11]] },
    'container-title': 'Learned Publishing',
    volume: '26',
    issue: '4',
    page: '245-252',
    publisher: 'Wiley',
    DOI: '10.5555/cr.1',
    URL: 'https://doi.org/10.5555/cr.1',
    ISBN: '978-1',
  });
});

test('merged results: Semantic Scholar entries first, then Crossref items, each in answer order', () => {
  const s2 = {
    total: 2,
    data: [
      { ...S2_FULL, paperId: 'p1' },
      { ...S2_FULL, paperId: 'p2' },
    ],
  };
  const cr = { status: 'ok', message: { items: [{ ...CR_FULL, DOI: '10.1/a' }] } };
  const ids = (list: Array<{ id: string }>) => list.map((p) => p.id);
  const cases: Array<[name: string, s2: unknown, cr: unknown, expected: string[]]> = [
    ['both answers', s2, cr, ['S2-p1', 'S2-p2', 'CR-10.1/a']],
    ['Semantic Scholar found nothing (no data list)', { total: 0, offset: 0 }, cr, ['CR-10.1/a']],
    ['an error object and a failed request', { message: 'Too Many Requests' }, null, []],
    ['answers that are not objects', 'text', 42, []],
    ['a data value that is not a list', { data: { 0: S2_FULL } }, { message: { items: null } }, []],
  ];
  for (const [name, a, b, expected] of cases) assert.deepEqual(ids(mergeSearchAnswers(a, b)), expected, name);
});
