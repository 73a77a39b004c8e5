// The review board's columns and the PRISMA counts drawn above it. Pure.

import type { Paper, Status } from '../workspace/index.ts';
import { foldText } from '../workspace/text-fold.ts';
import { parseSearchTerms } from './search-terms.ts';
import { passesFilters } from './ranking.ts';

/** The Papers of each column, in the store's order, and how many are on none. */
export interface BoardLayout {
  columns: Record<Status, Paper[]>;
  /** Papers whose status is none of the four. */
  other: number;
}

/** The column ids, left to right (the status values in their fixed order). */
export const COLUMN_IDS: readonly Status[] = ['toread', 'reading', 'analyzed', 'discarded'];
const IS_COLUMN = new Set<string>(COLUMN_IDS);

/** The column a Paper belongs to: its status, "toread" when it has none, null for any other status. */
export function columnOf(p: Paper): Status | null {
  const s = p.status;
  if (s === undefined || s === null || s === '') return 'toread';
  return typeof s === 'string' && IS_COLUMN.has(s) ? (s as Status) : null;
}

/** Splits `papers` over the four columns, keeping their order. */
export function boardColumns(papers: readonly Paper[]): BoardLayout {
  const columns: Record<Status, Paper[]> = { toread: [], reading: [], analyzed: [], discarded: [] };
  let other = 0;
  for (const p of papers) {
    const c = columnOf(p);
    if (c) columns[c].push(p);
    else other++;
  }
  return { columns, other };
}

/** The source badge: the first 8 characters of the source label, or "Unknown". */
export function sourceBadge(source: unknown): string {
  if (source === undefined || source === null || source === '') return 'Unknown';
  // By characters, so a letter outside the basic plane is never cut in half.
  return Array.from(String(source)).slice(0, 8).join('');
}

/** The short list offered when a Paper is dropped on "Discarded". */
export const EXCLUSION_REASONS: readonly string[] = Object.freeze([
  'wrong population',
  'wrong intervention',
  'wrong outcome',
  'wrong study design',
  'not peer reviewed',
  'duplicate',
]);

const EXCLUDED_TAG = /^excluded:\s*(.*)$/i;

function splitTags(tags: unknown): string[] {
  return typeof tags === 'string'
    ? tags
        .split(',')
        .map((t) => t.trim())
        .filter((t) => t !== '')
    : [];
}

/** The exclusion reason kept in a Paper's tags ("excluded: <reason>"), or null. */
export function exclusionReason(tags: unknown): string | null {
  for (const t of splitTags(tags)) {
    const m = EXCLUDED_TAG.exec(t);
    if (m && m[1].trim() !== '') return m[1].trim();
  }
  return null;
}

/** A reason as it can stand inside one tag: no commas, single spaces. */
export function cleanReason(reason: string): string {
  return reason.replace(/,/g, ' ').replace(/\s+/g, ' ').trim();
}

/** `tags` with its exclusion tag set to `reason` (an earlier one is replaced); other tags stay as typed. */
export function withExclusionTag(tags: unknown, reason: string): string {
  const clean = cleanReason(reason);
  const kept = typeof tags === 'string' ? tags.split(',').filter((t) => !EXCLUDED_TAG.test(t.trim())) : [];
  const rest = kept.join(',');
  const tag = `excluded: ${clean}`;
  return rest.trim() === '' ? tag : `${rest.replace(/\s+$/, '')}, ${tag}`;
}

export const NO_REASON = 'no reason given';

/** The counts a reviewer reports, taken from the Papers on the board. */
export interface PrismaCounts {
  /** Records per source label, most first (ties by label). */
  identified: Array<[source: string, count: number]>;
  identifiedTotal: number;
  /** Records that have left "To Read". */
  screened: number;
  excluded: number;
  excludedByReason: Array<[reason: string, count: number]>;
  included: number;
  /** Papers with another status, not on the board. */
  notShown: number;
}

function sortedCounts(m: Map<string, number>): Array<[string, number]> {
  return [...m].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
}

export function prismaCounts(layout: BoardLayout): PrismaCounts {
  const { columns } = layout;
  const bySource = new Map<string, number>();
  for (const list of Object.values(columns)) {
    for (const p of list) {
      const label = p.source === undefined || p.source === null || p.source === '' ? 'Unknown' : String(p.source);
      bySource.set(label, (bySource.get(label) ?? 0) + 1);
    }
  }
  const byReason = new Map<string, number>();
  for (const p of columns.discarded) {
    const r = exclusionReason(p.tags) ?? NO_REASON;
    byReason.set(r, (byReason.get(r) ?? 0) + 1);
  }
  const total = columns.toread.length + columns.reading.length + columns.analyzed.length + columns.discarded.length;
  return {
    identified: sortedCounts(bySource),
    identifiedTotal: total,
    screened: total - columns.toread.length,
    excluded: columns.discarded.length,
    excludedByReason: sortedCounts(byReason),
    included: columns.analyzed.length,
    notShown: layout.other,
  };
}

