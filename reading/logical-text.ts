// Persian and Arabic text as PDF producers leave it, put back into logical
// order with ordinary letters.
//
// Producers differ: a browser's print leaves one piece per glyph, in visual
// (left-to-right) order and as presentation forms; an office suite leaves
// words in logical order but the pieces of a line in visual order, with no
// blank between pieces; a text layout library leaves one ordinary letter per
// piece. Zero-width non-joiners are lost by all of them. So a line is rebuilt
// from its pieces' positions: pieces sorted left to right, right-to-left runs
// reversed (a piece's own text is already logical), blanks put back where the
// pieces stand apart, and non-joiners put back where two letters that would
// join were drawn apart.

/** A piece of text on the page: its text (logical within itself) and its box in screen pixels. */
export interface Piece {
  text: string;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const PRESENTATION = /[\uFB50-\uFDFF\uFE70-\uFEFF]+/g;
const RTL_LETTER = /[\u0591-\u05FF\u0600-\u065F\u066E-\u06EF\u06FA-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
const LTR_STRONG = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF]/;
const DIGIT = /[0-9\u0660-\u0669\u06F0-\u06F9]/;

/** `text` with Arabic presentation forms replaced by ordinary letters. */
export function plainLetters(text: string): string {
  return text.replace(PRESENTATION, (s) => s.normalize('NFKC'));
}

// Letters that join on both sides; the others join only to the letter before them.
const DUAL_JOINING = new Set([...'بپتثجچحخسشصضطظعغفقکگلمنهیئيكـ']);

type Form = 'isolated' | 'final' | 'initial' | 'medial';
const FOUR: Form[] = ['isolated', 'final', 'initial', 'medial'];

// Presentation-form blocks: [first code point, forms in the block, letter count].
const FORM_BLOCKS: Array<[number, number, number]> = [
  [0xfe81, 2, 4], // آ أ ؤ إ
  [0xfe89, 4, 1], // ئ
  [0xfe8d, 2, 1], // ا
  [0xfe8f, 4, 1], // ب
  [0xfe93, 2, 1], // ة
  [0xfe95, 4, 5], // ت ث ج ح خ
  [0xfea9, 2, 4], // د ذ ر ز
  [0xfeb1, 4, 15], // س … ه
  [0xfeed, 2, 2], // و ى
  [0xfef1, 4, 1], // ي
  [0xfef5, 2, 4], // لا ligatures
  [0xfb56, 4, 1], // پ
  [0xfb7a, 4, 1], // چ
  [0xfb8a, 2, 1], // ژ
  [0xfb8e, 4, 2], // ک گ
  [0xfbfc, 4, 1], // ی
];

/** The positional form a presentation-form character shows, or null for an ordinary letter. */
export function formOf(ch: string): Form | null {
  const cp = ch.codePointAt(0)!;
  for (const [first, forms, letters] of FORM_BLOCKS) {
    if (cp >= first && cp < first + forms * letters) return FOUR[(cp - first) % forms];
  }
  return null;
}

function isArabicLetter(ch: string): boolean {
  return RTL_LETTER.test(ch) && !DIGIT.test(ch) && !/[\u060C\u061B\u061F\u066A-\u066D\u06D4]/.test(ch);
}

/**
 * Puts back the non-joiners a producer dropped between two letters of a word,
 * judged from presentation forms: a letter that joins both ways but is drawn
 * unjoined to the next one, or a letter drawn in its initial or isolated form
 * after a letter that would have joined it.
 */
export function restoreNonJoiners(text: string): string {
  const chars = Array.from(text);
  let out = '';
  for (let i = 0; i < chars.length; i++) {
    out += chars[i];
    const a = chars[i];
    const b = chars[i + 1];
    if (b === undefined || !isArabicLetter(a) || !isArabicLetter(b)) continue;
    const base = plainLetters(a);
    if (base.length !== 1 || !DUAL_JOINING.has(base)) continue;
    const fa = formOf(a);
    const fb = formOf(b);
    if (fa === 'isolated' || fa === 'final' || fb === 'isolated' || fb === 'initial') out += '\u200c';
  }
  return out;
}

type Dir = 'R' | 'L' | 'N';

function dirOf(text: string): Dir {
  if (RTL_LETTER.test(text) && [...text].some(isArabicLetter)) return 'R';
  if (LTR_STRONG.test(text) || DIGIT.test(text)) return 'L';
  return 'N';
}

/** Reverses, in place, each run of `want` pieces (neutral pieces between two of them included). */
function reverseRuns(items: Piece[], want: Dir): void {
  let i = 0;
  while (i < items.length) {
    if (dirOf(items[i].text) !== want) {
      i++;
      continue;
    }
    let last = i;
    for (let j = i + 1; j < items.length; j++) {
      const d = dirOf(items[j].text);
      if (d === want) last = j;
      else if (d !== 'N') break;
    }
    const run = items.slice(i, last + 1).reverse();
    items.splice(i, run.length, ...run);
    i = last + 1;
  }
}

/** Groups pieces into lines by their vertical overlap, top line first. */
export function groupLines(pieces: Piece[]): Piece[][] {
  const lines: Array<{ top: number; bottom: number; pieces: Piece[] }> = [];
  for (const p of [...pieces].sort((a, b) => a.top - b.top)) {
    const h = p.bottom - p.top;
    const line = lines.find((l) => {
      const overlap = Math.min(l.bottom, p.bottom) - Math.max(l.top, p.top);
      return overlap >= 0.5 * Math.min(h, l.bottom - l.top);
    });
    if (line) {
      line.pieces.push(p);
      line.top = Math.min(line.top, p.top);
      line.bottom = Math.max(line.bottom, p.bottom);
    } else lines.push({ top: p.top, bottom: p.bottom, pieces: [p] });
  }
  return lines.map((l) => l.pieces);
}

/** A piece in reading order and what goes before it: nothing, a blank or a non-joiner. */
export interface OrderedPiece {
  piece: Piece;
  before: '' | ' ' | '\u200c';
}

/** One line's pieces in reading order, with the blanks and non-joiners the producer left out. */
export function readingOrder(pieces: Piece[]): OrderedPiece[] {
  const visual = pieces.filter((p) => p.text !== '').sort((a, b) => a.left - b.left);
  const letters = (re: RegExp) => visual.reduce((n, p) => n + [...p.text].filter((c) => re.test(c)).length, 0);
  const rtl = letters(RTL_LETTER) > letters(LTR_STRONG);
  const logical = rtl ? visual.reverse() : visual;
  if (rtl) reverseRuns(logical, 'L');
  else reverseRuns(logical, 'R');
  const rPieces = logical.filter((p) => dirOf(p.text) === 'R');
  const perGlyph = rPieces.filter((p) => [...p.text.trim()].length === 1).length > rPieces.length / 2;
  const height = logical.reduce((h, p) => h + (p.bottom - p.top), 0) / Math.max(1, logical.length);
  const out: OrderedPiece[] = [];
  for (let i = 0; i < logical.length; i++) {
    const p = logical[i];
    const prev = logical[i - 1];
    let before: OrderedPiece['before'] = '';
    if (prev && !/\s$/.test(prev.text) && !/^\s/.test(p.text)) {
      const gap = Math.max(p.left - prev.right, prev.left - p.right);
      if (gap > 0.2 * height) before = ' ';
      else if (
        !perGlyph &&
        dirOf(prev.text) === 'R' &&
        dirOf(p.text) === 'R' &&
        isArabicLetter([...prev.text].pop()!) &&
        isArabicLetter([...p.text][0])
      ) {
        // A word split into pieces that touch: the producer broke the run at a non-joiner.
        before = '\u200c';
      }
    }
    out.push({ piece: p, before });
  }
  return out;
}

/** One line of pieces as logical text. */
export function lineText(pieces: Piece[]): string {
  const out = readingOrder(pieces)
    .map((o) => o.before + o.piece.text)
    .join('');
  return plainLetters(restoreNonJoiners(out)).replace(/\u200c{2,}/g, '\u200c');
}

/** Pieces of one or more lines as logical text, one line per text line. */
export function logicalText(pieces: Piece[]): string {
  return groupLines(pieces).map(lineText).join('\n');
}

/**
 * The order, as indices into `pieces` (given in the document's order), in which a
 * selection should run through them: the document's order, except that each
 * stretch of consecutive pieces on one line that holds right-to-left letters goes
 * in reading order. Producers draw such lines in visual order, and the engine
 * selects in the document's order, so a drag from a right-to-left line's start
 * would otherwise take the pieces at its far end.
 */
export function selectionOrder(pieces: Piece[]): number[] {
  const order: number[] = [];
  let run: number[] = [];
  const flush = () => {
    const rtl = run.some((i) => RTL_LETTER.test(pieces[i].text));
    if (rtl && run.length > 1) {
      const index = new Map(run.map((i) => [pieces[i], i]));
      const ordered = readingOrder(run.map((i) => pieces[i])).map((o) => index.get(o.piece)!);
      // Empty pieces have no place in reading; they keep to the stretch's end.
      order.push(...ordered, ...run.filter((i) => !ordered.includes(i)));
    } else order.push(...run);
    run = [];
  };
  for (let i = 0; i < pieces.length; i++) {
    if (run.length) {
      const first = pieces[run[0]];
      const p = pieces[i];
      const overlap = Math.min(first.bottom, p.bottom) - Math.max(first.top, p.top);
      if (overlap < 0.5 * Math.min(p.bottom - p.top, first.bottom - first.top)) flush();
    }
    run.push(i);
  }
  flush();
  return order;
}
