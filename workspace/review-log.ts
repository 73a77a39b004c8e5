// What a systematic review must report but the library itself forgets: how many
// records each imported file held, how many duplicates were merged away, and
// which Papers ever reached "Reading". Kept in a small IndexedDB database of its
// own beside the library (so the library's schema is untouched), as appended
// entries; nothing is ever rewritten. Reads are served from memory after the
// first one. A failed write is reported on the console and loses only that
// entry's figures, never a Paper.

import { debugLog } from './console.ts';
import type { Paper } from './paper.ts';
import type { StoreChange } from './store.ts';

const DB_NAME = 'LumeoDravo_Review';
const STORE = 'log';

/** One imported file: what it held when it came in. */
export interface ImportEntry {
  kind: 'import';
  at: number;
  file: string;
  format: string;
  /** Records taken from the file (new ones plus those merged into a stored Paper). */
  records: number;
  /** Records that were duplicates of a stored Paper or of an earlier record of the same file. */
  merged: number;
  /** Ids of the Papers the file added. */
  added: string[];
  /** Ids of stored Papers that a record of the file was merged into. */
  into: string[];
}

/** One "Find Duplicates" merge: the Papers removed, with their source labels, and the one kept. */
export interface DedupeEntry {
  kind: 'dedupe';
  at: number;
  kept: string;
  removed: Array<{ id: string; source: string }>;
}

/** Papers that were seen in "Reading". */
export interface ReadingEntry {
  kind: 'reading';
  at: number;
  ids: string[];
}

export type ReviewEntry = ImportEntry | DedupeEntry | ReadingEntry;

/** The whole log, oldest entry first. */
export interface ReviewLog {
  imports: ImportEntry[];
  dedupes: DedupeEntry[];
  reachedReading: Set<string>;
}

let opening: Promise<IDBDatabase> | null = null;
let cache: Promise<ReviewLog> | null = null;

function open(): Promise<IDBDatabase> {
  opening ??= new Promise<IDBDatabase>((resolve, reject) => {
    const req = indexedDB.open(DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE, { autoIncrement: true });
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('review log unavailable'));
  }).catch((err: unknown) => {
    opening = null;
    throw err;
  });
  return opening;
}

function emptyLog(): ReviewLog {
  return { imports: [], dedupes: [], reachedReading: new Set() };
}

function apply(log: ReviewLog, e: ReviewEntry): void {
  if (e.kind === 'import') log.imports.push(e);
  else if (e.kind === 'dedupe') log.dedupes.push(e);
  else if (e.kind === 'reading') for (const id of e.ids) log.reachedReading.add(id);
}

async function load(): Promise<ReviewLog> {
  const db = await open();
  const all = await new Promise<ReviewEntry[]>((resolve, reject) => {
    const req = db.transaction(STORE, 'readonly').objectStore(STORE).getAll();
    req.onsuccess = () => resolve(req.result as ReviewEntry[]);
    req.onerror = () => reject(req.error ?? new Error('review log unreadable'));
  });
  const log = emptyLog();
  for (const e of all) if (e && typeof e === 'object') apply(log, e);
  return log;
}

/** The review log, read once and then followed in memory. An unreadable log reads as empty. */
export function readReviewLog(): Promise<ReviewLog> {
  cache ??= load().catch((err: unknown) => {
    debugLog(`Review log unreadable: ${err instanceof Error ? err.message : String(err)}`, 'warn');
    return emptyLog();
  });
  return cache;
}

async function append(e: ReviewEntry): Promise<void> {
  const log = await readReviewLog();
  apply(log, e);
  try {
    const db = await open();
    await new Promise<void>((resolve, reject) => {
      const tx = db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).add(e);
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error ?? new Error('write failed'));
      tx.onabort = () => reject(tx.error ?? new Error('write aborted'));
    });
  } catch (err) {
    debugLog(`Review log not written: ${err instanceof Error ? err.message : String(err)}`, 'warn');
  }
}

/** Notes an imported file's figures. */
export function recordImport(e: Omit<ImportEntry, 'kind' | 'at'>): Promise<void> {
  return append({ kind: 'import', at: Date.now(), ...e });
}

/** Notes a merge of duplicates: `removed` were deleted into `kept`. */
export function recordDedupe(kept: string, removed: readonly Paper[]): Promise<void> {
  return append({
    kind: 'dedupe',
    at: Date.now(),
    kept,
    removed: removed.map((p) => ({ id: p.id, source: p.source === undefined || p.source === null ? '' : String(p.source) })),
  });
}

/** Listens to the store: every Paper written with status "reading" is noted as having reached it. */
export function noteReadingFrom(change: StoreChange): void {
  if (change.kind !== 'upsert') return;
  const ids = change.papers.filter((p) => p.status === 'reading').map((p) => p.id);
  if (!ids.length) return;
  void readReviewLog().then((log) => {
    const fresh = ids.filter((id) => !log.reachedReading.has(id));
    if (fresh.length) return append({ kind: 'reading', at: Date.now(), ids: fresh });
  });
}
