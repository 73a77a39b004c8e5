// The order and filters of the library list, given the search scores.

import type { Paper } from '../workspace/index.ts';
import type { SearchTerms } from './search-terms.ts';

/** Score of a Paper that only the full-text index found. */
export const FULL_TEXT_ONLY_SCORE = 0.5;
/** Score of every Paper when there is no search text. */
export const UNFILTERED_SCORE = 1;
/** Entries scoring below this get the "Top Match" badge. */
export const TOP_MATCH_BELOW = 0.1;

/** One row of the list: a Paper and its score (lower is better). */
export interface ResultEntry {
  readonly paper: Paper;
  readonly score: number;
}

/** Whether a search text asks for a search at all (a text of blanks alone lists everything). */
export function isSearchText(text: string): boolean {
  return text.trim().length > 0;
}

function textOf(v: unknown): string | null {
  if (v === undefined || v === null) return null;
  return Array.isArray(v) ? v.join(',') : String(v);
}

/** Whether `paper` passes the tag and year terms of a search. */
export function passesFilters(paper: Paper, terms: SearchTerms): boolean {
  const { tag, year } = terms;
  if (tag !== null) {
    const tags = textOf(paper.tags);
    if (tags === null || !tags.toLowerCase().includes(tag)) return false;
  }
  return year === null || Number(paper.year) > year;
}

/**
 * A search's bounds on each Paper's score while it runs, by slot (see
 * indexSearchBounds): a lower bound of Infinity with `exact` set means not found.
 */
export interface RankBounds {
  slot(id: string): number | undefined;
  readonly lower: Float64Array;
  readonly upper: Float64Array;
  readonly exact: Uint8Array;
  settle(slot: number): void;
}

/** The first entries of a ranking, and whether they are all of it. */
export interface RankedPrefix {
  readonly entries: ResultEntry[];
  readonly complete: boolean;
}

/**
 * The first entries of the ranking `rankPapers` will give once the search is
 * done, at least `n` of them (fewer only when they are all), from the
 * bounds of a running search. The order is by score, then newest first, so a
 * Paper's place is the pair (score, position among the newest-first Papers).
 * The Papers that may take one of the first n places are settled, best
 * first, until every other Paper is known to come after the n-th; null when
 * that would settle more than `maxSettle` Papers (finishing the search costs
 * about as much).
 */
export function rankedPrefix(
  newestFirst: readonly Paper[],
  bounds: RankBounds,
  terms: SearchTerms,
  n: number,
  maxSettle: number,
): RankedPrefix | null {
  // The Papers that may be found, newest first, with their slots.
  const papers: Paper[] = [];
  const slots: number[] = [];
  const filtered = terms.tag !== null || terms.year !== null;
  for (const paper of newestFirst) {
    if (filtered && !passesFilters(paper, terms)) continue;
    const slot = bounds.slot(paper.id);
    if (slot === undefined || (bounds.exact[slot] && bounds.lower[slot] === Infinity)) continue;
    papers.push(paper);
    slots.push(slot);
  }
  const count = papers.length;
  const lowers = new Float64Array(count);
  const uppers = new Float64Array(count);
  const exact = new Uint8Array(count);
  for (let i = 0; i < count; i++) {
    lowers[i] = bounds.lower[slots[i]];
    uppers[i] = bounds.upper[slots[i]];
    exact[i] = bounds.exact[slots[i]];
  }
  // The n-th best place any Paper is sure to reach: [score, position], or none.
  // One pass keeping the n best places in order (n is a screenful, the library is large).
  const nthPlace = (): [number, number] => {
    if (count < n) return [Infinity, count];
    const best: number[] = [];
    for (let i = 0; i < count; i++) {
      const u = uppers[i];
      if (best.length === n) {
        const last = best[n - 1];
        if (u >= uppers[last]) continue; // equal scores: the later position comes after
        best.pop();
      }
      let k = best.length;
      while (k > 0 && uppers[best[k - 1]] > u) k--;
      best.splice(k, 0, i);
    }
    const j = best[n - 1];
    return [uppers[j], j];
  };
  const before = (score: number, i: number, [s, j]: [number, number]) => score < s || (score === s && i <= j);
  let place = nthPlace();
  // Unsettled Papers that may come before the n-th place, best lower bound
  // first. Settling only moves that place up, so no other Paper is ever needed.
  const open: number[] = [];
  for (let i = 0; i < count; i++) if (!exact[i] && before(lowers[i], i, place)) open.push(i);
  open.sort((a, b) => lowers[a] - lowers[b] || a - b);
  let settled = 0;
  for (let at = 0; at < open.length;) {
    // Settle in batches, then see whether the n-th place has moved up.
    const batchEnd = Math.min(open.length, at + 64);
    let any = false;
    for (; at < batchEnd; at++) {
      const i = open[at];
      if (!before(lowers[i], i, place)) {
        at = open.length;
        break;
      }
      if (++settled > maxSettle) return null;
      bounds.settle(slots[i]);
      lowers[i] = bounds.lower[slots[i]];
      uppers[i] = bounds.upper[slots[i]];
      exact[i] = 1;
      any = true;
    }
    if (any) place = nthPlace();
  }
  const entries: ResultEntry[] = [];
  let complete = true;
  for (let i = 0; i < count; i++) {
    if (lowers[i] === Infinity) continue; // settled: not found after all
    if (exact[i] && before(uppers[i], i, place)) entries.push({ paper: papers[i], score: uppers[i] });
    else complete = false;
  }
  // Stable: equal scores keep the newest-first order.
  entries.sort((a, b) => a.score - b.score);
  return { entries, complete };
}

/**
 * The list's entries: the Papers (newest first) that the scores name, best
 * score first with ties newest first, or all of them with the unfiltered
 * score when `scores` is null; then the tag and year filters.
 */
export function rankPapers(
  newestFirst: readonly Paper[],
  scores: { get(id: string): number | undefined } | null,
  terms: SearchTerms,
): ResultEntry[] {
  const entries: ResultEntry[] = [];
  for (const paper of newestFirst) {
    if (!passesFilters(paper, terms)) continue;
    if (scores === null) entries.push({ paper, score: UNFILTERED_SCORE });
    else {
      const score = scores.get(paper.id);
      if (score !== undefined) entries.push({ paper, score });
    }
  }
  // Array sort is stable, so equal scores keep the newest-first order.
  if (scores !== null) entries.sort((a, b) => a.score - b.score);
  return entries;
}
