import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findInPage, foldForFind, matchCount, pageText } from './find-text.ts';
import type { Piece } from './logical-text.ts';

/** Pieces laid out left to right on one line at `top`. */
function row(texts: string[], top = 0, w = 10): Piece[] {
  return texts.map((text, i) => ({ text, left: 100 + i * w, right: 100 + (i + 1) * w, top, bottom: top + 20 }));
}

const page = [
  // A browser's print of "فارسی زیرواژه‌ای" (one glyph per piece, visual order, forms).
  ...row(['ﯼ', 'ﺍ', 'ﻩ', 'ژ', 'ا', 'ﻭ', 'ﺮ', 'ﻳ', 'ﺯ', ' ', 'ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ'], 0),
  // An English line and one with Arabic forms and digits.
  ...row(['The Quick ', 'brown fox'], 40, 60),
  ...row(['كتاب ٣'], 80, 60),
];

// [name, query, matches, pieces of the first match]
const cases: Array<[string, string, number, string[]]> = [
  ['a Persian word found as read', 'فارسی', 1, ['ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ']],
  ['a word with a non-joiner typed without it', 'زیرواژهای', 1, ['ﯼ', 'ﺍ', 'ﻩ', 'ژ', 'ا', 'ﻭ', 'ﺮ', 'ﻳ', 'ﺯ']],
  ['Latin ignores case and spans pieces', 'quick brown', 1, ['The Quick ', 'brown fox']],
  ['Arabic kaf and digits folded as the library folds', 'کتاب 3', 1, ['كتاب ٣']],
  ['Persian digits in the query', 'کتاب ۳', 1, ['كتاب ٣']],
  ['no match', 'absent', 0, []],
  ['an empty query finds nothing', '  ', 0, []],
];
const text = pageText(page);
for (const [name, query, count, first] of cases) {
  test(`find: ${name}`, () => {
    const found = findInPage(text, query);
    assert.equal(found.length, count);
    if (count) assert.deepEqual(found[0].pieces.map((i) => page[i].text).sort(), [...first].sort());
  });
}

test('find: every match is counted, lines joined by a blank', () => {
  const t = pageText([...row(['a b a'], 0, 50), ...row(['b a'], 40, 50)]);
  assert.equal(t.text, 'a b a b a');
  assert.equal(findInPage(t, 'a').length, 3);
  assert.equal(findInPage(t, 'a b').length, 2);
});

test('fold and count texts', () => {
  assert.equal(foldForFind('ﻓﺎرﺳی  ۱۲ ABC'), 'فارسی 12 abc');
  assert.equal(matchCount(2, 17, true), '3 of 17');
  assert.equal(matchCount(0, 4, false), '1 of 4…');
  assert.equal(matchCount(0, 0, false), 'Searching…');
  assert.equal(matchCount(0, 0, true), 'No matches');
});
