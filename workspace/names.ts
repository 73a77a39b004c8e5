// A Paper's names and year as the styles, the bibliography and the editor
// read them. A Paper that carries its full record has its names in parts
// (family, given, particles, suffix) or, for an organisation, as one literal,
// and those are taken whole: "Smith, John" is one person and "Food and
// Agriculture Organization" one organisation. A Paper with only the author
// text gets its names by the author splitting rule, each piece as it is.
// Pure: no DOM, no storage, so node tests and every folder may import it.

import type { CslName, Paper } from './paper.ts';

/** What is shown for a Paper without a year. */
export const NO_YEAR = 'n.d.';

/** Splits an author text at every ";", "," or " and "; pieces are trimmed, empty ones dropped. */
export function splitAuthors(author: string): string[] {
  return author
    .split(/;|,| and /)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

const part = (v: unknown): string => (typeof v === 'string' ? v.replace(/\s+/g, ' ').trim() : '');

/** Whether a name is one literal (an organisation, or a piece of an author text) rather than a person in parts. */
export function isLiteralName(n: CslName): boolean {
  return part(n.literal) !== '' && part(n.family) === '' && part(n.given) === '';
}

/** One name as text: an organisation's literal, or given names, particles, family name and suffix. */
export function nameText(n: CslName): string {
  if (isLiteralName(n)) return part(n.literal);
  return [n.given, n['dropping-particle'], n['non-dropping-particle'], n.family, n.suffix]
    .map(part)
    .filter((s) => s !== '')
    .join(' ');
}

/** The name a citation and sorting use: the family name with its non-dropping particle ("van Gogh"), or the literal. */
export function familyName(n: CslName): string {
  if (isLiteralName(n)) return part(n.literal);
  const family = [n['non-dropping-particle'], n.family]
    .map(part)
    .filter((s) => s !== '')
    .join(' ');
  return family || part(n.given) || part(n.literal);
}

/** A key that orders names by family name, then given names (case and accents folded). */
export function nameSortKey(n: CslName): string {
  const fold = (s: string) => s.normalize('NFKD').replace(/\p{M}/gu, '').toLocaleLowerCase();
  const family = isLiteralName(n) ? part(n.literal) : part(n.family) || part(n.literal);
  return `${fold(family)}\u0000${fold(part(n.given))}\u0000${fold(part(n['non-dropping-particle']))}`;
}

const NAME_PARTS = ['literal', 'family', 'given', 'dropping-particle', 'non-dropping-particle', 'suffix'] as const;
const SHOWS = /\S/;

// Whether a name has a part with text: checked without building its text, as
// every citation drawing reads every Paper's names.
function hasText(n: unknown): n is CslName {
  if (!n || typeof n !== 'object') return false;
  for (const k of NAME_PARTS) {
    const v = (n as CslName)[k];
    if (typeof v === 'string' && SHOWS.test(v)) return true;
  }
  return false;
}

function named(list: unknown): CslName[] {
  if (!Array.isArray(list) || !list.length) return [];
  return list.every(hasText) ? (list as CslName[]) : list.filter(hasText);
}

/** The names of the Paper's full record (authors, else editors), or undefined when it has none. */
export function structuredNames(p: Pick<Paper, 'csl'>): CslName[] | undefined {
  const csl = p.csl;
  if (!csl || typeof csl !== 'object') return undefined;
  const authors = named(csl.author);
  if (authors.length) return authors;
  const editors = named(csl.editor);
  return editors.length ? editors : undefined;
}

/**
 * The Paper's names: those of its full record when it has some, else the
 * pieces of its author text, each a literal (a piece is shown as it is).
 */
export function paperNames(p: Pick<Paper, 'author' | 'csl'>): CslName[] {
  const names = structuredNames(p);
  if (names) return names;
  const author = p.author === undefined || p.author === null ? '' : String(p.author);
  return splitAuthors(author).map((literal) => ({ literal }));
}

/** The author text of a list of names, as the flat `author` field holds it: names joined by ", ". */
export function authorText(names: readonly CslName[]): string {
  return names
    .map(nameText)
    .filter((s) => s !== '')
    .join(', ');
}

/**
 * A stored year as text; no year and the 0 that meant "missing" give "". A
 * negative year (BCE) stays the number it is; a text (older archives) is kept as written.
 */
export function yearText(year: unknown): string {
  if (typeof year === 'number') return Number.isFinite(year) && year !== 0 ? String(year) : '';
  if (typeof year !== 'string') return '';
  const t = year.trim();
  return t === '0' ? '' : t;
}

/** A stored year as shown and cited: the year, or "n.d." when there is none. */
export function shownYear(year: unknown): string {
  return yearText(year) || NO_YEAR;
}
