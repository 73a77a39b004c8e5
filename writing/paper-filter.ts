// The quick citation menu's, the "@" list's and the Papers list's filter: a
// lower-cased, folded substring of title, author, tags, year or DOI. Arabic
// yeh and kaf count as their Persian forms, Persian and Arabic-Indic digits
// as ASCII digits, and accents and vowel marks are dropped ("muller" finds
// "Müller").

import { foldText } from '../workspace/text-fold.ts';

/** `s` in lower case, with the Persian letter forms and digits folded. */
export function foldForFilter(s: string): string {
  return foldText(s.toLowerCase());
}

// Combining marks after canonical decomposition: Latin accents, Arabic vowel marks.
const MARKS = /\p{M}/gu;

/** `s` folded for the Papers filters: `foldForFilter`, then without accents or vowel marks. */
export function foldForPapers(s: string): string {
  const f = foldForFilter(s);
  // Plain ASCII needs no decomposition; most queries and many fields are.
  return /^[\x00-\x7f]*$/.test(f) ? f : f.normalize('NFD').replace(MARKS, '');
}

/** What a filter is compared with: the folded title, author, tags, year and DOI, one per line. */
export function filterHaystack(title: string, author: string, tags: string, year = '', doi = ''): string {
  return [title, author, tags, year, doi].map(foldForPapers).join('\n');
}

/** Indexes (in order) of the haystacks that hold `query`; an empty query keeps all. */
export function filterIndexes(haystacks: readonly string[], query: string): number[] {
  const q = foldForPapers(query.trim());
  const out: number[] = [];
  for (let i = 0; i < haystacks.length; i++) if (q === '' || haystacks[i].includes(q)) out.push(i);
  return out;
}

/** Paper fields a haystack is made of, already read as text. */
export interface FilterFields {
  title: string;
  author: string;
  tags: string;
  year?: string;
  doi?: string;
}

// Records are replaced, never changed, when a Paper is written, so a haystack
// made for one record object stays right for as long as that object lives.
const made = new WeakMap<object, string>();

/** The haystack of `record`, made once per record object. */
export function haystackOf(record: object, fields: () => FilterFields): string {
  let h = made.get(record);
  if (h === undefined) {
    const f = fields();
    h = filterHaystack(f.title, f.author, f.tags, f.year, f.doi);
    made.set(record, h);
  }
  return h;
}
