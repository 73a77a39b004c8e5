// The writer's in-text citations and reference-list order, from names in
// CSL-JSON form. Pure: callers read Paper fields and hand in texts and names.
//
// A name read from a Paper's flat author text (no structured record) gives
// its family name by a simple rule: "Smith J." and "Smith J. K." put the
// family first (the rest are initials), anything else puts it last, with the
// particles before it ("van der Berg").

import type { CslName } from '../workspace/paper.ts';
import { splitAuthors, isPersianText } from './citation-text.ts';

/** The styles the writer offers; in-text forms and reference entries follow it. */
export type WriterStyle = 'APA' | 'MLA' | 'CHI';
export const WRITER_STYLES: ReadonlyArray<{ value: WriterStyle; label: string }> = [
  { value: 'APA', label: 'APA 7' },
  { value: 'MLA', label: 'MLA 9' },
  { value: 'CHI', label: 'Chicago' },
];

export function isWriterStyle(s: unknown): s is WriterStyle {
  return s === 'APA' || s === 'MLA' || s === 'CHI';
}

const INITIALS = /^(\p{Lu}\.?-?)+$/u;
const PARTICLES = new Set([
  'van',
  'von',
  'der',
  'den',
  'de',
  'del',
  'della',
  'da',
  'di',
  'du',
  'la',
  'le',
  'bin',
  'ibn',
  'al',
  'el',
]);

/** One author text (already split) as a name. */
export function nameFromText(piece: string): CslName {
  const words = piece.trim().split(/\s+/).filter(Boolean);
  if (words.length <= 1) return { family: words[0] ?? '' };
  if (words.slice(1).every((w) => INITIALS.test(w)) && !INITIALS.test(words[0]))
    return { family: words[0], given: words.slice(1).join(' ') };
  let at = words.length - 1;
  while (at > 1 && PARTICLES.has(words[at - 1].toLowerCase())) at--;
  return { family: words.slice(at).join(' '), given: words.slice(0, at).join(' ') };
}

/** The names of a Paper: its structured authors when it has them, else its author text split by the one rule. */
export function namesOf(csl: readonly CslName[] | undefined, authorText: string): CslName[] {
  if (csl && csl.some((n) => familyName(n) !== '')) return csl.filter((n) => familyName(n) !== '');
  return splitAuthors(authorText).map(nameFromText);
}

/** The name a citation shows and a list sorts by: particle and family, or the literal name. */
export function familyName(n: CslName): string {
  const family = [n['non-dropping-particle'], n.family].filter((s) => s && s.trim() !== '').join(' ');
  return (family || n.literal || '').trim();
}

const FA_DIGITS = '۰۱۲۳۴۵۶۷۸۹';

/** `s` with ASCII digits as Persian digits. */
export function persianDigits(s: string): string {
  return s.replace(/[0-9]/g, (d) => FA_DIGITS[Number(d)]);
}

/** Whether a work's names are in Persian script (its first author decides). */
export function persianNames(names: readonly CslName[]): boolean {
  return names.length > 0 && isPersianText(familyName(names[0]));
}

/**
 * One work's part of an in-text citation, without the brackets: "Smith, 2020"
 * (APA), "Smith 2020" (Chicago), "Smith" (MLA); "Smith & Jones", "Smith et
 * al."; a missing year "n.d."; Persian names take "و", "و همکاران", the
 * Persian comma and Persian digits. A work without names is named by its title.
 */
export function inTextPart(names: readonly CslName[], year: string, style: WriterStyle, title = ''): string {
  const fa = persianNames(names) || (!names.length && isPersianText(title));
  const fam = names.map(familyName);
  const and = fa ? ' و ' : style === 'APA' ? ' & ' : ' and ';
  let who: string;
  if (!fam.length) who = title ? `“${Array.from(title).slice(0, 40).join('').trim()}”` : '';
  else if (fam.length === 1) who = fam[0];
  else if (fam.length === 2) who = fam[0] + and + fam[1];
  else who = fam[0] + (fa ? ' و همکاران' : ' et al.');
  if (style === 'MLA') return who;
  const y = year.trim() === '' ? (fa ? 'بی‌تا' : 'n.d.') : fa ? persianDigits(year.trim()) : year.trim();
  if (!who) return y;
  return style === 'APA' ? `${who}${fa ? '، ' : ', '}${y}` : `${who} ${y}`;
}

