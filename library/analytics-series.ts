// What the analytics charts show, from the Papers in the store's order. Pure.

import type { Paper } from '../workspace/index.ts';

/** Characters of a title kept in a bar label. */
const LABEL_CHARS = 20;

/** One chart's bars: short labels, values, and the whole titles for the tooltips. */
export interface Series {
  labels: string[];
  values: number[];
  titles: string[];
}

/** A citation count counts only as a finite number of at least 0; anything else is 0. */
export function citationValue(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : 0;
}

/** The first 20 characters of a title and "..." (always); cut by characters, never inside a pair. */
export function barLabel(title: unknown): string {
  const text = title === undefined || title === null ? '' : String(title);
  return `${Array.from(text).slice(0, LABEL_CHARS).join('')}...`;
}

/** One bar per Paper, in the order given: its label and its citation count. */
export function citationSeries(papers: readonly Paper[]): Series {
  const n = papers.length;
  const out: Series = { labels: new Array(n), values: new Array(n), titles: new Array(n) };
  for (let i = 0; i < n; i++) {
    const p = papers[i];
    out.labels[i] = barLabel(p.title);
    out.values[i] = citationValue(p.citations);
    out.titles[i] = p.title === undefined || p.title === null ? '' : String(p.title);
  }
  return out;
}

/** The `limit` most cited Papers, most first; equal counts keep the order given. */
export function topCited(papers: readonly Paper[], limit: number): Paper[] {
  return papers
    .map((p, i) => ({ p, i, v: citationValue(p.citations) }))
    .sort((a, b) => b.v - a.v || a.i - b.i)
    .slice(0, limit)
    .map((x) => x.p);
}

/** Papers per year, years in ascending order; Papers without a usable year are left out. */
export function papersPerYear(papers: readonly Paper[]): Array<[year: number, count: number]> {
  const counts = new Map<number, number>();
  for (const p of papers) {
    const y = typeof p.year === 'number' ? p.year : Number(p.year);
    if (!Number.isInteger(y) || y <= 0) continue;
    counts.set(y, (counts.get(y) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => a[0] - b[0]);
}
