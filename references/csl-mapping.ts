// Parsed references (CSL-JSON items, the form every format is read into) to
// candidates. The mapping is a table of {target, source, convert} rows:
// `source` lists the item's fields read, `convert` gets their values in that
// order and returns the Paper field's value, or undefined to leave it unset.

import type { Candidate } from '../workspace/index.ts';
import { bareDoi } from './title-key.ts';

export type ReferenceFormat = 'BibTeX' | 'RIS' | 'CSL-JSON';

/** One parsed reference in CSL-JSON form (only the fields read here are typed). */
export type CslItem = Record<string, unknown>;

export interface CslName {
  family?: string;
  given?: string;
  literal?: string;
  'dropping-particle'?: string;
  'non-dropping-particle'?: string;
  suffix?: string;
}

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

function yearOf(issued: unknown): number {
  const parts = (issued as { 'date-parts'?: unknown[][] } | undefined)?.['date-parts'];
  const y = Array.isArray(parts) && Array.isArray(parts[0]) ? Number(parts[0][0]) : NaN;
  if (Number.isInteger(y) && y > 0) return y;
  const m = /\b(\d{4})\b/.exec(
    text(
      (issued as { raw?: unknown; literal?: unknown } | undefined)?.raw ?? (issued as { literal?: unknown } | undefined)?.literal,
    ),
  );
  return m ? Number(m[1]) : 0;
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

export const CSL_MAPPING: readonly MappingRow[] = [
  {
    // A DOI gives the Crossref id (in Crossref's lower-case form), so a later
    // search result of the same work replaces this Paper instead of doubling it.
    target: 'id',
    source: ['DOI', '$key', 'title'],
    convert: (doi, key, title) => {
      const d = bareDoi(doi);
      return d ? `CR-${d.toLowerCase()}` : `IMP-${stableHash(`${key}\u0000${text(title)}`)}`;
    },
  },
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

/** The candidate for one parsed item; the `$key` and `$format` sources are the entry's key and the file's format. */
export function mapCslItem(item: CslItem, format: ReferenceFormat, rows: readonly MappingRow[] = CSL_MAPPING): Candidate {
  const ctx: Record<string, unknown> = { $key: entryKey(item), $format: format };
  const out: Record<string, unknown> = {};
  for (const row of rows) {
    const v = row.convert(...row.source.map((s) => (s in ctx ? ctx[s] : item[s])));
    if (v !== undefined) out[row.target] = v;
  }
  return out as unknown as Candidate;
}
