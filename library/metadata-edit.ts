// The metadata editor's rules: a Paper's record as the form shows it, and
// what a changed form writes. Only the fields the user changed are written,
// each both into the full record (CSL-JSON) and into the flat field every
// view reads, so what the form does not show (particles, editors, dates,
// the rest of an imported record) is kept as it came. Pure: no DOM.

import type { CslName, CslRecord, Paper } from '../workspace/index.ts';
import { authorText, isLiteralName, splitAuthors, yearText } from '../workspace/names.ts';

/** The record types, in the vocabulary reference tools exchange, with the labels the form shows. */
export const CSL_TYPES: ReadonlyArray<readonly [value: string, label: string]> = [
  ['article-journal', 'Journal article'],
  ['article-magazine', 'Magazine article'],
  ['article-newspaper', 'Newspaper article'],
  ['article', 'Article or preprint'],
  ['book', 'Book'],
  ['chapter', 'Book chapter'],
  ['paper-conference', 'Conference paper'],
  ['thesis', 'Thesis'],
  ['report', 'Report'],
  ['review', 'Review'],
  ['review-book', 'Book review'],
  ['entry-encyclopedia', 'Encyclopedia entry'],
  ['entry-dictionary', 'Dictionary entry'],
  ['manuscript', 'Manuscript'],
  ['webpage', 'Web page'],
  ['post-weblog', 'Blog post'],
  ['post', 'Online post'],
  ['dataset', 'Dataset'],
  ['software', 'Software'],
  ['patent', 'Patent'],
  ['standard', 'Standard'],
  ['speech', 'Talk or presentation'],
  ['interview', 'Interview'],
  ['personal_communication', 'Personal communication'],
  ['periodical', 'Periodical'],
  ['collection', 'Collection'],
  ['pamphlet', 'Pamphlet'],
  ['map', 'Map'],
  ['figure', 'Figure'],
  ['graphic', 'Graphic'],
  ['motion_picture', 'Film'],
  ['broadcast', 'Broadcast'],
  ['song', 'Song or recording'],
  ['musical_score', 'Musical score'],
  ['performance', 'Performance'],
  ['event', 'Event'],
  ['classic', 'Classic work'],
  ['legal_case', 'Legal case'],
  ['legislation', 'Legislation'],
  ['bill', 'Bill'],
  ['regulation', 'Regulation'],
  ['hearing', 'Hearing'],
  ['treaty', 'Treaty'],
  ['entry', 'Entry'],
  ['document', 'Document'],
];

/** One author row: a person (family and given names) or an organisation (one literal name). */
export interface NameRow {
  kind: 'person' | 'org';
  family: string;
  given: string;
  literal: string;
  /** The stored name the row was drawn from: its parts the form does not show are kept. */
  base?: CslName;
}

/** What the form shows. */
export interface MetadataDraft {
  title: string;
  names: NameRow[];
  year: string;
  type: string;
  venue: string;
  volume: string;
  issue: string;
  pages: string;
  doi: string;
  url: string;
  publisher: string;
  isbn: string;
}

/** Which list of the record the rows stand for: its authors, or its editors when it names only those. */
export type NameRole = 'author' | 'editor';

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

const hasNames = (v: unknown): boolean => Array.isArray(v) && v.length > 0;

/** The list of the record the author rows edit. */
export function nameRole(p: Paper): NameRole {
  return !hasNames(p.csl?.author) && hasNames(p.csl?.editor) ? 'editor' : 'author';
}

function rowOf(n: CslName): NameRow {
  if (isLiteralName(n)) return { kind: 'org', family: '', given: '', literal: text(n.literal), base: n };
  return { kind: 'person', family: text(n.family), given: text(n.given), literal: '', base: n };
}

/** A piece of an author text as a person: the last word is the family name, as a first guess the user can correct. */
function guessedRow(piece: string): NameRow {
  const words = piece.split(/\s+/);
  const family = words.pop() ?? '';
  return { kind: 'person', family, given: words.join(' '), literal: '' };
}

/** The form's content for a Paper. */
export function draftOf(p: Paper): MetadataDraft {
  const csl: CslRecord = p.csl ?? {};
  const list = csl[nameRole(p)];
  const names =
    Array.isArray(list) && list.length ? (list as CslName[]).map(rowOf) : splitAuthors(text(p.author)).map(guessedRow);
  return {
    title: text(p.title),
    names,
    year: yearText(p.year),
    type: text(csl.type),
    venue: text(p.venue),
    volume: text(p.volume),
    issue: text(p.issue),
    pages: text(p.pages),
    doi: text(p.doi),
    url: text(p.url),
    publisher: text(csl.publisher),
    isbn: text(csl.ISBN),
  };
}

const DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/g;

