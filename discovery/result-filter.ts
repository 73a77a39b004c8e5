// Year filter, sort and year histogram of search results. Pure.

import type { Candidate } from '../workspace/index.ts';

export type SortChoice = 'rel' | 'cited' | 'new';

export interface FilterFields {
  /** The texts of the "Start Year" and "End Year" fields. */
  start: string;
  end: string;
  sort: string;
}

/** The number a year field holds, or null when it is empty or not a valid number. */
export function yearBound(text: string): number | null {
  if (String(text).trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

const num = (v: unknown) => Number(v) || 0;

/**
 * A new list: the candidates within both (inclusive) year bounds, sorted by
 * the choice. "rel" keeps the given order; the sorts are stable.
 */
export function applyFilters(list: readonly Candidate[], f: FilterFields): Candidate[] {
  const start = yearBound(f.start);
  const end = yearBound(f.end);
  const kept = list.filter((p) => (start === null || num(p.year) >= start) && (end === null || num(p.year) <= end));
  if (f.sort === 'cited') kept.sort((a, b) => num(b.citations) - num(a.citations));
  else if (f.sort === 'new') kept.sort((a, b) => num(b.year) - num(a.year));
  return kept;
}

/** Candidates per year, years after 1900 only, in ascending year order. */
export function yearCounts(list: readonly Candidate[]): Array<[year: number, count: number]> {
  const counts = new Map<number, number>();
  for (const p of list) {
    const y = num(p.year);
    if (y > 1900) counts.set(y, (counts.get(y) ?? 0) + 1);
  }
  return [...counts.entries()].sort((a, b) => a[0] - b[0]);
}
