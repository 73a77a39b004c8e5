// The in-memory copy of the `papers` table that serves every read. Pure data
// work, no storage: the store decides when records enter or leave it.
//
// Records in the mirror are frozen, so handing them out needs no copy, and the
// two ordered lists are kept sorted as records come and go, so a read is a
// slice of an array already in order.

import type { Paper } from './paper.ts';

export interface Mirror {
  byId: Map<string, Paper>;
  /** Every record in ascending id order. */
  ordered: Paper[];
  /** Records with a valid timestamp, newest first; null until first asked for. */
  newest: Paper[] | null;
}

// Above this many records in one change, re-sorting beats inserting one by one.
const REBUILD_AT = 64;

/** Orders ids as IndexedDB orders keys; for texts that is code unit by code unit. */
export function compareIds(a: unknown, b: unknown): number {
  if (typeof a === 'string' && typeof b === 'string') return a < b ? -1 : a > b ? 1 : 0;
  // Ids are texts when this store writes them; anything else is ordered by the engine's own rule.
  return indexedDB.cmp(a, b);
}

/** True when `p.timestamp` is a number IndexedDB accepts as a key (not NaN). */
export function hasValidTimestamp(p: Paper): boolean {
  const t = p.timestamp;
  return typeof t === 'number' && !Number.isNaN(t);
}

// Timestamp descending, then id descending. Written without subtraction so
// that Infinity ties compare equal instead of giving NaN.
function compareNewest(a: Paper, b: Paper): number {
  const ta = a.timestamp as number;
  const tb = b.timestamp as number;
  if (ta !== tb) return ta > tb ? -1 : 1;
  return compareIds(b.id, a.id);
}

function byId(a: Paper, b: Paper): number {
  return compareIds(a.id, b.id);
}

/** Freezes a record and everything it holds, so no reader can change the mirror. */
export function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const key of Object.keys(value)) deepFreeze((value as Record<string, unknown>)[key]);
  }
  return value;
}

// First index whose element is not before `item` under `cmp`.
function lowerBound(list: Paper[], item: Paper, cmp: (a: Paper, b: Paper) => number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (cmp(list[mid], item) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** A mirror of `records`; pass `sorted` when they already come in ascending id order. */
export function buildMirror(records: readonly Paper[], sorted = false): Mirror {
  const map = new Map<string, Paper>();
  for (const r of records) map.set(r.id, r);
  let ordered = [...map.values()];
  if (!sorted || ordered.length !== records.length) ordered = ordered.sort(byId);
  return { byId: map, ordered, newest: null };
}

function dropFromNewest(m: Mirror, old: Paper): void {
  if (!m.newest || !hasValidTimestamp(old)) return;
  const at = lowerBound(m.newest, old, compareNewest);
  if (m.newest[at] === old) m.newest.splice(at, 1);
  else m.newest = null;
}

function addToNewest(m: Mirror, rec: Paper): void {
  if (!m.newest || !hasValidTimestamp(rec)) return;
  m.newest.splice(lowerBound(m.newest, rec, compareNewest), 0, rec);
}

function inOrder(list: readonly Paper[], cmp: (a: Paper, b: Paper) => number): boolean {
  for (let i = 1; i < list.length; i++) if (cmp(list[i - 1], list[i]) > 0) return false;
  return true;
}

// Two lists, each in order under `cmp` and with no record in both, as one list in order.
function merged(a: readonly Paper[], b: readonly Paper[], cmp: (a: Paper, b: Paper) => number): Paper[] {
  const out: Paper[] = new Array(a.length + b.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < a.length && j < b.length) out[k++] = cmp(a[i], b[j]) <= 0 ? a[i++] : b[j++];
  while (i < a.length) out[k++] = a[i++];
  while (j < b.length) out[k++] = b[j++];
  return out;
}

/** Stores `records` (frozen) in the mirror; a later record with the same id wins. */
export function putRecords(m: Mirror, records: readonly Paper[]): void {
  if (records.length > REBUILD_AT) {
    // Merged rather than sorted whole: the new records mostly come in id order
    // already (an archive is saved so), and sorting 10,000 at once is a visible stall.
    const replaced = new Set<Paper>();
    const added: Paper[] = [];
    for (const r of records) {
      const old = m.byId.get(r.id);
      if (old === r) continue;
      if (old) replaced.add(old);
      m.byId.set(r.id, r);
      added.push(r);
    }
    // An id given twice in one change: the later record wins, listed once
    // (the same record given twice ends up side by side once in order).
    let fresh = added.filter((r) => m.byId.get(r.id) === r);
    if (!inOrder(fresh, byId)) fresh.sort(byId);
    const kept = replaced.size ? m.ordered.filter((p) => !replaced.has(p)) : m.ordered;
    if (kept.length + fresh.length > m.byId.size) fresh = fresh.filter((r, i) => r !== fresh[i - 1]);
    m.ordered = merged(kept, fresh, byId);
    m.newest = null;
    return;
  }
  for (const rec of records) {
    const at = lowerBound(m.ordered, rec, byId);
    const old = m.ordered[at];
    if (old && compareIds(old.id, rec.id) === 0) {
      m.ordered[at] = rec;
      dropFromNewest(m, old);
    } else {
      m.ordered.splice(at, 0, rec);
    }
    m.byId.set(rec.id, rec);
    addToNewest(m, rec);
  }
}

/** Removes the records with these ids; unknown ids are ignored. */
export function removeIds(m: Mirror, ids: Iterable<string>): void {
  for (const id of ids) {
    const old = m.byId.get(id);
    if (!old) continue;
    m.byId.delete(id);
    const at = lowerBound(m.ordered, old, byId);
    if (m.ordered[at] === old) m.ordered.splice(at, 1);
    else m.ordered = [...m.byId.values()].sort(byId);
    dropFromNewest(m, old);
  }
}

/** Every record, ascending id order; a fresh array the caller may sort or change. */
export function readAll(m: Mirror): Paper[] {
  return m.ordered.slice();
}

/** Records with a valid timestamp: timestamp descending, equal ones by id descending. */
export function readNewest(m: Mirror): Paper[] {
  if (!m.newest) m.newest = m.ordered.filter(hasValidTimestamp).sort(compareNewest);
  return m.newest.slice();
}

/** The records whose ids are given, ascending id order; unknown ids are skipped. */
export function readByIds(m: Mirror, ids: Iterable<string>): Paper[] {
  const found = new Set<Paper>();
  for (const id of ids) {
    const p = m.byId.get(id);
    if (p) found.add(p);
  }
  return [...found].sort(byId);
}
