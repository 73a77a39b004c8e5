// The four reference styles of the citation list (APA 7, MLA 9, Chicago,
// BibTeX). Callers read Paper fields through the kernel's one text rule and
// hand in the texts; a reference comes back as segments of plain text, some
// in italics, so every view builds it as DOM and no text is read as markup.
//
// Punctuation is added only where it separates something: a part that is
// empty drops with its separator, and no "." is added after a text that
// already ends in one ("Smith J." stays "Smith J. ", not "Smith J.. ").
//
// BibTeX values are escaped so the file is valid for BibTeX itself: it counts
// braces even after a backslash, so "\{" would leave a value unbalanced;
// braces are written as \textbraceleft{} and \textbraceright{}, and every
// value's braces balance.
//
// Names: a Paper with a full record brings its names in parts, each taken
// whole ("Smith, John" is one person, an organisation is never split); a
// Paper with only the author text is split by the author splitting rule.
// No year (or the 0 that once meant none) is "n.d." where a style prints one.

import { splitAuthors } from './citation-text.ts';
import { nameText, isLiteralName, structuredNames, yearText, NO_YEAR } from '../workspace/names.ts';
import type { CslName, Paper } from '../workspace/index.ts';

export type CiteStyle = 'APA' | 'MLA' | 'CHI' | 'BIB';
export const CITE_STYLES: readonly CiteStyle[] = ['APA', 'MLA', 'CHI', 'BIB'];

/** The texts of a Paper that a reference uses. */
export interface RefFields {
  id: string;
  author: string;
  title: string;
  venue: string;
  year: string;
  /** The Paper's names in parts, when its full record has them; they take the place of `author`'s pieces. */
  names?: readonly CslName[];
}

const asText = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

/** The texts a reference uses, read from a Paper: its structured names when it has them, no year as "". */
export function refFields(p: Paper): RefFields {
  const f: RefFields = {
    id: p.id,
    author: asText(p.author),
    title: asText(p.title),
    venue: asText(p.venue),
    year: yearText(p.year),
  };
  const names = structuredNames(p);
  if (names) f.names = names;
  return f;
}

/** The names a reference shows: each structured name as one text, else the pieces of the author text. */
export function refNames(f: RefFields): string[] {
  return f.names ? f.names.map(nameText) : splitAuthors(f.author);
}

/** A run of a reference's text; `italic` runs are set in italics. */
export interface Segment {
  text: string;
  italic?: boolean;
}

export function isCiteStyle(s: string): s is CiteStyle {
  return (CITE_STYLES as readonly string[]).includes(s);
}

/** The APA author part: "A & B", or "A et al." from three names on. */
export function apaAuthors(names: readonly string[]): string {
  return names.length >= 3 ? `${names[0]} et al.` : names.join(' & ');
}

/** The MLA author part: the one name, or "A, et al." from two names on. */
export function mlaAuthors(names: readonly string[]): string {
  if (!names.length) return '';
  return names.length >= 2 ? `${names[0]}, et al.` : names[0];
}

/** The Chicago author part: the one name, or "A and B, C" from two names on. */
export function chicagoAuthors(names: readonly string[]): string {
  if (!names.length) return '';
  return names.length >= 2 ? `${names[0]} and ${names.slice(1).join(', ')}` : names[0];
}

/** `s` followed by a period, unless it already ends in one. */
function withPeriod(s: string): string {
  return s.endsWith('.') ? s : `${s}.`;
}

/** A title closed by a period, unless it already ends in a sentence mark. */
function closedTitle(s: string): string {
  return /[.?!]$/.test(s) ? s : `${s}.`;
}

/** The segments that hold text. */
function clean(segs: Segment[]): Segment[] {
  return segs.filter((s) => s.text !== '');
}

function apa(f: RefFields): Segment[] {
  const who = apaAuthors(refNames(f));
  const year = yearText(f.year) || NO_YEAR;
  const head = [who ? `${who} (${year}).` : `(${year}).`];
  if (f.title) head.push(closedTitle(f.title));
  const text = head.join(' ');
  if (!f.venue) return [{ text }];
  return clean([{ text: `${text} ` }, { text: f.venue, italic: true }, { text: f.venue.endsWith('.') ? '' : '.' }]);
}

// MLA leaves a missing date out rather than writing "n.d.".
function mla(f: RefFields): Segment[] {
  const who = mlaAuthors(refNames(f));
  const year = yearText(f.year);
  const parts: string[] = [];
  if (who) parts.push(withPeriod(who));
  if (f.title) parts.push(`"${closedTitle(f.title)}"`);
  const head = parts.join(' ');
  if (f.venue) {
    return clean([
      { text: head ? `${head} ` : '' },
      { text: f.venue, italic: true },
      { text: year === '' ? (f.venue.endsWith('.') ? '' : '.') : `, ${year}.` },
    ]);
  }
  const tail = year === '' ? '' : `${year}.`;
  return clean([{ text: [head, tail].filter((s) => s !== '').join(' ') }]);
}

function chicago(f: RefFields): Segment[] {
  const who = chicagoAuthors(refNames(f));
  const parts: string[] = [];
  if (who) parts.push(withPeriod(who));
  if (f.title) parts.push(`"${closedTitle(f.title)}"`);
  const place = [f.venue, `(${yearText(f.year) || NO_YEAR})`].filter((s) => s !== '').join(' ');
  if (place) parts.push(withPeriod(place));
  return clean([{ text: parts.join(' ') }]);
}

