// The deep scan's merge rule and what its view reads from the lookup answer.
// Pure: no page needed.

import type { Candidate, CslName, CslRecord } from '../workspace/index.ts';
import { isMissing, pick } from './mappings.ts';

const isPresent = (v: unknown) => v !== undefined && v !== null;

// Sets `key` to `value`, or removes it when the value is "not set".
function put(out: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete out[key];
  else out[key] = value;
}

/** A name as the lookup gives it ("Given Family"): the last word is the family name. */
function nameOf(full: string): CslName {
  const words = full.trim().split(/\s+/);
  const family = words.pop() ?? '';
  return words.length ? { family, given: words.join(' ') } : { literal: family };
}

/**
 * The candidate's full record with what the lookup adds: every author (the
 * flat author stays the candidate's first), and the venue, DOI and address
 * the merge took. Made from the flat fields when the candidate had none;
 * undefined when the answer names no authors and the candidate had none.
 */
function enrichedRecord(p: Candidate, out: Record<string, unknown>, answer: unknown): CslRecord | undefined {
  const list = pick(answer, 'authors');
  const names = Array.isArray(list)
    ? list
        .map((a) => pick(a, 'name'))
        .filter((n): n is string => typeof n === 'string' && !!n.trim())
        .map(nameOf)
    : [];
  if (!p.csl && !names.length) return undefined;
  const rec: CslRecord = { ...(p.csl ?? {}) };
  const fill = (k: string, v: unknown) => {
    if ((rec[k] === undefined || rec[k] === '') && !isMissing(v)) rec[k] = v;
  };
  if (!Array.isArray(rec.author) || !rec.author.length) {
    if (names.length) rec.author = names;
  }
  fill('title', p.title);
  if (!rec.issued && typeof p.year === 'number' && p.year !== 0) rec.issued = { 'date-parts': [[p.year]] };
  const set = (k: string, v: unknown) => {
    if (isMissing(v)) delete rec[k];
    else rec[k] = v;
  };
  if (out.venue !== p.venue || !p.csl) set('container-title', out.venue);
  if (out.doi !== p.doi || !p.csl) set('DOI', out.doi);
  if (out.url !== p.url || !p.csl) set('URL', out.url);
  for (const [k, path] of [
    ['volume', 'journal.volume'],
    ['page', 'journal.pages'],
  ] as const)
    fill(k, typeof pick(answer, path) === 'string' ? String(pick(answer, path)).trim() : undefined);
  return rec;
}

/**
 * The enriched candidate: every field of `p`, with abstract, venue, pdf, url,
 * doi and citations taken from the lookup answer where it has them, and its
 * full record (`csl`) with every author the answer names. Id, title, author,
 * year and source always stay the candidate's.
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
  const csl = enrichedRecord(p, out, answer);
  if (csl) out.csl = csl;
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
