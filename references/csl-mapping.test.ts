import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mapCslItem, plainText, stableHash, type CslItem } from './csl-mapping.ts';

const FULL: CslItem = {
  id: 'lee2020',
  'citation-key': 'lee2020',
  type: 'article-journal',
  title: 'The <i>DNA</i> of <span class="nocase">Networks</span>',
  author: [
    { given: 'Ann', family: 'Lee' },
    { given: 'Ludwig', 'non-dropping-particle': 'van', family: 'Beethoven' },
    { literal: 'WHO' },
  ],
  issued: { 'date-parts': [[2020, 3]] },
  'container-title': 'Journal',
  volume: 4,
  issue: '2',
  page: '1-9',
  DOI: 'https://doi.org/10.1/ABC',
  abstract: 'An   abstract\nwith x<sup>2</sup>.',
  URL: 'https://example.org/a',
  keyword: 'ml, Vision; ML',
  note: 'Check <this> & that\nline two',
};

test('a parsed reference maps to a candidate', () => {
  const base = {
    id: 'CR-10.1/abc',
    title: 'The DNA of Networks',
    author: 'Ann Lee, Ludwig van Beethoven, WHO',
    year: 2020,
    venue: 'Journal',
    volume: '4',
    issue: '2',
    pages: '1-9',
    doi: '10.1/ABC',
    abstract: 'An abstract with x2.',
    url: 'https://example.org/a',
    tags: 'ml, Vision',
    notes: 'Check &lt;this&gt; &amp; that<br>line two',
    source: 'BibTeX',
  };
  const noDoiId = `IMP-${stableHash('lee2020\u0000The <i>DNA</i> of <span class="nocase">Networks</span>')}`;
  const cases: Array<[name: string, changes: CslItem, expected: Record<string, unknown>]> = [
    ['full entry; the DOI id is lower-cased, the doi field is not', {}, {}],
    ['no DOI: a stable imported id from key and title', { DOI: undefined }, { id: noDoiId, doi: undefined }],
    ['no title', { title: '' }, { title: 'Untitled' }],
    ['editors stand in for missing authors', { author: undefined, editor: [{ family: 'Ed', given: 'An' }] }, { author: 'An Ed' }],
    ['no names at all: author unset', { author: [] }, { author: undefined }],
    ['no date: year 0', { issued: undefined }, { year: 0 }],
    ['a raw date', { issued: { raw: 'Spring 1999' } }, { year: 1999 }],
    ['venue falls back to the publisher', { 'container-title': undefined, publisher: 'Press' }, { venue: 'Press' }],
    [
      'a PDF address is also the pdf',
      { URL: 'https://x.org/p.pdf?dl=1' },
      { url: 'https://x.org/p.pdf?dl=1', pdf: 'https://x.org/p.pdf?dl=1' },
    ],
    ['keywords as a list', { keyword: ['a', ' b ', 'A'] }, { tags: 'a, b' }],
    ['TeX left over and a dotless i', { title: 'The \\TeX book by Garcı́a' }, { title: 'The TeX book by García' }],
    [
      'Persian kept as it is',
      { title: 'تحلیل شبكه', author: [{ given: 'محمد', family: 'رضایی' }] },
      { title: 'تحلیل شبكه', author: 'محمد رضایی' },
    ],
  ];
  for (const [name, changes, expected] of cases) {
    const want: Record<string, unknown> = { ...base, ...expected };
    for (const k of Object.keys(want)) if (want[k] === undefined) delete want[k];
    assert.deepEqual(mapCslItem({ ...FULL, ...changes }, 'BibTeX'), want, name);
  }
});

test('imported ids are stable and parser-made ids are ignored', () => {
  const a = mapCslItem({ id: 'temp_id_123', title: 'T' }, 'RIS').id;
  const b = mapCslItem({ id: 'temp_id_456', title: 'T' }, 'RIS').id;
  assert.equal(a, b);
  assert.notEqual(mapCslItem({ id: 'k1', title: 'T' }, 'RIS').id, mapCslItem({ id: 'k2', title: 'T' }, 'RIS').id);
  assert.equal(plainText(' a <b>b</b>\n c '), 'a b c');
});
