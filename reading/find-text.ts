// Find in the document: each page's text in reading order, folded as the
// library search folds (Arabic and Persian letter forms and digits), with
// every character traced back to the piece of the page it came from, so a
// match can be shown where it is drawn. Right-to-left lines are rebuilt in
// reading order first (logical-text.ts), so a word is found as it is read.

import { foldText } from '../workspace/text-fold.ts';
import { groupLines, plainLetters, readingOrder, type Piece } from './logical-text.ts';

/** A page's searchable text: `text[i]` came from piece `from[i]` (-1 for a blank put between pieces). */
export interface PageText {
  text: string;
  from: number[];
  pieces: Piece[];
}

// Marks, tatweel and non-joiners do not decide a match.
const IGNORED = /[\u064B-\u065F\u0670\u0640\u200C\u200D\u200E\u200F]/g;

/** `s` folded for matching: ordinary letters, Persian forms, ASCII digits, lower case, no marks. */
export function foldForFind(s: string): string {
  return foldText(plainLetters(s)).replace(IGNORED, '').toLowerCase().replace(/\s+/g, ' ');
}

/** The searchable text of a page's pieces. */
export function pageText(pieces: Piece[]): PageText {
  let text = '';
  const from: number[] = [];
  const index = new Map(pieces.map((p, i) => [p, i]));
  for (const line of groupLines(pieces)) {
    if (text && !text.endsWith(' ')) {
      text += ' ';
      from.push(-1);
    }
    for (const { piece, before } of readingOrder(line)) {
      if (before === ' ' && !text.endsWith(' ')) {
        text += ' ';
        from.push(-1);
      }
      let folded = foldForFind(piece.text);
      if (text.endsWith(' ')) folded = folded.replace(/^ /, '');
      text += folded;
      for (let i = 0; i < folded.length; i++) from.push(index.get(piece)!);
    }
  }
  return { text, from, pieces };
}

/** One match on a page: the pieces it covers. */
export interface PageMatch {
  pieces: number[];
}

/** The matches of `query` on the page, in reading order. */
export function findInPage(page: PageText, query: string): PageMatch[] {
  const q = foldForFind(query).trim();
  const out: PageMatch[] = [];
  if (!q) return out;
  for (let at = page.text.indexOf(q); at >= 0; at = page.text.indexOf(q, at + q.length)) {
    const set = new Set<number>();
    for (let i = at; i < at + q.length; i++) if (page.from[i] >= 0) set.add(page.from[i]);
    out.push({ pieces: [...set] });
  }
  return out;
}

/** "3 of 17", or what the search has come to so far. */
export function matchCount(current: number, total: number, done: boolean): string {
  if (total === 0) return done ? 'No matches' : 'Searching…';
  return `${current + 1} of ${total}${done ? '' : '…'}`;
}
