// The PRISMA 2020 flow of a review, counted from the library and the review
// log. Pure.
//
// Identification: each imported file by name with the records it held when it
// came in; every other Paper by its source label (search services, Persian
// sites, snapshots), plus Papers of that label merged away by "Find
// Duplicates". Duplicates removed: merges at import and in "Find Duplicates".
// Records removed for other reasons: what is left over once the library's
// Papers are accounted for (Papers deleted by hand); unknown when that comes
// out negative.
//
// Screening, on the board: records screened are the Papers that left "To
// Read". A discarded Paper that was never in "Reading" was excluded at
// screening; one that was, was excluded as a report. Reports sought and
// assessed are the Papers that reached "Reading" (now in it, in "Analyzed",
// or discarded after it); studies included are those in "Analyzed". Whether a
// sought report could not be retrieved is not recorded, so that count is
// unknown.
//
//   identified − duplicates − removed for other reasons = Papers in the library
//   Papers in the library = screened + not yet screened + another status
//   screened = excluded at screening + sought
//   assessed = reports excluded + included + still being assessed

import type { Paper, ReviewLog } from '../workspace/index.ts';
import { boardColumns, columnOf, exclusionReason, NO_REASON } from './board-columns.ts';

/** A count and the Papers behind it; `n` is null when it cannot be known. */
export interface FlowCount {
  n: number | null;
  ids: string[];
}

/** A labelled count (a source or a reason). */
export interface FlowItem extends FlowCount {
  label: string;
}

export interface PrismaFlow {
  identified: FlowItem[];
  identifiedTotal: FlowCount;
  duplicates: FlowCount;
  removedOther: FlowCount;
  screened: FlowCount;
  notScreened: FlowCount;
  otherStatus: FlowCount;
  excludedScreening: FlowCount;
  excludedScreeningByReason: FlowItem[];
  sought: FlowCount;
  notRetrieved: FlowCount;
  assessed: FlowCount;
  reportsExcluded: FlowCount;
  reportsExcludedByReason: FlowItem[];
  stillAssessing: FlowCount;
  included: FlowCount;
}

const UNKNOWN_SOURCE = 'Unknown';

function sourceLabel(source: unknown): string {
  return source === undefined || source === null || String(source).trim() === '' ? UNKNOWN_SOURCE : String(source);
}

const count = (ids: string[]): FlowCount => ({ n: ids.length, ids });

function byReason(papers: readonly Paper[]): FlowItem[] {
  const m = new Map<string, string[]>();
  for (const p of papers) {
    const r = exclusionReason(p.tags) ?? NO_REASON;
    const list = m.get(r) ?? [];
    list.push(p.id);
    m.set(r, list);
  }
  return [...m]
    .map(([label, ids]) => ({ label, n: ids.length, ids }))
    .sort((a, b) => b.ids.length - a.ids.length || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0));
}

/** Counts the flow of `papers` (the whole library) with what `log` remembers. */
export function prismaFlow(papers: readonly Paper[], log: ReviewLog): PrismaFlow {
  const present = new Set(papers.map((p) => p.id));
  const fromFile = new Set<string>();
  for (const imp of log.imports) for (const id of imp.added) fromFile.add(id);

  // Identification.
  const identified: FlowItem[] = [];
  const fileRows = new Map<string, FlowItem>();
  for (const imp of log.imports) {
    const ids = imp.added.filter((id) => present.has(id));
    // The same file imported twice is one row; its records are counted each time.
    const row = fileRows.get(imp.file);
    if (row) {
      row.n = (row.n ?? 0) + imp.records;
      row.ids.push(...ids.filter((id) => !row.ids.includes(id)));
    } else {
      const item = { label: imp.file, n: imp.records, ids };
      fileRows.set(imp.file, item);
      identified.push(item);
    }
  }
  const bySource = new Map<string, FlowItem>();
  const sourceRow = (label: string): FlowItem => {
    let row = bySource.get(label);
    if (!row) bySource.set(label, (row = { label, n: 0, ids: [] }));
    return row;
  };
  for (const p of papers) {
    if (fromFile.has(p.id)) continue;
    const row = sourceRow(sourceLabel(p.source));
    row.n = (row.n ?? 0) + 1;
    row.ids.push(p.id);
  }
  for (const d of log.dedupes) {
    for (const r of d.removed) {
      if (fromFile.has(r.id)) continue;
      const row = sourceRow(sourceLabel(r.source));
      row.n = (row.n ?? 0) + 1;
    }
  }
  identified.push(
    ...[...bySource.values()].sort((a, b) => (b.n ?? 0) - (a.n ?? 0) || (a.label < b.label ? -1 : a.label > b.label ? 1 : 0)),
  );
  const identifiedN = identified.reduce((s, r) => s + (r.n ?? 0), 0);
  const identifiedIds = identified.flatMap((r) => r.ids);

  const dupIds = new Set<string>();
  let dupN = 0;
  for (const imp of log.imports) {
    dupN += imp.merged;
    for (const id of imp.into) if (present.has(id)) dupIds.add(id);
  }
  for (const d of log.dedupes) {
    dupN += d.removed.length;
    if (present.has(d.kept)) dupIds.add(d.kept);
  }
  const left = identifiedN - dupN - papers.length;

  // Screening.
  const { columns } = boardColumns(papers);
  const reached = (p: Paper) => log.reachedReading.has(p.id);
  const discardedEarly = columns.discarded.filter((p) => !reached(p));
  const discardedLate = columns.discarded.filter(reached);
  const ids = (list: readonly Paper[]) => list.map((p) => p.id);
  const soughtIds = [...ids(columns.reading), ...ids(columns.analyzed), ...ids(discardedLate)];
  const otherIds = papers.filter((p) => columnOf(p) === null).map((p) => p.id);

  return {
    identified,
    identifiedTotal: { n: identifiedN, ids: identifiedIds },
    duplicates: { n: dupN, ids: [...dupIds] },
    removedOther: { n: left >= 0 ? left : null, ids: [] },
    screened: count([...ids(columns.reading), ...ids(columns.analyzed), ...ids(columns.discarded)]),
    notScreened: count(ids(columns.toread)),
    otherStatus: count(otherIds),
    excludedScreening: count(ids(discardedEarly)),
    excludedScreeningByReason: byReason(discardedEarly),
    sought: count(soughtIds),
    notRetrieved: { n: null, ids: [] },
    assessed: count([...soughtIds]),
    reportsExcluded: count(ids(discardedLate)),
    reportsExcludedByReason: byReason(discardedLate),
    stillAssessing: count(ids(columns.reading)),
    included: count(ids(columns.analyzed)),
  };
}

/** A count as the diagram writes it: "n = 12", or "n = ?" when it cannot be known. */
export function countText(c: FlowCount | FlowItem): string {
  return `n = ${c.n === null ? '?' : c.n}`;
}
