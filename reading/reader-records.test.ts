import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clipRecord, escapeHtml, firstChars, registrationRecord, snipRecord } from './reader-records.ts';

/** No lone surrogate. */
const wellFormed = (s: string) => !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(s);

const m = { now: 1765700000000, year: 2026 };

test('registration record', () => {
  assert.deepEqual(registrationRecord('<b>paper</b> & co.pdf', m), {
    id: 'PDFMETA-1765700000000',
    title: '<b>paper</b> & co.pdf',
    author: 'Local PDF',
    year: 2026,
    venue: 'Local',
    abstract: 'Metadata only.',
    status: 'reading',
    notes: 'File: &#60;b&#62;paper&#60;/b&#62; &#38; co.pdf',
  });
});

test('clip record: fields, notes as text, line breaks kept', () => {
  const r = clipRecord('a < b\n"c" & \'d\'', 'x<img src=y>.pdf', 3, m);
  assert.deepEqual(r, {
    id: 'CLIP-1765700000000',
    title: 'Clip: x<img src=y>.pdf (Pg 3)',
    author: 'VazAduz',
    year: 2026,
    venue: 'Clip',
    abstract: 'a < b\n"c" & \'d\'...',
    notes: '<blockquote>a &#60; b<br>&#34;c&#34; &#38; &#39;d&#39;</blockquote><br>Source: x&#60;img src=y&#62;.pdf',
    tags: 'clipping',
  });
  assert.equal('status' in r, false);
});

// [name, selected text, expected abstract]
const abstracts: Array<[string, string, string]> = [
  ['20 characters keep all and gain "..."', 'abcdefghijklmnopqrst', 'abcdefghijklmnopqrst...'],
  ['exactly 100', 'x'.repeat(100), `${'x'.repeat(100)}...`],
  ['101 cut to 100', 'y'.repeat(101), `${'y'.repeat(100)}...`],
  ['a pair at the cut stays whole', `${'z'.repeat(99)}😀tail`, `${'z'.repeat(99)}😀...`],
  ['pairs count as one character each', '😀'.repeat(150), `${'😀'.repeat(100)}...`],
  ['Persian with marks and ZWNJ', 'می‌خواهم کتابِ خوبی بخوانم', 'می‌خواهم کتابِ خوبی بخوانم...'],
  ['a letter and its mark are one character', `${'ب'.repeat(99)}بِـ`, `${'ب'.repeat(99)}بِ...`],
];
for (const [name, text, abstract] of abstracts) {
  test(`clip abstract: ${name}`, () => {
    const a = clipRecord(text, 'f.pdf', 1, m).abstract!;
    assert.equal(a, abstract);
    assert.equal(wellFormed(a), true);
  });
}

test('firstChars never splits a pair', () => {
  for (let n = 0; n < 6; n++) assert.equal(wellFormed(firstChars('a😀b😀c', n)), true);
});

test('escapeHtml leaves other text alone', () => {
  assert.equal(escapeHtml('فارسی ok'), 'فارسی ok');
});

test('snip record', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  assert.deepEqual(snipRecord(png, 'a&b.pdf', 2, m), {
    id: 'SNIP-1765700000000',
    title: 'Visual Snip: a&b.pdf (Pg 2)',
    author: 'Visual Vorazoz',
    year: 2026,
    venue: 'Visual Asset',
    abstract: 'Visual extraction from PDF.',
    source: 'Visual Vorazoz',
    status: 'analyzed',
    notes: `<img src="${png}" style="max-width:100%; border:1px solid #444;">`,
    tags: 'visual, snippet',
  });
  assert.throws(() => snipRecord('data:image/png;base64,x" onerror="y', 'a', 1, m));
});

test('registration with what the file says, and clippings that name their kept page', () => {
  const found = {
    title: 'Deep Reading',
    author: 'Ada Lovelace',
    doi: '10.1000/x',
    tags: 'pdf',
    csl: { type: 'article', title: 'Deep Reading' },
  };
  const r = registrationRecord('f.pdf', m, found, 'ab'.repeat(32));
  assert.deepEqual(
    [r.title, r.author, r.abstract, r.doi, r.tags, r.keptFile, r.notes],
    ['Deep Reading', 'Ada Lovelace', 'Metadata only.', '10.1000/x', 'pdf', 'ab'.repeat(32), 'File: f.pdf'],
  );
  assert.deepEqual(r.csl, found.csl);
  const kept = { file: 'cd'.repeat(32), page: 7 };
  for (const rec of [clipRecord('x', 'f.pdf', 7, m, kept), snipRecord('data:image/png;base64,AA==', 'f.pdf', 7, m, kept)]) {
    assert.deepEqual([rec.keptFile, rec.keptPage], [kept.file, 7]);
  }
  assert.equal('keptFile' in clipRecord('x', 'f.pdf', 7, m), false);
});
