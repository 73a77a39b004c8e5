// Parsed references (CSL-JSON items, the form every format is read into) to
// candidates. The mapping is a table of {target, source, convert} rows:
// `source` lists the item's fields read, `convert` gets their values in that
// order and returns the Paper field's value, or undefined to leave it unset.

import type { Candidate, CslName, CslRecord } from '../workspace/index.ts';
import { bareDoi, isPlaceholderTitle } from './title-key.ts';

export type ReferenceFormat = 'BibTeX' | 'RIS' | 'CSL-JSON';

/** One parsed reference in CSL-JSON form (only the fields read here are typed). */
export type CslItem = Record<string, unknown>;

export type { CslName };

export interface MappingRow {
  target: keyof Candidate;
  source: readonly string[];
  convert: (...values: any[]) => unknown;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

// Markup the parsers put into titles and abstracts (<i>, <b>, <sup>, case
// protection spans) and TeX commands they did not know, such as \TeX.
const MARKUP = /<\/?(?:i|b|em|strong|sup|sub|sc|span)(?:\s[^>]*)?>/gi;
const LEFT_COMMAND = /\\([A-Za-z]+)(?:\{\})?/g;

/** Plain text of a parsed value: markup and leftover commands dropped, white space collapsed. */
export function plainText(v: unknown): string {
  return (
    text(v)
      .replace(MARKUP, '')
      .replace(LEFT_COMMAND, '$1')
      // A dotless i carrying an accent is how TeX spells an accented i.
      .replace(/ı(?=[\u0300-\u036f])/g, 'i')
      .normalize('NFC')
      .replace(/\s+/g, ' ')
      .trim()
  );
}

/** One name as a Paper's author text shows it: given names, particles, family name, suffix. */
export function nameText(n: CslName | string): string {
  if (typeof n === 'string') return plainText(n);
  if (n.literal) return plainText(n.literal);
  return plainText([n.given, n['dropping-particle'], n['non-dropping-particle'], n.family, n.suffix].filter(Boolean).join(' '));
}

/** Authors (else editors) joined by ", ", so the author splitting rule gives each back. */
function authorText(authors: unknown, editors: unknown): string | undefined {
  for (const list of [authors, editors]) {
    if (!Array.isArray(list)) continue;
    const names = list.map((n) => nameText(n as CslName)).filter(Boolean);
    if (names.length) return names.join(', ');
  }
  return undefined;
}

const EASTERN_DIGIT = /[۰-۹٠-٩]/g;

/** Persian and Arabic-Indic digits as ASCII digits. */
export function westernDigits(s: string): string {
  return s.replace(EASTERN_DIGIT, (d) => String((d.charCodeAt(0) - (d >= '۰' ? 0x6f0 : 0x660)) % 10));
}

/**
 * The year a date text starts with: "1985a", "۱۳۸۷", "2001-05-03", "1034/",
 * "-0050" (a year before the common era, kept negative); undefined when the
 * text holds no year.
 */
export function yearOfText(v: unknown): number | undefined {
  const t = westernDigits(text(v)).trim();
  const lead = /^(-?)(\d{1,4})(?!\d)/.exec(t);
  if (lead) {
    const y = Number(lead[1] + lead[2]);
    return y === 0 ? undefined : y;
  }
  const inside = /(?:^|[^\d])(\d{4})(?!\d)/.exec(t);
  return inside ? Number(inside[1]) : undefined;
}

/** The year of a CSL date: its first date part, else the year its text gives; undefined when none. */
export function yearOf(issued: unknown): number | undefined {
  const date = issued as { 'date-parts'?: unknown[][]; raw?: unknown; literal?: unknown } | undefined;
  const parts = date?.['date-parts'];
  const first = Array.isArray(parts) && Array.isArray(parts[0]) ? parts[0][0] : undefined;
  const y = typeof first === 'number' ? first : yearOfText(first);
  if (typeof y === 'number' && Number.isInteger(y) && y !== 0) return y;
  return yearOfText(date?.raw) ?? yearOfText(date?.literal);
}

const orUnset = (v: string) => (v === '' ? undefined : v);

/** Keywords as tags: split at commas and semicolons, each once, joined by ", ". */
export function keywordTags(v: unknown): string | undefined {
  const list = Array.isArray(v) ? v.map(text) : text(v).split(/[,;]/);
  const seen = new Set<string>();
  const tags: string[] = [];
  for (const raw of list) {
    const t = plainText(raw);
    if (t && !seen.has(t.toLocaleLowerCase())) {
      seen.add(t.toLocaleLowerCase());
      tags.push(t);
    }
  }
  return tags.length ? tags.join(', ') : undefined;
}

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** A note as rich text: the text escaped, its line breaks kept. */
export function noteHtml(v: unknown): string | undefined {
  const t = text(v).trim();
  if (!t) return undefined;
  return t.replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]).replace(/\r?\n/g, '<br>');
}

