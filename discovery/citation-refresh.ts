// "Refresh citation counts": each Paper looked up again in Semantic Scholar's
// single-paper lookup, through the relay chain as Deep Scan does, and its
// count written when it changed.
//
// One request at a time, each started at least REQUEST_GAP_MS after the one
// before: Semantic Scholar publishes one request per second as its rate for a
// single client, and the relays pass our requests on as theirs. Three refusals
// in a row (a rate limit, the relays down) end the run rather than press on.
// A stop ends the run after the request in flight; what was written stays.

import { settings, getPaper, updatePaperFieldsIf, PREFIX, type Paper } from '../workspace/index.ts';
import { smartFetchJSON } from './smart-fetch.ts';
import { s2LookupAddress } from './service-requests.ts';
import { pick, isMissing } from './mappings.ts';

/** Least time between the starts of two requests. */
export const REQUEST_GAP_MS = 1000;
const REFUSALS_TO_GIVE_UP = 3;

/** What a run did. */
export interface RefreshSummary {
  updated: number;
  unchanged: number;
  /** Papers with neither a Semantic Scholar id nor a DOI. */
  noIdentifier: number;
  failed: number;
  /** True when the user stopped the run or the service kept refusing. */
  stopped: boolean;
  refused: boolean;
}

/** The lookup of a Paper: its Semantic Scholar id (from the field or its "S2-" id), else its DOI. */
export function lookupAddress(base: string, p: Paper): string | null {
  const paperId = !isMissing(p.paperId)
    ? p.paperId
    : p.id.startsWith(PREFIX.semanticScholar)
      ? p.id.slice(PREFIX.semanticScholar.length)
      : undefined;
  return s2LookupAddress(base, { id: p.id, paperId, doi: p.doi });
}

function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted || ms <= 0) return resolve();
    const t = setTimeout(done, ms);
    function done() {
      clearTimeout(t);
      signal.removeEventListener('abort', done);
      resolve();
    }
    signal.addEventListener('abort', done);
  });
}

/**
 * Looks up every Paper of `papers` that has an identifier and writes its new
 * citation count; `progress` hears how many are done out of how many.
 */
export async function refreshCitationCounts(
  papers: readonly Paper[],
  progress: (done: number, total: number) => void,
  signal: AbortSignal,
): Promise<RefreshSummary> {
  const sum: RefreshSummary = { updated: 0, unchanged: 0, noIdentifier: 0, failed: 0, stopped: false, refused: false };
  const base = settings().semanticScholar;
  const work: Array<{ p: Paper; address: string }> = [];
  for (const p of papers) {
    const address = lookupAddress(base, p);
    if (address) work.push({ p, address });
    else sum.noIdentifier++;
  }
  let lastStart = -Infinity;
  let refusals = 0;
  progress(0, work.length);
  for (let i = 0; i < work.length; i++) {
    await pause(lastStart + REQUEST_GAP_MS - performance.now(), signal);
    if (signal.aborted) {
      sum.stopped = true;
      break;
    }
    lastStart = performance.now();
    const { p, address } = work[i];
    const answer = await smartFetchJSON(address);
    const count = pick(answer, 'citationCount');
    if (typeof count !== 'number' || !Number.isFinite(count) || count < 0) {
      sum.failed++;
      if (++refusals >= REFUSALS_TO_GIVE_UP) {
        sum.refused = sum.stopped = true;
        progress(i + 1, work.length);
        break;
      }
    } else {
      refusals = 0;
      const now = await getPaper(p.id);
      // As in Deep Scan, a count of 0 keeps the Paper's own count: the service may not know its citations.
      if (!now || now.citations === count || (count === 0 && typeof now.citations === 'number')) sum.unchanged++;
      else {
        // Written only over the count read, so an edit made meanwhile is never overwritten.
        const r = await updatePaperFieldsIf(p.id, { citations: now.citations }, { citations: count });
        if (r === 'written') sum.updated++;
        else sum.unchanged++;
      }
    }
    progress(i + 1, work.length);
  }
  return sum;
}