/** A year as typed: Latin, Persian or Arabic-Indic digits, a minus sign for BCE; "" is no year. */
export function parseYear(typed: string): number | null | 'invalid' {
  const t = typed
    .trim()
    .replace(DIGITS, (d) => String(d.charCodeAt(0) & 0xf))
    .replace(/^[\u2212\u2013]/, '-');
  if (t === '') return null;
  if (!/^-?\d{1,4}$/.test(t)) return 'invalid';
  const n = Number(t);
  return n === 0 ? 'invalid' : n;
}

/** A DOI as stored: bare, without a resolver's address or a "doi:" label. */
export function bareDoi(typed: string): string {
  return typed
    .trim()
    .replace(/^https?:\/\/(?:dx\.)?doi\.org\//i, '')
    .replace(/^doi:\s*/i, '');
}

function nameOf(r: NameRow): CslName | null {
  const clean = (s: string) => s.replace(/\s+/g, ' ').trim();
  if (r.kind === 'org') {
    const literal = clean(r.literal);
    return literal ? { literal } : null;
  }
  const family = clean(r.family);
  const given = clean(r.given);
  if (!family && !given) return null;
  const n: CslName = r.base && !isLiteralName(r.base) ? { ...r.base } : {};
  delete n.literal;
  if (family) n.family = family;
  else delete n.family;
  if (given) n.given = given;
  else delete n.given;
  return n;
}

const sameRows = (a: readonly NameRow[], b: readonly NameRow[]): boolean =>
  JSON.stringify(a.map(nameOf)) === JSON.stringify(b.map(nameOf));

/** What saving a changed form writes: the changed fields, and the drawn values each must still hold. */
export interface MetadataWrite {
  changes: Partial<Paper>;
  expected: Partial<Paper>;
}

// Fields the form shows both as a flat field and in the record.
const PAIRED: ReadonlyArray<[form: 'venue' | 'volume' | 'issue' | 'pages' | 'url', flat: keyof Paper, csl: string]> = [
  ['venue', 'venue', 'container-title'],
  ['volume', 'volume', 'volume'],
  ['issue', 'issue', 'issue'],
  ['pages', 'pages', 'page'],
  ['url', 'url', 'URL'],
];

/**
 * The write that turns the Paper's form `before` into `after`: null when
 * nothing changed, an error text when a field cannot be stored as typed.
 */
export function metadataWrite(p: Paper, before: MetadataDraft, after: MetadataDraft): MetadataWrite | null | string {
  const title = after.title.trim();
  if (title === '') return 'A title is needed.';
  const year = parseYear(after.year);
  if (year === 'invalid') return 'The year must be a whole number such as 2021, 1400 or -44 (BCE), or empty for no year.';
  const url = after.url.trim();
  if (url !== '' && !/^https?:\/\/\S+$/i.test(url)) return 'The URL must be a web address starting with http:// or https://.';

  const csl: Record<string, unknown> = p.csl ? structuredClone(p.csl) : {};
  const flat: Partial<Record<keyof Paper, unknown>> = {};
  let changed = false;
  const put = (key: string, v: unknown) => {
    if (v === undefined || v === '') delete csl[key];
    else csl[key] = v;
  };
  const orUnset = (s: string) => (s === '' ? undefined : s);

  if (after.title !== before.title) {
    put('title', title);
    flat.title = title;
    changed = true;
  }
  if (!sameRows(after.names, before.names)) {
    const names = after.names.map(nameOf).filter((n): n is CslName => n !== null);
    put(nameRole(p), names.length ? names : undefined);
    flat.author = orUnset(authorText(names));
    changed = true;
  }
  if (after.year.trim() !== before.year) {
    if (year === null) {
      delete csl.issued;
      flat.year = undefined;
    } else {
      const issued = csl.issued as CslRecord['issued'];
      const first = issued?.['date-parts']?.[0];
      // A stored month and day stay with the year they belong to.
      csl.issued = { 'date-parts': [Array.isArray(first) && first.length > 1 ? [year, ...first.slice(1)] : [year]] };
      flat.year = year;
    }
    changed = true;
  }
  if (after.type !== before.type) {
    put('type', after.type);
    changed = true;
  }
  for (const [form, key, cslKey] of PAIRED) {
    if (after[form] === before[form]) continue;
    const v = after[form].trim();
    put(cslKey, v);
    flat[key] = orUnset(v);
    changed = true;
  }
  if (after.doi !== before.doi) {
    const doi = bareDoi(after.doi);
    put('DOI', doi);
    flat.doi = orUnset(doi);
    changed = true;
  }
  if (after.publisher !== before.publisher) {
    put('publisher', after.publisher.trim());
    changed = true;
  }
  if (after.isbn !== before.isbn) {
    put('ISBN', after.isbn.trim());
    changed = true;
  }
  if (!changed) return null;

  const changes = { ...flat } as Partial<Paper>;
  // A Paper without a record gets one only when it holds something.
  if (p.csl || Object.keys(csl).length) changes.csl = csl as CslRecord;
  const expected: Partial<Paper> = {};
  for (const k of Object.keys(changes) as Array<keyof Paper>) (expected as Record<string, unknown>)[k] = p[k];
  return { changes, expected };
}