const BIB_ESCAPES: Record<string, string> = {
  '\\': '\\textbackslash{}',
  '{': '\\textbraceleft{}',
  '}': '\\textbraceright{}',
  '"': '{"}',
  '&': '\\&',
  '%': '\\%',
  $: '\\$',
  '#': '\\#',
  _: '\\_',
  '~': '\\textasciitilde{}',
  '^': '\\textasciicircum{}',
};

/** A text as a BibTeX value between double quotation marks: special characters escaped, braces balanced. */
export function bibEscape(s: string): string {
  return s.replace(/[\\{}"&%$#_~^]/g, (c) => BIB_ESCAPES[c]);
}

/** The key an id gives: its letters A–Z, a–z and digits 0–9 (may be empty). */
export function bibBaseKey(id: string): string {
  return id.replace(/[^A-Za-z0-9]/g, '');
}

function suffix(n: number): string {
  // 0 → a, 25 → z, 26 → aa …
  let s = '';
  for (let k = n; k >= 0; k = Math.floor(k / 26) - 1) s = String.fromCharCode(97 + (k % 26)) + s;
  return s;
}

/**
 * The keys of one rendering, in row order: an id's letters and digits; an id
 * without any gives "ref" and its row number (from 1); a key already used
 * (BibTeX compares keys without regard to case) gets "a", "b", … appended.
 */
export function bibKeys(ids: readonly string[]): string[] {
  const used = new Set<string>();
  return ids.map((id, row) => {
    const base = bibBaseKey(id) || `ref${row + 1}`;
    let key = base;
    for (let n = 0; used.has(key.toLowerCase()); n++) key = base + suffix(n);
    used.add(key.toLowerCase());
    return key;
  });
}

// A name part that BibTeX would split or read as a separator is kept whole in braces.
function bibPart(s: string, whole: RegExp): string {
  const t = bibEscape(s.replace(/\s+/g, ' ').trim());
  return whole.test(t) ? `{${t}}` : t;
}

/**
 * One structured name in BibTeX's full form, "von Last, Jr, First"; an
 * organisation in braces, so BibTeX never splits it at an "and" or a space.
 */
export function bibName(n: CslName): string {
  if (isLiteralName(n)) return `{${bibEscape(nameText(n))}}`;
  const von = [n['dropping-particle'], n['non-dropping-particle']].filter((s) => typeof s === 'string' && s.trim()).join(' ');
  const family = bibPart(String(n.family ?? ''), /\s|,/);
  const given = bibPart(String(n.given ?? ''), /,|\sand\s/i);
  const suffix = bibPart(String(n.suffix ?? ''), /,|\sand\s/i);
  const last = [bibEscape(von), family].filter((s) => s !== '').join(' ');
  if (last === '') return given;
  if (suffix !== '') return `${last}, ${suffix}, ${given}`;
  return given === '' ? last : `${last}, ${given}`;
}

/** The BibTeX entry of one reference: six lines joined by line feeds. */
export function bibEntry(f: RefFields, key: string): string {
  const names = (f.names ? f.names.map(bibName) : splitAuthors(f.author).map(bibEscape)).join(' and ');
  return [
    `@article{${key},`,
    `  author = "${names}",`,
    `  title = "${bibEscape(f.title)}",`,
    `  journal = "${bibEscape(f.venue)}",`,
    `  year = "${bibEscape(yearText(f.year))}"`,
    '}',
  ].join('\n');
}

/** One reference in `style`; BibTeX needs the rendering's key for this row. */
export function referenceSegments(f: RefFields, style: CiteStyle, key = bibBaseKey(f.id)): Segment[] {
  switch (style) {
    case 'APA':
      return apa(f);
    case 'MLA':
      return mla(f);
    case 'CHI':
      return chicago(f);
    case 'BIB':
      return [{ text: bibEntry(f, key) }];
  }
}

/** A reference as one line of plain text: italics dropped, line feeds and indents as single spaces. */
export function referenceText(segs: readonly Segment[]): string {
  const s = segs.length === 1 ? segs[0].text : segs.map((x) => x.text).join('');
  return s.includes('\n') ? s.replace(/\n */g, ' ') : s;
}

/** The references of a whole rendering, in row order (keys made for the whole list). */
export function renderReferences(rows: readonly RefFields[], style: CiteStyle): Segment[][] {
  const keys = style === 'BIB' ? bibKeys(rows.map((r) => r.id)) : null;
  return rows.map((r, i) => referenceSegments(r, style, keys ? keys[i] : undefined));
}

/** The copied text of ticked references (their plain texts): each followed by two line feeds. */
export function copiedText(texts: readonly string[]): string {
  return texts.length ? `${texts.join('\n\n')}\n\n` : '';
}

/**
 * `text` cut into runs, the ones that are one of `texts` (a Paper's own words: its title, an
 * author's name, its venue) marked, so each can be shown apart from the punctuation around it.
 * The first and longest match wins at each place; the runs joined give `text` back.
 */
export function paperRuns(text: string, texts: readonly string[]): Array<{ text: string; paper: boolean }> {
  const wanted = [...new Set(texts.filter((t) => t !== ''))].sort((a, b) => b.length - a.length);
  const runs: Array<{ text: string; paper: boolean }> = [];
  let from = 0;
  let plainFrom = 0;
  while (from < text.length && wanted.length) {
    let at = -1;
    let hit = '';
    for (const t of wanted) {
      const i = text.indexOf(t, from);
      if (i >= 0 && (at < 0 || i < at)) [at, hit] = [i, t];
    }
    if (at < 0) break;
    if (at > plainFrom) runs.push({ text: text.slice(plainFrom, at), paper: false });
    runs.push({ text: hit, paper: true });
    from = plainFrom = at + hit.length;
  }
  if (plainFrom < text.length) runs.push({ text: text.slice(plainFrom), paper: false });
  return runs;
}
