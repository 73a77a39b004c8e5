// Service answers to candidates. Each mapping is a table of
// {target, source, convert} rows: `source` lists the paths read from the
// service's entry, `convert` gets their values in that order and returns the
// field's value, or undefined when the field is not set at all.

import type { Candidate } from '../workspace/index.ts';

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

/** The value at a dotted path; undefined as soon as a step is not an object. */
export function pick(entry: unknown, path: string): unknown {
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
];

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
