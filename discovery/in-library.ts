// Whether a search result is already a Paper of the library. Pure.
//
// A scholarly result is known by its Paper id or its DOI; a Persian result by
// its address (the page it links to) or its title, since each search gives
// the same page a new random id.

import type { Candidate, Paper } from '../workspace/index.ts';
import { foldText } from '../workspace/text-fold.ts';

/** The library's keys, each to the id of the first Paper that has it. */
export interface LibraryKeys {
  ids: Set<string>;
  dois: Map<string, string>;
  addresses: Map<string, string>;
  titles: Map<string, string>;
}

/** A DOI as compared: without resolver prefix, lower-cased. */
export function doiKey(v: unknown): string {
  if (typeof v !== 'string') return '';
  return v
    .trim()
    .replace(/^(https?:\/\/)?(dx\.)?doi\.org\//i, '')
    .replace(/^doi:\s*/i, '')
    .toLowerCase();
}

/**
 * An address as compared: scheme and host lower-cased, "www." dropped, no
 * fragment, no trailing slash. Anything that is not a web address gives "".
 */
export function addressKey(v: unknown): string {
  if (typeof v !== 'string' || !/^https?:\/\//i.test(v.trim())) return '';
  try {
    const u = new URL(v.trim());
    const host = u.host.toLowerCase().replace(/^www\./, '');
    const path = u.pathname.replace(/\/+$/, '');
    return `${host}${path}${u.search}`;
  } catch {
    return '';
  }
}

/** A title as compared: folded Persian letters and digits, lower case, single spaces (ZWNJ as a space). */
export function titleKey(v: unknown): string {
  if (typeof v !== 'string') return '';
  return foldText(v.toLowerCase())
    .replace(/[\u200c\u200f\u200e\s]+/g, ' ')
    .trim();
}

// Short titles ("مقدمه", "Home") name too many pages to identify one.
const TITLE_MIN = 8;

function keep(map: Map<string, string>, key: string, id: string): void {
  if (key && !map.has(key)) map.set(key, id);
}

/** The keys of `papers`. */
export function libraryKeys(papers: readonly Paper[]): LibraryKeys {
  const keys: LibraryKeys = { ids: new Set(), dois: new Map(), addresses: new Map(), titles: new Map() };
  for (const p of papers) {
    keys.ids.add(p.id);
    keep(keys.dois, doiKey(p.doi), p.id);
    keep(keys.addresses, addressKey(p.pdf), p.id);
    keep(keys.addresses, addressKey(p.url), p.id);
    const t = titleKey(p.title);
    if (t.length >= TITLE_MIN) keep(keys.titles, t, p.id);
  }
  return keys;
}

/** The id of the Paper a scholarly result already is (same id or DOI), or null. */
export function scholarlyMatch(c: Candidate, keys: LibraryKeys): string | null {
  if (keys.ids.has(c.id)) return c.id;
  const doi = doiKey(c.doi);
  return (doi && keys.dois.get(doi)) || null;
}

/** The id of the Paper a Persian result already is (same address, else same title), or null. */
export function persianMatch(c: Candidate, keys: LibraryKeys): string | null {
  const address = addressKey(c.pdf);
  const byAddress = address ? keys.addresses.get(address) : undefined;
  if (byAddress) return byAddress;
  const t = titleKey(c.title);
  return (t.length >= TITLE_MIN && keys.titles.get(t)) || null;
}

/**
 * What saving a Persian result writes when the library already holds its
 * address: the stored Paper updated under its own id, keeping the author,
 * year and full record the user completed (the result only has placeholders
 * for them).
 */
export function resaveOf(c: Candidate, stored: Paper): Candidate {
  const next: Candidate = { ...c, id: stored.id };
  if (stored.author !== undefined) next.author = stored.author;
  if (stored.year !== undefined) next.year = stored.year;
  if (stored.csl !== undefined) next.csl = stored.csl;
  return next;
}
