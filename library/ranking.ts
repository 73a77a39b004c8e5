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
  const { tag, year } = terms;
  const entries: ResultEntry[] = [];
  for (const paper of newestFirst) {
    if (tag !== null) {
      const tags = textOf(paper.tags);
      if (tags === null || !tags.toLowerCase().includes(tag)) continue;
    }
    if (year !== null && !(Number(paper.year) > year)) continue;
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
