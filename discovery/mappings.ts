// Service answers to candidates. Each mapping is a table of
// {target, source, convert} rows: `source` lists the paths read from the
// service's entry, `convert` gets their values in that order and returns the
// field's value, or undefined when the field is not set at all.

import type { Candidate, CslName, CslRecord } from '../workspace/index.ts';

export interface MappingRow {
  target: keyof Candidate;
  source: readonly string[];
  convert: (...values: any[]) => unknown;
}

/** Missing, as the services' answers are judged: absent, null, the empty text or 0. */
export function isMissing(v: unknown): boolean {
  return v === undefined || v === null || v === '' || v === 0;
}

/** Present: anything but absent or null (an empty object counts). */
function isPresent(v: unknown): boolean {
  return v !== undefined && v !== null;
}

/** The value at a dotted path (the entry itself at ""); undefined as soon as a step is not an object. */
export function pick(entry: unknown, path: string): unknown {
  if (path === '') return entry;
  let v: unknown = entry;
  for (const key of path.split('.')) {
    if (v === null || typeof v !== 'object') return undefined;
    v = (v as Record<string, unknown>)[key];
  }
  return v;
}

function firstEntry(list: unknown): unknown {
  return Array.isArray(list) && list.length > 0 ? list[0] : undefined;
}

const orUnset = (v: unknown) => (isMissing(v) ? undefined : v);
const or = (fallback: unknown) => (v: unknown) => (isMissing(v) ? fallback : v);

/** The first entry's `key` when the list has entries (unset if that entry lacks it), else "Unknown". */
const firstName = (key: string) => (list: unknown) =>
  Array.isArray(list) && list.length > 0 ? orUnset(pick(list[0], key)) : 'Unknown';

export const S2_SEARCH_MAPPING: readonly MappingRow[] = [
  { target: 'id', source: ['paperId'], convert: (id) => `S2-${id}` },
  { target: 'paperId', source: ['paperId'], convert: (id) => id },
  { target: 'title', source: ['title'], convert: or('Untitled') },
  { target: 'author', source: ['authors'], convert: firstName('name') },
  { target: 'year', source: ['year'], convert: or(0) },
  {
    target: 'venue',
    source: ['venue', 'journal'],
    convert: (venue, journal) => {
      if (!isMissing(venue)) return venue;
      if (isPresent(journal)) return orUnset(pick(journal, 'name'));
      return 'Journal';
    },
  },
  { target: 'abstract', source: ['abstract'], convert: or('No abstract available.') },
  { target: 'citations', source: ['citationCount'], convert: or(0) },
  { target: 'pdf', source: ['openAccessPdf'], convert: (oa) => (isPresent(oa) ? orUnset(pick(oa, 'url')) : undefined) },
  { target: 'source', source: [], convert: () => 'Semantic Scholar' },
  { target: 'doi', source: ['externalIds'], convert: (ids) => (isPresent(ids) ? orUnset(pick(ids, 'DOI')) : null) },
];

export const CROSSREF_MAPPING: readonly MappingRow[] = [
  { target: 'id', source: ['DOI'], convert: (doi) => `CR-${doi}` },
  { target: 'title', source: ['title'], convert: (titles) => or('Untitled')(firstEntry(titles)) },
  { target: 'author', source: ['author'], convert: firstName('family') },
  // The year the record was created at Crossref, not the year of publication.
  { target: 'year', source: ['created.date-parts'], convert: (parts) => or(0)(firstEntry(firstEntry(parts))) },
  { target: 'venue', source: ['container-title'], convert: (titles) => or('Crossref Source')(firstEntry(titles)) },
  { target: 'abstract', source: [], convert: () => 'Abstract not typically provided by Crossref API.' },
  { target: 'citations', source: ['is-referenced-by-count'], convert: or(0) },
  { target: 'pdf', source: [], convert: () => null },
  { target: 'source', source: [], convert: () => 'Crossref' },
  { target: 'doi', source: ['DOI'], convert: (doi) => doi },
  { target: 'volume', source: ['volume'], convert: orUnset },
  { target: 'issue', source: ['issue'], convert: orUnset },
  { target: 'pages', source: ['page'], convert: orUnset },
  // The full record beside the flat fields (which keep the values above, as search results show them).
  { target: 'csl', source: [''], convert: crossrefRecord },
];

