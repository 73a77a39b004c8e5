import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wordDocument, wordDataUrl, wordBytes, wellFormed } from './word-document.ts';

const HEAD =
  "<html xmlns:o='urn:schemas-microsoft-com:office:office' xmlns:w='urn:schemas-microsoft-com:office:word' xmlns='http://www.w3.org/TR/REC-html40'><head><meta charset='utf-8'></head>";

test('document text', () => {
  const cases: Array<[string, string, boolean, string]> = [
    ['left-to-right keeps the bare body', '<p>Hi</p>', false, `${HEAD}<body><p>Hi</p></body></html>`],
    ['right-to-left body', '<p>سلام</p>', true, `${HEAD}<body dir='rtl'><p>سلام</p></body></html>`],
    ['empty draft', '', false, `${HEAD}<body></body></html>`],
  ];
  for (const [name, body, rtl, want] of cases) assert.equal(wordDocument(body, rtl), want, name);
});

test('data URL encoding', () => {
  const url = wordDataUrl(wordDocument("<p>سلام ()!*~'</p>"));
  assert.ok(url.startsWith("data:application/vnd.ms-word;charset=utf-8,%3Chtml%20xmlns%3Ao%3D'urn"));
  // Persian letters as upper-case escapes of their UTF-8 bytes; ()!*~' unescaped.
  assert.ok(url.includes("%3Cp%3E%D8%B3%D9%84%D8%A7%D9%85%20()!*~'%3C%2Fp%3E"), url);
  assert.ok(!/%(?![0-9A-F]{2})/.test(url), 'escapes are upper-case pairs');
});

test('lone surrogates become U+FFFD', () => {
  const cases: Array<[string, string, string]> = [
    ['high at the end', 'abc\uD83D', 'abc\uFFFD'],
    ['low alone', '\uDE00x', '\uFFFDx'],
    ['a whole pair stays', 'a\uD83D\uDE00', 'a\uD83D\uDE00'],
    ['two highs', '\uD83D\uD83D\uDE00', '\uFFFD\uD83D\uDE00'],
  ];
  for (const [name, s, want] of cases) assert.equal(wellFormed(s), want, name);
  assert.ok(wordDataUrl(wordDocument('<p>cut\uD83D</p>')).includes('cut%EF%BF%BD%3C%2Fp%3E'));
  const bytes = wordBytes(wordDocument('x\uDC00'));
  assert.notEqual(bytes[0], 0xef, 'no byte-order mark');
  assert.ok(Buffer.from(bytes).toString('utf8').includes('x\uFFFD</body>'));
});
