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
    ['no date: no year (never 0)', { issued: undefined }, { year: undefined }],
    ['a raw date', { issued: { raw: 'Spring 1999' } }, { year: 1999 }],
    ['a year with a letter', { issued: { literal: '1985a' } }, { year: 1985 }],
    ['a year in Persian digits', { issued: { literal: '۱۳۸۷' } }, { year: 1387 }],
    ['a year in Arabic-Indic digits', { issued: { 'date-parts': [['١٩٩٩']] } }, { year: 1999 }],
    ['a year before the common era', { issued: { 'date-parts': [[-50]] } }, { year: -50 }],
    ['an unreadable date: no year', { issued: { literal: 'forthcoming' } }, { year: undefined }],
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
    const { csl: _csl, ...flat } = mapCslItem({ ...FULL, ...changes }, 'BibTeX');
    assert.deepEqual(flat, want, name);
  }
});

test('imported ids are stable and parser-made ids are ignored', () => {
  const a = mapCslItem({ id: 'temp_id_123', title: 'T' }, 'RIS').id;
  const b = mapCslItem({ id: 'temp_id_456', title: 'T' }, 'RIS').id;
  assert.equal(a, b);
  assert.notEqual(mapCslItem({ id: 'k1', title: 'T' }, 'RIS').id, mapCslItem({ id: 'k2', title: 'T' }, 'RIS').id);
  assert.equal(plainText(' a <b>b</b>\n c '), 'a b c');
});

test('the record is kept whole: names as name objects, every field, no parser ids', () => {
  const { csl } = mapCslItem(
    {
      ...FULL,
      id: 'temp_id_9',
      edition: '2',
      ISBN: '978-0-00',
      author: [
        { given: 'Luis', 'non-dropping-particle': 'Vázques de', family: 'Parga' },
        { given: 'Thomas', family: 'Pimentel', suffix: 'Jr.' },
        { family: 'Food and Agriculture Organization' },
        { given: 'Ludwig', 'non-dropping-particle': 'van', family: 'Beethoven' },
      ],
    },
    'BibTeX',
  );
  assert.deepEqual(csl?.author, [
    { given: 'Luis', family: 'Vázques de Parga' },
    { given: 'Thomas', family: 'Pimentel', suffix: 'Jr.' },
    { literal: 'Food and Agriculture Organization' },
    { given: 'Ludwig', 'non-dropping-particle': 'van', family: 'Beethoven' },
  ]);
  assert.equal(csl?.type, 'article-journal');
  assert.equal(csl?.title, 'The DNA of Networks');
  assert.equal(csl?.edition, '2');
  assert.equal(csl?.ISBN, '978-0-00');
  assert.equal(csl?.DOI, '10.1/ABC');
  // Abstract, note and keywords live in the Paper's own fields, which the user edits.
  assert.deepEqual([csl?.abstract, csl?.note, csl?.keyword], [undefined, undefined, undefined]);
  assert.equal(csl?.['citation-key'], 'lee2020');
  assert.equal('id' in (csl ?? {}), false);
});

test('entries without a key or a real title get ids from the whole record', () => {
  const book = (family: string): CslItem => ({ type: 'book', author: [{ family, given: 'A' }] });
  assert.notEqual(mapCslItem(book('One'), 'BibTeX').id, mapCslItem(book('Two'), 'BibTeX').id);
  assert.notEqual(
    mapCslItem({ ...book('One'), 'citation-key': 'k' }, 'BibTeX').id,
    mapCslItem({ ...book('Two'), 'citation-key': 'k' }, 'BibTeX').id,
  );
});