// Crossref's work types and the CSL types that say the same.
const CROSSREF_TYPES: Record<string, string> = {
  'journal-article': 'article-journal',
  'book-chapter': 'chapter',
  'book-section': 'chapter',
  'book-part': 'chapter',
  'proceedings-article': 'paper-conference',
  book: 'book',
  monograph: 'book',
  'edited-book': 'book',
  'reference-book': 'book',
  'book-set': 'book',
  'book-series': 'book',
  dissertation: 'thesis',
  report: 'report',
  'report-series': 'report',
  'posted-content': 'article',
  dataset: 'dataset',
  'reference-entry': 'entry',
  standard: 'standard',
  'peer-review': 'review',
  proceedings: 'book',
  journal: 'periodical',
};

const firstText = (v: unknown): string | undefined => {
  const t = Array.isArray(v) ? v[0] : v;
  return typeof t === 'string' && t.trim() ? t.trim() : typeof t === 'number' ? String(t) : undefined;
};

function crossrefNames(list: unknown): CslName[] | undefined {
  if (!Array.isArray(list)) return undefined;
  const names: CslName[] = [];
  for (const a of list) {
    const n: CslName = {};
    for (const k of ['family', 'given', 'suffix', 'non-dropping-particle', 'dropping-particle', 'literal'] as const) {
      const v = firstText(pick(a, k));
      if (v) n[k] = v;
    }
    // An organisation comes with a name and no parts.
    const name = firstText(pick(a, 'name'));
    if (!n.family && !n.literal && name) n.literal = name;
    if (n.family || n.literal) names.push(n);
  }
  return names.length ? names : undefined;
}

function crossrefDate(v: unknown): CslRecord['issued'] | undefined {
  const parts = pick(v, 'date-parts');
  const first = Array.isArray(parts) && Array.isArray(parts[0]) ? parts[0].filter((x: unknown) => typeof x === 'number') : [];
  return first.length ? { 'date-parts': [first] } : undefined;
}

/** The work's full record in CSL-JSON form: what Crossref knows beyond the flat fields. */
export function crossrefRecord(item: unknown): CslRecord {
  const rec: CslRecord = {};
  const put = (k: string, v: unknown) => {
    if (v !== undefined) rec[k] = v;
  };
  const type = firstText(pick(item, 'type'));
  put('type', (type && CROSSREF_TYPES[type]) ?? 'document');
  const title = firstText(pick(item, 'title'));
  const subtitle = firstText(pick(item, 'subtitle'));
  put('title', title && subtitle ? `${title}: ${subtitle}` : title);
  put('author', crossrefNames(pick(item, 'author')));
  put('editor', crossrefNames(pick(item, 'editor')));
  put('translator', crossrefNames(pick(item, 'translator')));
  put('issued', crossrefDate(pick(item, 'issued')) ?? crossrefDate(pick(item, 'published')));
  for (const k of [
    'container-title',
    'collection-title',
    'volume',
    'issue',
    'page',
    'publisher',
    'publisher-place',
    'edition',
    'language',
    'DOI',
    'URL',
    'ISSN',
    'ISBN',
  ])
    put(k, firstText(pick(item, k)));
  if (rec.edition === undefined) put('edition', firstText(pick(item, 'edition-number')));
  return rec;
}

/** Builds a candidate from one service entry by a mapping table. */
export function applyMapping(entry: unknown, rows: readonly MappingRow[]): Candidate {
  const out: Record<string, unknown> = {};
  for (const row of rows) {
    const value = row.convert(...row.source.map((path) => pick(entry, path)));
    if (value !== undefined) out[row.target] = value;
  }
  return out as unknown as Candidate;
}

/**
 * The merged candidates of one search: Semantic Scholar's `data` entries in
 * their order, then Crossref's `message.items` in theirs. An answer without
 * such a list adds nothing.
 */
export function mergeSearchAnswers(s2: unknown, crossref: unknown): Candidate[] {
  const s2Entries = pick(s2, 'data');
  const crItems = pick(crossref, 'message.items');
  return [
    ...(Array.isArray(s2Entries) ? s2Entries.map((e) => applyMapping(e, S2_SEARCH_MAPPING)) : []),
    ...(Array.isArray(crItems) ? crItems.map((e) => applyMapping(e, CROSSREF_MAPPING)) : []),
  ];
}
