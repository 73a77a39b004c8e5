import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeReferenceFile, encodingOf, ENCODING_CHOICES } from './file-encoding.ts';

// Bytes of texts in legacy encodings, written out so the test needs no encoder.
const WIN1256_KETAB = [0x98, 0xca, 0xc7, 0xc8]; // "کتاب"
const GBK_KAISA = [0xbf, 0xad, 0xc8, 0xf6]; // "凯撒"
const LATIN1_E = [0xe9]; // "é"
const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0));
const bytes = (...parts: number[][]) => new Uint8Array(parts.flat());

test('a reference file is read in the encoding it is in, or the user is asked', () => {
  const cases: Array<[name: string, data: Uint8Array, chosen: string | undefined, text: string | null]> = [
    ['UTF-8', new TextEncoder().encode('@book{k, title={کتاب é}}'), undefined, '@book{k, title={کتاب é}}'],
    ['UTF-8 with a byte-order mark', bytes([0xef, 0xbb, 0xbf], ascii('TY  - BOOK')), undefined, 'TY  - BOOK'],
    ['UTF-16 with a byte-order mark', bytes([0xff, 0xfe], [0x40, 0, 0x62, 0]), undefined, '@b'],
    [
      'Windows-1256 declared the way reference managers do',
      bytes(ascii('% Encoding: Cp1256\n@book{k, title={'), WIN1256_KETAB, ascii('}}')),
      undefined,
      '% Encoding: Cp1256\n@book{k, title={کتاب}}',
    ],
    [
      'Latin-1 declared as a bibencoding option',
      bytes(ascii('@comment{bibencoding=latin1}\n@book{k, title={'), LATIN1_E, ascii('}}')),
      undefined,
      '@comment{bibencoding=latin1}\n@book{k, title={é}}',
    ],
    ['GBK, undeclared: the user is asked', bytes(ascii('@book{k, title={'), GBK_KAISA, ascii('}}')), undefined, null],
    ['Windows-1256, undeclared: the user is asked', bytes(WIN1256_KETAB), undefined, null],
    ['declared UTF-8 but not UTF-8: the user is asked', bytes(ascii('% Encoding: UTF-8\n'), LATIN1_E), undefined, null],
    ['GBK as the user chose', bytes(GBK_KAISA), 'gbk', '凯撒'],
    ['Windows-1256 as the user chose', bytes(WIN1256_KETAB), 'windows-1256', 'کتاب'],
  ];
  for (const [name, data, chosen, text] of cases) assert.equal(decodeReferenceFile(data, chosen).text, text, name);
});

test('every offered encoding is one the engine reads, and foreign names are understood', () => {
  for (const { value } of ENCODING_CHOICES) assert.ok(encodingOf(value), value);
  assert.equal(encodingOf('ISO8859_1'), 'windows-1252'); // the engine reads Latin-1 as its superset
  assert.equal(encodingOf('Cp1256'), 'windows-1256');
  assert.equal(encodingOf('no-such-encoding'), null);
});
