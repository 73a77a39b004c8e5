import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  formOf,
  groupLines,
  lineText,
  logicalText,
  plainLetters,
  restoreNonJoiners,
  selectionOrder,
  type Piece,
} from './logical-text.ts';

/** Pieces laid out left to right from `x`, each `w` wide, with `gap` between them, on a line at `top`. */
function row(texts: string[], { x = 100, w = 10, gap = 0, top = 0, h = 20 } = {}): Piece[] {
  return texts.map((text, i) => {
    const left = x + i * (w + gap);
    return { text, left, right: left + w, top, bottom: top + h };
  });
}

// [name, pieces in any order, expected line]
const lines: Array<[string, Piece[], string]> = [
  // A browser's print: one glyph per piece, visual order, presentation forms, ligature as one glyph.
  ['glyphs in visual order as forms', row(['ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ']), 'فارسی'],
  ['the same glyphs shuffled in the document', row(['ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ']).reverse(), 'فارسی'],
  ['the lam-alef ligature', row(['ﺖ', 'ﺳ', 'ا', ' ', 'زم', 'ﻻ']), 'لازم است'],
  ['a non-joiner seen from an initial form after a joining letter', row(['ﻢ', 'ﻫ', 'ا', 'ﻮ', 'ﺧ', 'ی', 'م']), 'می\u200cخواهم'],
  ['a non-joiner seen from a final form before a letter', row(['ی', 'ﻪ', 'ﻟ', 'ﺎ', 'ﻘ', 'ﻣ']), 'مقاله\u200cی'],
  [
    'a non-joiner seen from an isolated form before a letter',
    row(['ﯼ', 'ﺍ', 'ﻩ', 'ﮊ', 'ﺍ', 'ﻭ', 'ﺮ', 'ﯾ', 'ﺯ']),
    'زیرواژه\u200cای',
  ],
  [
    'digits and Latin stay left to right inside a right-to-left line',
    row(['ﺖ', 'ﺳ', 'ا', ' ', '2023', ' ', 'ﺎ', 'ﺑ', ' ', '۱۴۰۲', ' ', 'ل', 'ﺎ', 'ﺳ']),
    'سال ۱۴۰۲ با 2023 است',
  ],
  [
    'two Latin pieces with a blank between stay in order',
    row(['ﺪ', 'ﯾ', 'ﺪ', 'ﺟ', ' ', 'PDF', ' ', 'OK', ' ', 'ی', 'ﻪ', 'ﻟ', 'ﺎ', 'ﻘ', 'ﻣ']),
    'مقاله\u200cی PDF OK جدید',
  ],
  // An office suite: logical words, pieces in visual order, no blanks between pieces.
  ['word pieces apart get a blank', row(['است', 'برابر', 'سال'], { w: 40, gap: 8 }), 'سال برابر است'],
  [
    'word pieces that touch were split at a non-joiner',
    row(['ها را بخوانم', 'خواهم کتاب', 'می'], { w: 60 }),
    'می\u200cخواهم کتاب\u200cها را بخوانم',
  ],
  // Left-to-right lines.
  ['an English line is kept', row(['The quick ', 'brown fox'], { w: 60 }), 'The quick brown fox'],
  ['an English line with a Persian word in visual order', row(['see ', 'ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ', ' now']), 'see فارسی now'],
];
for (const [name, pieces, expected] of lines) {
  test(`line: ${name}`, () => assert.equal(lineText(pieces), expected));
}

test('lines are grouped by their vertical overlap, top first; a raised piece stays on its line', () => {
  const pieces = [
    ...row(['second'], { top: 40 }),
    ...row(['first'], { top: 0 }),
    { text: '2', left: 200, right: 210, top: 4, bottom: 22 },
  ];
  assert.deepEqual(
    groupLines(pieces).map((l) => l.map((p) => p.text)),
    [['first', '2'], ['second']],
  );
  assert.equal(logicalText(pieces), 'first 2\nsecond');
});

test('presentation forms', () => {
  assert.equal(plainLetters('یﺳرﺎﻓ ﻻ ok'), 'یسراف لا ok');
  const forms: Array<[string, string | null]> = [
    ['ﻓ', 'initial'],
    ['ﺎ', 'final'],
    ['ﻪ', 'final'],
    ['ﻫ', 'initial'],
    ['ﯾ', 'initial'],
    ['ﻼ', 'final'],
    ['ب', null],
  ];
  for (const [ch, form] of forms) assert.equal(formOf(ch), form, ch);
});

test('non-joiners are not invented where the forms show letters joined or unknown', () => {
  for (const s of ['ﻓﺎرﺳی', 'سلام', 'ﺑﺮاﺑﺮ', 'ﻻزم']) assert.equal(restoreNonJoiners(s).includes('\u200c'), false, s);
});

test('selection order: right-to-left stretches of a line in reading order, the rest as the document has it', () => {
  const heading = row(['ی', 'ﺳ', 'ر', 'ﺎ', 'ﻓ'], { top: 0 });
  const mixed = row(['ﺪ', 'ﯾ', 'ﺪ', 'ﺟ', ' ', 'PDF', ' ', 'ی', 'ﻪ', 'ﻟ', 'ﺎ', 'ﻘ', 'ﻣ'], { top: 40 });
  const english = row(['Reading ', 'is ', 'a ', 'conversation'], { top: 80, w: 40 });
  // Two columns side by side: the document gives the left column's lines first.
  const left = row(['left one'], { top: 120, w: 80 });
  const right = row(['right one'], { top: 120, x: 400, w: 80 });
  const leftTwo = row(['left two'], { top: 160, w: 80 });
  const pieces = [...heading, ...mixed, ...english, ...left, ...leftTwo, ...right, { ...row([''], { top: 0 })[0] }];
  const text = (order: number[]) => order.map((i) => pieces[i].text).join('|');
  assert.equal(
    text(selectionOrder(pieces)),
    'ﻓ|ﺎ|ر|ﺳ|ی|ﻣ|ﻘ|ﺎ|ﻟ|ﻪ|ی| |PDF| |ﺟ|ﺪ|ﯾ|ﺪ|Reading |is |a |conversation|left one|left two|right one|',
  );
  assert.deepEqual(
    [...selectionOrder(pieces)].sort((a, b) => a - b),
    pieces.map((_, i) => i),
  );
});
