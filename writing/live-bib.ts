// The live bibliography's rules: the author–year citations found in the
// draft's text, and the entries drawn from them and from cited Papers.
//
// The scan is one pass. A name runs from a "(" up to the first "(", ")", ","
// or "،"; a name never holds a "(", so a failed attempt resumes where it
// stopped and no character is read twice. Two forms are recognised:
// "(Name, 2020)" and the Persian "(نام، ۱۴۰۰)" (Persian comma, Persian digits).

import { citationText, splitAuthors } from './citation-text.ts';
import { yearText, NO_YEAR } from '../workspace/names.ts';

export interface Citation {
  name: string;
  year: string;
}

/** Paper fields the entry needs, already read as text. */
export interface BibPaper {
  author: string;
  year: string;
  title: string;
  venue: string;
  /** The Paper's names, one text each, when its full record has them; they take the place of `author`'s pieces. */
  names?: readonly string[];
}

/**
 * One bibliography entry. `key` is the entry text with the venue between
 * "<i>" and "</i>" (it decides order and sameness); `parts` is what is drawn:
 * the text before the venue, the venue in italics, the text after it.
 * A Paper's entry also gives the text before the venue in `pieces`: the
 * Paper's own texts (authors, year, title) at the even places and the
 * punctuation between them at the odd ones, so each can be drawn isolated.
 */
export interface BibEntry {
  key: string;
  parts: [before: string, italic: string, after: string];
  pieces?: readonly string[];
}

const OPEN = 0x28; // (
const CLOSE = 0x29; // )
const COMMA = 0x2c; // ,
const FA_COMMA = 0x060c; // ،
const SPACE = 0x20;

function digitsAt(text: string, at: number, zero: number): boolean {
  if (at + 4 > text.length) return false;
  for (let k = at; k < at + 4; k++) {
    const d = text.charCodeAt(k) - zero;
    if (d < 0 || d > 9) return false;
  }
  return true;
}

/** Every author–year citation of `text`, left to right, never overlapping. */
export function scanCitations(text: string): Citation[] {
  const found: Citation[] = [];
  const n = text.length;
  let i = text.indexOf('(');
  while (i >= 0 && i < n) {
    let j = i + 1;
    for (; j < n; j++) {
      const c = text.charCodeAt(j);
      if (c === OPEN || c === CLOSE || c === COMMA || c === FA_COMMA) break;
    }
    if (j >= n) break;
    const sep = text.charCodeAt(j);
    if (j > i + 1 && text.charCodeAt(j + 1) === SPACE && text.charCodeAt(j + 6) === CLOSE) {
      const zero = sep === COMMA ? 0x30 : sep === FA_COMMA ? 0x06f0 : -1;
      if (zero >= 0 && digitsAt(text, j + 2, zero)) {
        found.push({ name: text.slice(i + 1, j), year: text.slice(j + 2, j + 6) });
        i = text.indexOf('(', j + 7);
        continue;
      }
    }
    // Nothing between i and j opens another attempt; go on from j.
    i = sep === OPEN ? j : text.indexOf('(', j + 1);
  }
  return found;
}

/** "Smith. (2020)." */
export function patternEntry(c: Citation): BibEntry {
  const text = `${c.name}. (${c.year}).`;
  return { key: text, parts: [text, '', ''] };
}

/** The authors part: more than two names give the first and " et al.", else names joined with " & ". */
export function authorsText(author: string, names: readonly string[] = splitAuthors(author)): string {
  return names.length > 2 ? `${names[0]} et al.` : names.join(' & ');
}

/** Authors (year). Title. <i>Venue</i>. A Paper without a year is cited "n.d.". */
export function paperEntry(p: BibPaper): BibEntry {
  const pieces = [authorsText(p.author, p.names), ' (', yearText(p.year) || NO_YEAR, '). ', p.title, '. '];
  const before = pieces.join('');
  const venue = p.venue === '' ? 'No Venue' : p.venue;
  return { key: `${before}<i>${venue}</i>.`, parts: [before, venue, '.'], pieces };
}

/**
 * The sorted entry set of a draft: pattern entries from `text`, Paper entries
 * from `cited`. A citation whose text is exactly a cited Paper's citation is
 * that Paper, already listed in full, so it gives no second entry.
 */
export function bibEntries(text: string, cited: readonly BibPaper[]): BibEntry[] {
  const byKey = new Map<string, BibEntry>();
  const citedTexts = new Set<string>();
  for (const p of cited) {
    const e = paperEntry(p);
    byKey.set(e.key, e);
    citedTexts.add(citationText(p.author, p.year));
  }
  for (const c of scanCitations(text)) {
    if (citedTexts.has(citationText(c.name, c.year))) continue;
    const e = patternEntry(c);
    if (!byKey.has(e.key)) byKey.set(e.key, e);
  }
  return [...byKey.values()].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}
