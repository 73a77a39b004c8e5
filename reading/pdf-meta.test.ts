import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cslName, findDoi, registeredFields, type PdfMetadata } from './pdf-meta.ts';

// [text, DOI found]
const dois: Array<[string, string | null]> = [
  ['doi:10.1000/xyz123', '10.1000/xyz123'],
  ['https://doi.org/10.1038/nphys1170.', '10.1038/nphys1170'],
  ['(see 10.1002/(SICI)1097-4571(199806)49:8<693::AID-ASI4>3.0.CO;2-0)', '10.1002/(SICI)1097-4571(199806)49:8'],
  ['Available at 10.1145/3313831.3376219, accessed', '10.1145/3313831.3376219'],
  ['[10.5555/12345678]', '10.5555/12345678'],
  ['DOI: 10.22034/jpl.2021.1234 — مقاله', '10.22034/jpl.2021.1234'],
  ['version 10.1 of the tool / page 3', null],
  ['no identifier here', null],
];
for (const [text, doi] of dois) test(`DOI in "${text}"`, () => assert.equal(findDoi(text), doi));

const none: PdfMetadata = { info: {}, xmp: {}, firstPage: '' };

// [name, metadata, expected fields (csl left out)]
const cases: Array<[string, PdfMetadata, Record<string, string | undefined>]> = [
  ['nothing: the file name is the title', none, { title: 'paper.pdf' }],
  [
    'the info dictionary',
    {
      info: {
        Title: ' Deep  Reading ',
        Author: 'Ada Lovelace; Alan Turing',
        Subject: 'On reading',
        Keywords: 'pdf, reading; notes',
      },
      xmp: {},
      firstPage: '',
    },
    { title: 'Deep Reading', author: 'Ada Lovelace, Alan Turing', abstract: 'On reading', tags: 'pdf, reading, notes' },
  ],
  [
    'XMP wins over the info dictionary and keeps Persian whole',
    {
      info: { Title: '?????', Author: 'x' },
      xmp: { 'dc:title': 'خواندن عمیق', 'dc:creator': ['علی رضایی', 'Sara Jones'], 'prism:doi': '10.1234/abc.5' },
      firstPage: '',
    },
    { title: 'خواندن عمیق', author: 'علی رضایی, Sara Jones', doi: '10.1234/abc.5' },
  ],
  [
    'a producer placeholder is not a title',
    { info: { Title: 'Microsoft Word - draft3.docx' }, xmp: {}, firstPage: '' },
    { title: 'paper.pdf' },
  ],
  [
    'a DOI on the first page when the metadata has none',
    { info: { Title: 'T' }, xmp: {}, firstPage: 'Journal of Things\nhttps://doi.org/10.5555/first.page.1; received 2020' },
    { title: 'T', doi: '10.5555/first.page.1' },
  ],
  [
    'a DOI anywhere in the metadata beats the first page',
    { info: { Subject: 'Published as doi:10.7777/meta' }, xmp: {}, firstPage: '10.5555/page' },
    { title: 'paper.pdf', abstract: 'Published as doi:10.7777/meta', doi: '10.7777/meta' },
  ],
  [
    'a "Family, Given" author is one name',
    { info: { Author: 'Lovelace, Ada' }, xmp: {}, firstPage: '' },
    { title: 'paper.pdf', author: 'Lovelace, Ada' },
  ],
];
for (const [name, meta, expected] of cases) {
  test(`registered fields: ${name}`, () => {
    const { csl, ...flat } = registeredFields(meta, 'paper.pdf');
    assert.deepEqual(flat, Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined)));
    assert.equal(csl.title, flat.title);
    assert.equal(csl.DOI, flat.doi);
  });
}

test('CSL names', () => {
  assert.deepEqual(
    registeredFields({ info: { Author: 'Ada Lovelace and Turing, Alan' }, xmp: {}, firstPage: '' }, 'f.pdf').csl.author,
    [
      { family: 'Lovelace', given: 'Ada' },
      { family: 'Turing', given: 'Alan' },
    ],
  );
  assert.deepEqual(cslName('UNESCO'), { literal: 'UNESCO' });
  assert.deepEqual(cslName('Ludwig van Beethoven'), { family: 'Beethoven', given: 'Ludwig van' });
});