/**
 * One CSV cell. A text that a spreadsheet would read as a formula (it begins
 * with "=", "+", "-", "@", a tab or a carriage return) gets a leading "'", so
 * an exclusion reason or a file's source label is shown, never run.
 */
export function csvField(v: string | number): string {
  let s = String(v);
  if (typeof v === 'string' && /^[=+\-@\t\r]/.test(s)) s = `'${s}`;
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

/** The counts as CSV: one row per figure, "Stage,Detail,Count", lines ended by CRLF. */
export function prismaCsv(c: PrismaCounts): string {
  const rows: Array<[string, string, number]> = [
    ...c.identified.map(([s, n]): [string, string, number] => ['Identified', s, n]),
    ['Identified', 'Total', c.identifiedTotal],
    ['Screened', '', c.screened],
    ...c.excludedByReason.map(([r, n]): [string, string, number] => ['Excluded', r, n]),
    ['Excluded', 'Total', c.excluded],
    ['Included', '', c.included],
    ['Not shown (another status)', '', c.notShown],
  ];
  return [['Stage', 'Detail', 'Count'], ...rows].map((r) => r.map(csvField).join(',')).join('\r\n') + '\r\n';
}

// The text a board filter looks in, per stored record (records are replaced, never changed, on write).
const haystacks = new WeakMap<Paper, string>();

function haystack(p: Paper): string {
  let h = haystacks.get(p);
  if (h === undefined) {
    const parts = [p.title, p.author, p.year, p.venue, p.source, p.doi, p.tags, p.abstract];
    h = foldText(
      parts
        .map((v) => (v === undefined || v === null ? '' : String(v)))
        .join('\n')
        .toLowerCase(),
    );
    haystacks.set(p, h);
  }
  return h;
}

/**
 * The board's filter for `raw`, in the library search's syntax: `tag:` and
 * `year:>` terms, and words that must all appear (folded as the library folds
 * Persian letters and digits) in the title, author, year, venue, source, DOI,
 * tags or abstract. Null when the text asks for nothing.
 */
export function boardFilter(raw: string): ((p: Paper) => boolean) | null {
  const terms = parseSearchTerms(raw);
  const words = foldText(terms.text).split(/\s+/).filter(Boolean);
  if (!words.length && terms.tag === null && terms.year === null) return null;
  return (p) => passesFilters(p, terms) && words.every((w) => haystack(p).includes(w));
}

/** The orders a column can be sorted in; "store" is the store's key order. */
export const BOARD_SORTS = [
  ['store', 'Store order'],
  ['newest', 'Newest'],
  ['year', 'Year'],
  ['title', 'Title'],
  ['author', 'First author'],
] as const;
export type BoardSort = (typeof BOARD_SORTS)[number][0];

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

function num(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) && v !== 0 ? v : null;
}

function text(v: unknown): string {
  return v === undefined || v === null ? '' : String(v).trim();
}

// Missing values go last whatever the order; ties keep the store's order (the sort is stable).
function byNumberDesc(get: (p: Paper) => number | null): (a: Paper, b: Paper) => number {
  return (a, b) => {
    const x = get(a);
    const y = get(b);
    return x === null ? (y === null ? 0 : 1) : y === null ? -1 : y - x;
  };
}

function byText(get: (p: Paper) => string): (a: Paper, b: Paper) => number {
  return (a, b) => {
    const x = get(a);
    const y = get(b);
    return !x ? (y ? 1 : 0) : !y ? -1 : collator.compare(x, y);
  };
}

const ORDERS: Record<Exclude<BoardSort, 'store'>, (a: Paper, b: Paper) => number> = {
  newest: byNumberDesc((p) => num(p.timestamp)),
  year: byNumberDesc((p) => num(p.year)),
  title: byText((p) => text(p.title)),
  // The author field begins with the first author, so its order is theirs.
  author: byText((p) => text(p.author)),
};

/** `papers` in the order `by`; the list given is left as it is. */
export function sortColumn(papers: readonly Paper[], by: BoardSort): readonly Paper[] {
  return by === 'store' ? papers : [...papers].sort(ORDERS[by]);
}

/** Papers whose status is none of the four columns', in the order given. */
export function otherStatusPapers(papers: readonly Paper[]): Paper[] {
  return papers.filter((p) => columnOf(p) === null);
}
