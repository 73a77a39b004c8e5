import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mergeEnriched, scanFacts } from './enrich.ts';
import { s2LookupAddress, S2_LOOKUP_FIELDS } from './service-requests.ts';
import type { Candidate } from '../workspace/index.ts';

const S2_CANDIDATE: Candidate = {
  id: 'S2-p1',
  paperId: 'p1',
  title: 'Title',
  author: 'Author',
  year: 2020,
  venue: 'Old Venue',
  abstract: 'Old abstract.',
  citations: 12,
  pdf: 'https://old.example/a.pdf',
  source: 'Semantic Scholar',
  doi: '10.1/old',
};
const FULL_ANSWER = {
  paperId: 'p1',
  title: 'Other Title',
  year: 1999,
  abstract: 'New abstract.',
  venue: 'New Venue',
  openAccessPdf: { url: 'https://new.example/b.pdf', status: 'GREEN' },
  url: 'https://s2.example/paper/p1',
  externalIds: { DOI: '10.1/new' },
  citationCount: 30,
  authors: [{ name: 'A' }, { name: 'B' }],
  referenceCount: 4,
  influentialCitationCount: 2,
};

test('the merge rule takes six fields from the answer and keeps everything else', () => {
  const cases: Array<[name: string, answer: unknown, expected: Partial<Record<keyof Candidate, unknown>>]> = [
    [
      'full answer; title and year of the answer are not used',
      FULL_ANSWER,
      {
        abstract: 'New abstract.',
        venue: 'New Venue',
        pdf: 'https://new.example/b.pdf',
        url: 'https://s2.example/paper/p1',
        doi: '10.1/new',
        citations: 30,
      },
    ],
    [
      "empty abstract and venue keep the candidate's",
      { ...FULL_ANSWER, abstract: null, venue: '' },
      {
        abstract: 'Old abstract.',
        venue: 'Old Venue',
        pdf: 'https://new.example/b.pdf',
        url: 'https://s2.example/paper/p1',
        doi: '10.1/new',
        citations: 30,
      },
    ],
    ["a count of 0 keeps the candidate's count", { citationCount: 0 }, { citations: 12 }],
    [
      'no open-access entry keeps the pdf; one without a url removes it',
      { openAccessPdf: { status: 'CLOSED' } },
      { pdf: undefined },
    ],
    ['open-access entry null keeps the pdf', { openAccessPdf: null }, {}],
    ['external ids without a DOI remove the doi', { externalIds: { CorpusId: 1 } }, { doi: undefined }],
    ['an error object changes nothing', { error: 'Paper with id p1 not found' }, {}],
    ['a value that is not an object changes nothing', 'text', {}],
  ];
  for (const [name, answer, changes] of cases) {
    const want: Record<string, unknown> = { ...S2_CANDIDATE, ...changes };
    for (const k of Object.keys(want)) if (want[k] === undefined) delete want[k];
    const { csl: _csl, ...flat } = mergeEnriched(S2_CANDIDATE, answer);
    assert.deepEqual(flat, want, name);
  }
});

test('the deep scan fills the full record: every author, and what the merge took', () => {
  assert.deepEqual(
    mergeEnriched(S2_CANDIDATE, { ...FULL_ANSWER, authors: [{ name: 'Ada King Lovelace' }, { name: 'Babbage' }] }).csl,
    {
      author: [{ family: 'Lovelace', given: 'Ada King' }, { literal: 'Babbage' }],
      title: 'Title',
      issued: { 'date-parts': [[2020]] },
      'container-title': 'New Venue',
      DOI: '10.1/new',
      URL: 'https://s2.example/paper/p1',
    },
  );
  // A record the candidate had keeps its names; what the merge changed follows.
  const withRecord: Candidate = { ...S2_CANDIDATE, csl: { type: 'book', author: [{ literal: 'Org' }], DOI: '10.1/old' } };
  assert.deepEqual(mergeEnriched(withRecord, FULL_ANSWER).csl, {
    type: 'book',
    author: [{ literal: 'Org' }],
    title: 'Title',
    issued: { 'date-parts': [[2020]] },
    'container-title': 'New Venue',
    DOI: '10.1/new',
    URL: 'https://s2.example/paper/p1',
  });
  // No authors named and no record: nothing made up.
  assert.equal(mergeEnriched(S2_CANDIDATE, { abstract: 'x' }).csl, undefined);
});

test('a candidate without a pdf or url gains them from the answer', () => {
  const cr: Candidate = {
    id: 'CR-10.1/x',
    title: 'T',
    year: 2015,
    abstract: 'Abstract not typically provided by Crossref API.',
    citations: 5,
    pdf: null,
    source: 'Crossref',
    doi: '10.1/x',
  };
  const got = mergeEnriched(cr, { url: 'https://s2.example/p', openAccessPdf: { url: 'https://x.example/p.pdf' }, abstract: '' });
  assert.deepEqual(got, { ...cr, url: 'https://s2.example/p', pdf: 'https://x.example/p.pdf' });
});

test('the enriched view reads authors and counts from the answer', () => {
  const cases: Array<[name: string, answer: unknown, expected: ReturnType<typeof scanFacts>]> = [
    ['full answer', FULL_ANSWER, { authors: 'A, B', referenceCount: 4, influential: 2 }],
    ['empty author list, null counts', { authors: [], referenceCount: null }, { authors: '', referenceCount: 0, influential: 0 }],
    ['error object', { error: 'not found' }, { authors: 'Unknown', referenceCount: 0, influential: 0 }],
  ];
  for (const [name, answer, expected] of cases) assert.deepEqual(scanFacts(answer), expected, name);
});

test('the lookup goes by paperId first, else by DOI with its "/" kept', () => {
  const base = 'https://api.example';
  const fields = `?fields=${S2_LOOKUP_FIELDS}`;
  const cases: Array<[name: string, p: Candidate, expected: string | null]> = [
    ['paperId even with a DOI', { id: 'S2-p1', paperId: 'p1', doi: '10.1/a' }, `${base}/graph/v1/paper/p1${fields}`],
    [
      'DOI only',
      { id: 'CR-10.5555/cr.2013.001', doi: '10.5555/cr.2013.001' },
      `${base}/graph/v1/paper/DOI:10.5555/cr.2013.001${fields}`,
    ],
    [
      'DOI with several slashes and brackets',
      { id: 'x', doi: '10.1002/(SICI)1097/abc' },
      `${base}/graph/v1/paper/DOI:10.1002/(SICI)1097/abc${fields}`,
    ],
    [
      'DOI holding "?", "#", "&" cannot change the request',
      { id: 'x', doi: '10.1/a?b=1&c#d' },
      `${base}/graph/v1/paper/DOI:10.1/a%3Fb%3D1%26c%23d${fields}`,
    ],
    [
      'DOI with SICI marks',
      { id: 'x', doi: '10.1002/35:4<423::AID>3.0.CO;2-I' },
      `${base}/graph/v1/paper/DOI:10.1002/35%3A4%3C423%3A%3AAID%3E3.0.CO%3B2-I${fields}`,
    ],
    ['neither', { id: 'CR-undefined', doi: '' }, null],
    ['empty paperId falls to the DOI', { id: 'x', paperId: '', doi: '10.1/a' }, `${base}/graph/v1/paper/DOI:10.1/a${fields}`],
  ];
  for (const [name, p, expected] of cases) assert.equal(s2LookupAddress(base, p), expected, name);
});
