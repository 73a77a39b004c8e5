// The deep scan's merge rule and what its view reads from the lookup answer.
// Pure: no page needed.

import type { Candidate } from '../workspace/index.ts';
import { isMissing, pick } from './mappings.ts';

const isPresent = (v: unknown) => v !== undefined && v !== null;

// Sets `key` to `value`, or removes it when the value is "not set".
function put(out: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete out[key];
  else out[key] = value;
}

/**
 * The enriched candidate: every field of `p`, with abstract, venue, pdf, url,
 * doi and citations taken from the lookup answer where it has them. Id, title,
 * author, year and source always stay the candidate's.
 */
export function mergeEnriched(p: Candidate, answer: unknown): Candidate {
  const out: Record<string, unknown> = { ...p };
  const fromAnswer = (key: string, field: string) => {
    const v = pick(answer, field);
    if (!isMissing(v)) out[key] = v;
  };
  fromAnswer('abstract', 'abstract');
  fromAnswer('venue', 'venue');
  const oa = pick(answer, 'openAccessPdf');
  if (isPresent(oa)) {
    const url = pick(oa, 'url');
    put(out, 'pdf', isMissing(url) ? undefined : url);
  }
  fromAnswer('url', 'url');
  const ids = pick(answer, 'externalIds');
  if (isPresent(ids)) {
    const doi = pick(ids, 'DOI');
    put(out, 'doi', isMissing(doi) ? undefined : doi);
  }
  // A count of 0 keeps the candidate's own count.
  fromAnswer('citations', 'citationCount');
  return out as unknown as Candidate;
}

/** The facts the enriched view shows beside the candidate. */
export interface ScanFacts {
  /** The answer's author names joined with ", ", or "Unknown" without an author list. */
  authors: string;
  referenceCount: unknown;
  influential: unknown;
}

export function scanFacts(answer: unknown): ScanFacts {
  const list = pick(answer, 'authors');
  const authors = Array.isArray(list) ? list.map((a) => String(pick(a, 'name') ?? '')).join(', ') : 'Unknown';
  const count = (field: string) => {
    const v = pick(answer, field);
    return isMissing(v) ? 0 : v;
  };
  return { authors, referenceCount: count('referenceCount'), influential: count('influentialCitationCount') };
}