/** The separator between a group's works: "; ", or the Persian "؛ " when every work is Persian. */
export function groupSeparator(persian: readonly boolean[]): string {
  return persian.length > 0 && persian.every(Boolean) ? '؛ ' : '; ';
}

/** A whole citation's text: its works' parts in brackets. */
export function citationGroupText(parts: readonly string[], persian: readonly boolean[]): string {
  return `(${parts.join(groupSeparator(persian))})`;
}

/** What the reference list sorts a work by. */
export interface SortRow {
  names: readonly CslName[];
  year: string;
  title: string;
}

const latin = new Intl.Collator('en', { sensitivity: 'base', numeric: true });
const persian = new Intl.Collator('fa', { sensitivity: 'base', numeric: true });

function sortKey(r: SortRow): string {
  return r.names.length ? familyName(r.names[0]) : r.title;
}

/**
 * The reference list's order: by first author's family name (a work without
 * authors by its title), then year, then the other authors and the title.
 * Persian works go in Persian alphabetical order, after the Latin ones, or
 * before them when the paper is in Persian.
 */
export function compareReferences(a: SortRow, b: SortRow, persianFirst = false): number {
  const ka = sortKey(a);
  const kb = sortKey(b);
  const fa = isPersianText(ka);
  const fb = isPersianText(kb);
  if (fa !== fb) return (fa ? 1 : -1) * (persianFirst ? -1 : 1);
  const coll = fa ? persian : latin;
  return (
    coll.compare(ka, kb) ||
    coll.compare(latinYear(a.year), latinYear(b.year)) ||
    coll.compare(a.names.slice(1).map(familyName).join(' '), b.names.slice(1).map(familyName).join(' ')) ||
    coll.compare(a.title, b.title)
  );
}

function latinYear(y: string): string {
  return y.replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x06f0));
}

/** Rows sorted as a reference list (a new array). */
export function sortReferences<T extends SortRow>(rows: readonly T[], persianFirst = false): T[] {
  return [...rows].sort((a, b) => compareReferences(a, b, persianFirst));
}

/** Whether most of a text's letters are Persian (or Arabic) ones. */
export function mostlyPersian(text: string): boolean {
  let fa = 0;
  let other = 0;
  for (const ch of text) {
    if (!/\p{L}/u.test(ch)) continue;
    if (isPersianText(ch)) fa++;
    else other++;
  }
  return fa > other;
}

/** The reference list's heading in the paper's language. */
export function referencesHeading(persianPaper: boolean): string {
  return persianPaper ? 'مراجع' : 'References';
}

const RTL_LETTER = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFC]/;

/** The direction a paragraph takes from its first strong letter; null when it has none. */
export function firstStrongDir(text: string): 'rtl' | 'ltr' | null {
  for (const ch of text) {
    if (RTL_LETTER.test(ch) && /\p{L}/u.test(ch)) return 'rtl';
    if (/\p{L}/u.test(ch)) return 'ltr';
  }
  return null;
}

/** The number of words in a text: runs of letters or digits between spaces and punctuation-only runs. */
export function wordCount(text: string): number {
  let n = 0;
  for (const w of text.split(/\s+/)) if (/[\p{L}\p{N}]/u.test(w)) n++;
  return n;
}

/** A draft's title for the drafts menu: its given name, else its first heading, else its first words. */
export function draftTitle(name: string, heading: string, text: string): string {
  if (name.trim()) return name.trim();
  if (heading.trim()) return clip(heading.trim(), 60);
  const words = text.trim().split(/\s+/).filter(Boolean).slice(0, 8).join(' ');
  return words ? clip(words, 60) : 'Untitled draft';
}

function clip(s: string, n: number): string {
  const chars = Array.from(s);
  return chars.length > n ? `${chars.slice(0, n).join('')}…` : s;
}
