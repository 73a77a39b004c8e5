// The request addresses of the scholarly services. Pure: base addresses are
// handed in.

import type { Candidate } from '../workspace/index.ts';
import { encodeComponent } from './relay-fetch.ts';
import { isMissing } from './mappings.ts';

export const S2_SEARCH_FIELDS = 'title,authors,year,venue,abstract,citationCount,openAccessPdf,externalIds,url,journal';
export const S2_LOOKUP_FIELDS =
  'title,abstract,venue,year,authors,externalIds,url,openAccessPdf,citationCount,referenceCount,influentialCitationCount';

/** Semantic Scholar paper search for `query` (sent as typed, not trimmed). */
export function s2SearchAddress(base: string, query: string): string {
  return `${base}/graph/v1/paper/search?query=${encodeComponent(query)}&limit=15&fields=${S2_SEARCH_FIELDS}`;
}

/** Crossref works search for `query` (sent as typed, not trimmed). */
export function crossrefWorksAddress(base: string, query: string): string {
  return `${base}/works?query=${encodeComponent(query)}&rows=15&sort=relevance`;
}

/**
 * Semantic Scholar single-paper lookup of a candidate: by its `paperId`,
 * else by "DOI:" and its DOI; null when it has neither.
 *
 * The DOI keeps its "/" as path separators; every other reserved character
 * inside it is percent-encoded, so a DOI holding "?", "#" or "&" cannot end
 * the path or add query keys. Ordinary DOIs come out unchanged.
 */
export function s2LookupAddress(base: string, p: Candidate): string | null {
  const fields = `?fields=${S2_LOOKUP_FIELDS}`;
  if (!isMissing(p.paperId)) return `${base}/graph/v1/paper/${encodeComponent(String(p.paperId))}${fields}`;
  if (!isMissing(p.doi)) {
    const path = String(p.doi).split('/').map(encodeComponent).join('/');
    return `${base}/graph/v1/paper/DOI:${path}${fields}`;
  }
  return null;
}