const PDF_ADDRESS = /\.pdf(?:[?#]|$)/i;

/**
 * A short stable hash (53 bits, base 36) of a text: the same entry imported
 * twice gets the same id. Not for security, only to tell entries apart.
 */
export function stableHash(s: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

/** The entry's own key (a citation key, or a RIS ID), "" when it has none. */
export function entryKey(item: CslItem): string {
  const key = text(item['citation-key']) || text(item.id);
  // Parsers invent temporary ids for entries without one; those are not stable.
  return /^temp_id_/.test(key) ? '' : key;
}

// The CSL name variables: lists of name objects.
export const NAME_FIELDS = [
  'author',
  'editor',
  'translator',
  'container-author',
  'collection-editor',
  'composer',
  'director',
  'editorial-director',
  'illustrator',
  'interviewer',
  'original-author',
  'recipient',
  'reviewed-author',
  'chair',
  'compiler',
  'contributor',
  'curator',
  'executive-producer',
  'guest',
  'host',
  'narrator',
  'organizer',
  'performer',
  'producer',
  'script-writer',
  'series-creator',
] as const;
const NAME_SET = new Set<string>(NAME_FIELDS);
// Kept as they come: addresses and identifiers, and the texts whose line breaks matter.
const VERBATIM = new Set(['URL', 'DOI', 'ISBN', 'ISSN', 'PMID', 'PMCID', 'note']);
// What the parsers add that is no part of the record, and what a Paper keeps
// in its own fields as the user's (abstract, notes, tags), written from there.
const DROPPED = new Set(['id', '_graph', 'citation-label', 'abstract', 'note', 'keyword']);

function cleanName(n: unknown, format: ReferenceFormat): CslName | null {
  if (typeof n === 'string') return plainText(n) ? { literal: plainText(n) } : null;
  if (!n || typeof n !== 'object') return null;
  const out: CslName = {};
  for (const k of ['family', 'given', 'literal', 'dropping-particle', 'non-dropping-particle', 'suffix'] as const) {
    const v = plainText((n as Record<string, unknown>)[k]);
    if (v) out[k] = v;
  }
  if (format === 'BibTeX') {
    // BibTeX's particle ("von") part starts with a lower-case word: capitalised
    // words the parser took for particles ("Vázques de Parga") are the family name.
    const particle = out['non-dropping-particle'];
    if (particle && /^\p{Lu}/u.test(particle)) {
      out.family = `${particle} ${out.family ?? ''}`.trim();
      delete out['non-dropping-particle'];
    }
    // A family name of several words with no other part was braced whole: an organisation.
    if (
      out.family &&
      !out.given &&
      !out.suffix &&
      !out['non-dropping-particle'] &&
      !out['dropping-particle'] &&
      /\s/.test(out.family)
    ) {
      out.literal = out.family;
      delete out.family;
    }
  }
  return Object.keys(out).length ? out : null;
}

/** Entries whose key the file left empty carry this made-up key until it is dropped. */
export const MADE_KEY_PREFIX = 'lumeo-unkeyed-';

/** The record a Paper keeps: the item's fields as they came, texts made plain, names as name objects. */
export function cslRecord(item: CslItem, format: ReferenceFormat): CslRecord {
  const out: CslRecord = {};
  for (const [k, v] of Object.entries(item)) {
    if (DROPPED.has(k) || v === undefined || v === null || v === '') continue;
    if (k === 'citation-key' && (!entryKey(item) || text(v).startsWith(MADE_KEY_PREFIX))) continue;
    if (NAME_SET.has(k)) {
      const names = (Array.isArray(v) ? v : [v]).map((n) => cleanName(n, format)).filter((n): n is CslName => !!n);
      if (names.length) out[k] = names;
    } else if (typeof v === 'string') {
      const t = VERBATIM.has(k) ? v.trim() : plainText(v);
      if (t) out[k] = t;
    } else out[k] = v;
  }
  // A RIS ID or a CSL-JSON id is the entry's key as much as a BibTeX key is.
  const key = entryKey(item);
  if (key && !out['citation-key'] && !key.startsWith(MADE_KEY_PREFIX)) out['citation-key'] = key;
  if (out.DOI) out.DOI = bareDoi(out.DOI) || undefined;
  if (!out.DOI) delete out.DOI;
  return out;
}

/** The flat author text of a record: its authors, else its editors. */
export function recordAuthorText(csl: CslRecord | undefined): string | undefined {
  return csl ? authorText(csl.author, csl.editor) : undefined;
}

function idOf(doi: unknown, key: string, title: unknown, csl: CslRecord): string {
  const d = bareDoi(doi);
  if (d) return `CR-${d.toLowerCase()}`;
  // A key and a real title tell an entry apart (ids of earlier imports stay as they were);
  // without either, the rest of the record must, or unrelated works would share one id.
  if (key && !isPlaceholderTitle(title)) return `IMP-${stableHash(`${key}\u0000${text(title)}`)}`;
  const { abstract: _abstract, note: _note, ...rest } = csl;
  return `IMP-${stableHash(`${key}\u0000${text(title)}\u0000${JSON.stringify(rest)}`)}`;
}

export const CSL_MAPPING: readonly MappingRow[] = [
  // A DOI gives the Crossref id (in Crossref's lower-case form), so a later
  // search result of the same work replaces this Paper instead of doubling it.
  { target: 'id', source: ['DOI', '$key', '$title', '$record'], convert: idOf },
  { target: 'title', source: ['title'], convert: (t) => plainText(t) || 'Untitled' },
  { target: 'author', source: ['author', 'editor'], convert: authorText },
  { target: 'year', source: ['issued'], convert: yearOf },
  {
    target: 'venue',
    source: ['container-title', 'collection-title', 'publisher'],
    convert: (...v) => orUnset(v.map(plainText).find(Boolean) ?? ''),
  },
  { target: 'abstract', source: ['abstract'], convert: (v) => orUnset(plainText(v)) },
  { target: 'doi', source: ['DOI'], convert: (v) => orUnset(bareDoi(v)) },
  { target: 'url', source: ['URL'], convert: (v) => orUnset(text(v).trim()) },
  { target: 'pdf', source: ['URL'], convert: (v) => (PDF_ADDRESS.test(text(v).trim()) ? text(v).trim() : undefined) },
  { target: 'volume', source: ['volume'], convert: (v) => orUnset(plainText(v)) },
  { target: 'issue', source: ['issue'], convert: (v) => orUnset(plainText(v)) },
  { target: 'pages', source: ['page'], convert: (v) => orUnset(plainText(v)) },
  { target: 'tags', source: ['keyword'], convert: keywordTags },
  { target: 'notes', source: ['note'], convert: noteHtml },
  { target: 'source', source: ['$format'], convert: (f) => f },
];

const KEY_STOP_WORDS = new Set('a an the of on in at for to and or with from by about into over under is are'.split(' '));

function asciiWord(s: string): string {
  return s
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
}

/** A key made for an entry that came without one: first name's family, year and first significant title word, in ASCII. */
export function madeKey(csl: CslRecord): string {
  const names = [csl.author, csl.editor].find((l) => Array.isArray(l) && l.length) ?? [];
  const first = names[0] as CslName | undefined;
  const family = asciiWord(first ? (first.family ?? first.literal?.split(/\s+/).pop() ?? '') : '');
  const y = yearOf(csl.issued);
  const word =
    text(csl.title)
      .split(/[\s\p{P}]+/u)
      .map(asciiWord)
      .find((w) => w && !KEY_STOP_WORDS.has(w)) ?? '';
  return `${family || 'anon'}${y === undefined ? '' : y}${word}`;
}

/**
 * The candidate for one parsed item: its record kept whole in `csl`, the flat
 * fields read from that record. The `$key`, `$format`, `$record` and `$title`
 * sources are the entry's key, the file's format, the record and the title as
 * the parser gave it.
 */
export function mapCslItem(item: CslItem, format: ReferenceFormat, rows: readonly MappingRow[] = CSL_MAPPING): Candidate {
  const csl = cslRecord(item, format);
  // An entry without a key gets one made from its content, the same each time, so it is kept and exported under it.
  const key = csl['citation-key'] ? text(csl['citation-key']) : madeKey(csl);
  csl['citation-key'] = key;
  // Ids hash the title as the parser gave it, so earlier imports keep theirs.
  const ctx: Record<string, unknown> = { $key: key, $format: format, $record: csl, $title: item.title };
  const out: Record<string, unknown> = {};
  for (const row of rows) {
    const v = row.convert(...row.source.map((s) => (s in ctx ? ctx[s] : s in csl ? csl[s] : item[s])));
    if (v !== undefined) out[row.target] = v;
  }
  out.csl = csl;
  return out as unknown as Candidate;
}

/** The flat fields a record gives (title, author, year, venue, DOI, URL, volume, issue, pages), each unset when it has none. */
export function flatFields(csl: CslRecord): Partial<Candidate> {
  const out: Record<string, unknown> = {};
  for (const row of CSL_MAPPING) {
    if (!['title', 'author', 'year', 'venue', 'doi', 'url', 'volume', 'issue', 'pages'].includes(row.target)) continue;
    out[row.target] = row.convert(...row.source.map((s) => csl[s]));
  }
  return out as Partial<Candidate>;
}
