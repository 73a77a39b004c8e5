// The library store: one Dexie table of Paper records. Nothing else touches Dexie.
//
// Reading 10,000 Papers out of IndexedDB takes over a second, and views re-read
// the table on every entry, so reads are served from an in-memory mirror of the
// table. The mirror is loaded by the first operation and then follows:
//   - this page's writes, once their transaction has committed (a failed write
//     changes nothing);
//   - other pages' writes, which they announce on a broadcast channel with the
//     ids they touched; those records are read back from IndexedDB, so the
//     mirror ends up with whatever the engine holds, whichever write was last.

import Dexie, { type Table } from 'dexie';
import type { Paper } from './paper.ts';
import { type Mirror, buildMirror, deepFreeze, putRecords, removeIds, readAll, readNewest, readByIds } from './paper-mirror.ts';

export const DB_NAME = 'LumeoDravo_V19';
export const INDEX_LIST =
  'id, title, author, year, venue, abstract, pdf, citations, source, doi, status, tags, notes, timestamp, volume, issue, pages';

/** What changed in the table; listeners keep derived state (search indexes) in step. */
export type StoreChange =
  { kind: 'upsert'; papers: readonly Paper[] } | { kind: 'delete'; ids: readonly string[] } | { kind: 'reset' };

/** Called between the chunks of a bulk write with the share written so far (0..1). */
export type ProgressFn = (done: number) => void;

type Db = Dexie & { papers: Table<Paper, string> };
type Announcement = { ids: string[] } | { all: true };

const CHANNEL = `${DB_NAME}-papers`;
// Milliseconds of page-thread work per slice of a bulk write.
const BULK_SLICE_MS = 8;
// Records per request when the whole table is read.
const READ_SLICE = 250;
// Ids in one change announced at once; a larger change is announced in a task of its own.
const ANNOUNCE_AT_ONCE = 64;

let db: Db | null = null;
let channel: BroadcastChannel | null = null;
const listeners = new Set<(c: StoreChange) => void>();

let mirror: Mirror | null = null;
let loading: Promise<Mirror> | null = null;
// While the table is being read (load or re-read), this page's committed writes
// are noted here so that an older read cannot undo them.
let overlay: Map<string, Paper | null> | null = null;
let foreignPending: Set<string> | 'all' | null = null;
let foreignRun: Promise<void> | null = null;

function table(): Table<Paper, string> {
  if (!db) throw new Error('Store not declared');
  return db.papers;
}

// Changes waiting for a task of their own (see tell), oldest first; null when none waits.
let told: StoreChange[] | null = null;

// Longest wait for a frame: a hidden window draws none.
const FRAME_WAIT_MS = 100;

/** Runs `fn` in a task after the window's next frame, so the window is painted between the two. */
function afterNextFrame(fn: () => void): void {
  let ran = false;
  const run = () => {
    if (ran) return;
    ran = true;
    fn();
  };
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, FRAME_WAIT_MS);
}

/**
 * Tells the listeners of a change. A large one (an archive load) is told in a
 * task of its own, after the next frame: the indexes and views that hear it
 * take a while, and the task that applied it to the mirror has taken a while
 * already. Changes after it wait behind it, so every listener hears changes
 * in the order they were committed.
 */
function tell(c: StoreChange, large = false): void {
  if (!told && !large) {
    emit(c);
    return;
  }
  if (!told) {
    told = [];
    afterNextFrame(() => {
      const waiting = told ?? [];
      told = null;
      for (const w of waiting) emit(w);
    });
  }
  told.push(c);
}

function emit(c: StoreChange): void {
  for (const l of [...listeners]) {
    try {
      l(c);
    } catch (err) {
      // A listener's fault must not turn a committed write into a failure.
      queueMicrotask(() => {
        throw err;
      });
    }
  }
}

/** Declares the database; it opens with its first operation. Returns the engine's name. */
export function declareStore(): string {
  const d = new Dexie(DB_NAME, { cache: 'disabled' }) as Db;
  d.version(1).stores({ papers: INDEX_LIST });
  db = d;
  if (typeof BroadcastChannel !== 'undefined') {
    channel = new BroadcastChannel(CHANNEL);
    channel.onmessage = (e: MessageEvent<Announcement>) => noteForeign(e.data);
  }
  // A page restored from the back-forward cache missed every announcement.
  addEventListener('pageshow', (e) => {
    if ((e as PageTransitionEvent).persisted) noteForeign({ all: true });
  });
  return 'Dexie';
}

/** Calls `listener` after every committed change; returns the unsubscribe function. */
export function onPapersChanged(listener: (c: StoreChange) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// ---- the mirror ------------------------------------------------------------

async function load(): Promise<Mirror> {
  overlay = new Map();
  try {
    const rows = await readInSlices(await engine());
    const m = buildMirror(rows, true);
    applyOverlay(m, overlay);
    mirror = m;
    return m;
  } finally {
    overlay = null;
  }
}

function applyOverlay(m: Mirror, o: Map<string, Paper | null>): void {
  const puts: Paper[] = [];
  const dels: string[] = [];
  for (const [id, rec] of o) rec ? puts.push(rec) : dels.push(id);
  putRecords(m, puts);
  removeIds(m, dels);
}

/** The engine's own connection, for the work done in slices. */
async function engine(): Promise<IDBDatabase> {
  if (!db) throw new Error('Store not declared');
  if (!db.isOpen()) await db.open();
  return db.backendDB();
}

// The whole table, ascending id order, frozen, read in one transaction but in
// slices: turning 10,000 stored records back into objects in one go would
// hold the page still for a good part of a second.
function readInSlices(idb: IDBDatabase): Promise<Paper[]> {
  return new Promise((resolve, reject) => {
    const out: Paper[] = [];
    const tx = idb.transaction('papers', 'readonly');
    const papers = tx.objectStore('papers');
    tx.oncomplete = () => resolve(out);
    tx.onabort = () => reject(tx.error ?? new Error('Reading the library was aborted'));
    const next = (after: string | null): void => {
      const req = papers.getAll(after === null ? null : IDBKeyRange.lowerBound(after, true), READ_SLICE);
      req.onsuccess = () => {
        const rows = req.result as Paper[];
        for (const r of rows) out.push(deepFreeze(r));
        if (rows.length === READ_SLICE) next(rows[rows.length - 1].id);
      };
    };
    next(null);
  });
}

/** The loaded mirror, after any re-read of other pages' writes in progress. */
async function ready(): Promise<Mirror> {
  if (foreignRun) await foreignRun;
  if (mirror) return mirror;
  loading ??= load().finally(() => {
    loading = null;
  });
  return loading;
}

// Called once this page's write has committed.
function committed(puts: readonly Paper[], deletedIds: readonly string[]): void {
  if (overlay) {
    for (const p of puts) overlay.set(p.id, p);
    for (const id of deletedIds) overlay.set(id, null);
  }
  if (mirror) {
    putRecords(mirror, puts);
    removeIds(mirror, deletedIds);
  }
  const announce = (): void => {
    const ids = [...puts.map((p) => p.id), ...deletedIds];
    try {
      if (ids.length) channel?.postMessage({ ids } satisfies Announcement);
    } catch {
      // A closed channel only means no other page is listening.
    }
  };
  // Copying a large list of ids into the message takes a while: done in a task
  // of its own, so the one that applies the change stays short. Other pages
  // read the records back from the engine, so the delay changes nothing they see.
  const large = puts.length + deletedIds.length > ANNOUNCE_AT_ONCE;
  if (large) afterNextFrame(announce);
  else announce();
  if (puts.length) tell({ kind: 'upsert', papers: puts }, large);
  if (deletedIds.length) tell({ kind: 'delete', ids: deletedIds }, large);
}

function noteForeign(msg: Announcement): void {
  // Before the first load there is nothing to correct: the load reads the truth.
  if (!mirror && !loading) return;
  if (!msg || 'all' in msg || !Array.isArray(msg.ids)) foreignPending = 'all';
  else if (foreignPending !== 'all') {
    foreignPending ??= new Set();
    for (const id of msg.ids) foreignPending.add(id);
  }
  foreignRun ??= catchUp().finally(() => {
    foreignRun = null;
  });
}

// Reads back what other pages wrote, until no announcement is left.
async function catchUp(): Promise<void> {
  try {
    if (loading) await loading;
    while (foreignPending && mirror) {
      const job = foreignPending;
      foreignPending = null;
      overlay = new Map();
      if (job === 'all') {
        const rows = await readInSlices(await engine());
        const m = buildMirror(rows, true);
        applyOverlay(m, overlay);
        mirror = m;
        tell({ kind: 'reset' });
      } else {
        const ids = [...job];
        const rows = await table().bulkGet(ids);
        const puts: Paper[] = [];
        const dels: string[] = [];
        ids.forEach((id, i) => {
          if (overlay!.has(id)) return;
          const row = rows[i];
          if (row) puts.push(deepFreeze(row));
          else if (mirror!.byId.has(id)) dels.push(id);
        });
        putRecords(mirror, puts);
        removeIds(mirror, dels);
        if (puts.length) tell({ kind: 'upsert', papers: puts });
        if (dels.length) tell({ kind: 'delete', ids: dels });
      }
      overlay = null;
    }
  } catch {
    // The mirror may have missed a change: drop it, so the next read loads the table afresh.
    overlay = null;
    foreignPending = null;
    mirror = null;
    tell({ kind: 'reset' });
  }
}

// ---- writing -----------------------------------------------------------------

function requireTextId(rec: unknown, what: string): void {
  if (rec === null || typeof rec !== 'object' || typeof (rec as Paper).id !== 'string') {
    throw new TypeError(`${what} has no text id`);
  }
}

// Dexie wraps the engine's failures in errors of its own whose message repeats
// the engine's with a stack; callers show the message, so hand on the engine's.
async function bare<T>(work: Promise<T>): Promise<T> {
  try {
    return await work;
  } catch (err) {
    const inner = (err as { inner?: unknown } | null)?.inner;
    throw inner instanceof Error ? inner : err;
  }
}

// The record as the engine will store it, taken at once so that a caller
// changing its object afterwards cannot make the mirror differ from the table.
// The engine's copy is at least as strict as this one, so when this fails the
// write is given the original and fails with the engine's own reason.
function snapshot(rec: Paper): Paper | null {
  try {
    return structuredClone(rec);
  } catch {
    return null;
  }
}

/** Stores one record, replacing any with the same id. */
export async function upsertPaper(p: Paper): Promise<void> {
  requireTextId(p, 'The Paper');
  const snap = snapshot(p);
  await ready();
  await bare(table().put(snap ?? p));
  committed([deepFreeze(snap ?? p)], []);
}

/**
 * Stores the record `build` makes from the stored one (or undefined), reading
 * and writing in one transaction so no change made meanwhile is lost.
 */
export async function upsertPaperWith(id: string, build: (stored: Paper | undefined) => Paper): Promise<Paper> {
  requireTextId({ id }, 'The Paper');
  await ready();
  const t = table();
  const written = await bare(
    db!.transaction('rw', t, async () => {
      const rec = build(await t.get(id));
      requireTextId(rec, 'The Paper');
      if (rec.id !== id) throw new TypeError(`The Paper ${id} cannot be stored under another id`);
      const snap = snapshot(rec);
      await t.put(snap ?? rec);
      return snap ?? rec;
    }),
  );
  committed([deepFreeze(written)], []);
  return written;
}

/** Changes named fields of one record; an unknown id writes nothing. A field given as undefined is removed. */
export async function updatePaperFields(id: string, changes: Partial<Paper>): Promise<void> {
  if ('id' in changes && changes.id !== id) throw new TypeError(`The id of Paper ${id} cannot be changed`);
  await ready();
  const t = table();
  const written = await bare(
    db!.transaction('rw', t, async () => {
      const cur = await t.get(id);
      if (!cur) return null;
      const next: Record<string, unknown> = { ...cur };
      for (const [k, v] of Object.entries(changes)) {
        if (v === undefined) delete next[k];
        else next[k] = v;
      }
      const snap = snapshot(next as unknown as Paper);
      await t.put(snap ?? (next as unknown as Paper));
      return snap ?? (next as unknown as Paper);
    }),
  );
  if (written) committed([deepFreeze(written)], []);
}

/** What a guarded write found: it wrote, the Paper was gone, or a field had changed meanwhile. */
export type GuardedWrite = 'written' | 'missing' | 'changed';

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  try {
    return JSON.stringify(a) === JSON.stringify(b);
  } catch {
    return false;
  }
}

/**
 * Changes named fields of one record only if each field of `expected` still
 * holds the value given there (read from the table itself, in the write's
 * transaction, so a change made by another window is seen). Writes nothing
 * to a Paper that is gone or has changed.
 */
export async function updatePaperFieldsIf(id: string, expected: Partial<Paper>, changes: Partial<Paper>): Promise<GuardedWrite> {
  if ('id' in changes && changes.id !== id) throw new TypeError(`The id of Paper ${id} cannot be changed`);
  await ready();
  const t = table();
  let outcome: GuardedWrite = 'written';
  const written = await bare(
    db!.transaction('rw', t, async () => {
      const cur = await t.get(id);
      if (!cur) {
        outcome = 'missing';
        return null;
      }
      const stored = cur as unknown as Record<string, unknown>;
      for (const [k, v] of Object.entries(expected)) {
        if (!sameValue(stored[k], v)) {
          outcome = 'changed';
          return null;
        }
      }
      const next: Record<string, unknown> = { ...cur };
      for (const [k, v] of Object.entries(changes)) {
        if (v === undefined) delete next[k];
        else next[k] = v;
      }
      const snap = snapshot(next as unknown as Paper);
      await t.put(snap ?? (next as unknown as Paper));
      return snap ?? (next as unknown as Paper);
    }),
  );
  if (written) committed([deepFreeze(written)], []);
  return outcome;
}

/** The record with `id`, or undefined. Records are frozen: copy one to change it. */
export async function getPaper(id: string): Promise<Paper | undefined> {
  return (await ready()).byId.get(id);
}

/** Removes the record with `id`. */
export async function deletePaper(id: string): Promise<void> {
  await ready();
  await bare(table().delete(id));
  committed([], [id]);
}

/** Stores `puts` and removes `deleteIds` in one transaction: all of it happens or none. */
export async function replacePapers(puts: readonly Paper[], deleteIds: readonly string[]): Promise<void> {
  puts.forEach((rec, i) => requireTextId(rec, `Record ${i + 1}`));
  const snaps = puts.map((p) => snapshot(p) ?? p);
  await ready();
  const t = table();
  await bare(
    db!.transaction('rw', t, async () => {
      await t.bulkPut(snaps);
      await t.bulkDelete([...deleteIds]);
    }),
  );
  committed(
    snaps.map((p) => deepFreeze(p)),
    deleteIds,
  );
}

/**
 * Upserts a list of records in one transaction: all are stored or none. Each
 * is stored exactly as given. `onProgress` hears the share written so far.
 */
export async function bulkUpsertPapers(list: readonly Paper[], onProgress?: ProgressFn): Promise<void> {
  await writeBulk(list, false, onProgress);
}

/**
 * As bulkUpsertPapers, for records nobody else holds (freshly parsed ones):
 * they are frozen in place instead of copied.
 */
export async function bulkUpsertOwnedPapers(list: Paper[], onProgress?: ProgressFn): Promise<void> {
  await writeBulk(list, true, onProgress);
}

async function writeBulk(list: readonly Paper[], owned: boolean, onProgress?: ProgressFn): Promise<void> {
  list.forEach((rec, i) => requireTextId(rec, `Record ${i + 1}`));
  await ready();
  let at = 0;
  const next = () => (at < list.length ? list[at++] : null);
  const stored = await putInSlices(await engine(), next, owned, (n) => onProgress?.(list.length ? n / list.length : 1));
  committed(stored, []);
}

/**
 * Upserts the records `next` hands over, in one transaction: all are stored
 * or none. `next` is asked for records on the page's thread while the engine
 * writes the earlier ones, so making them (parsing a file) costs no time of
 * its own; it returns null after the last one, and when it throws, nothing is
 * stored and the write fails with its error. The records are nobody else's
 * (freshly parsed): they are stored as given and frozen in place.
 * `onWritten` hears the count written so far. Resolves with the count stored.
 */
export async function bulkUpsertOwnedFrom(next: () => Paper | null, onWritten?: (count: number) => void): Promise<number> {
  await ready();
  let n = 0;
  const checked = (): Paper | null => {
    const rec = next();
    if (rec !== null) requireTextId(rec, `Record ${++n}`);
    return rec;
  };
  const stored = await putInSlices(await engine(), checked, true, onWritten);
  committed(stored, []);
  return stored.length;
}

// One transaction whose puts are handed to the engine in slices of a few
// milliseconds each. The engine copies a record on the page's thread when it
// is put, so handing 10,000 over at once would hold the page still for
// seconds. Two slices are kept in flight: while the engine writes one, the
// next is being handed over, and the page can paint in between.
function putInSlices(
  idb: IDBDatabase,
  next: () => Paper | null,
  owned: boolean,
  onWritten?: (count: number) => void,
): Promise<Paper[]> {
  return new Promise((resolve, reject) => {
    const stored: Paper[] = [];
    let settled = false;
    let exhausted = false;
    let tx: IDBTransaction;
    const fail = (err: unknown) => {
      if (settled) return;
      settled = true;
      reject(err);
      try {
        tx?.abort();
      } catch {
        // Already ending: nothing of it is committed either way.
      }
    };
    try {
      tx = idb.transaction('papers', 'readwrite');
    } catch (err) {
      fail(err);
      return;
    }
    const papers = tx.objectStore('papers');
    tx.oncomplete = () => {
      if (settled) return;
      settled = true;
      onWritten?.(stored.length);
      resolve(stored);
    };
    tx.onabort = () => fail(tx.error ?? new Error('The bulk write was aborted'));
    const handOver = (): void => {
      if (settled || exhausted) return;
      const started = performance.now();
      let last: IDBRequest | null = null;
      try {
        while (last === null || performance.now() - started < BULK_SLICE_MS) {
          const rec = next();
          if (rec === null) {
            exhausted = true;
            break;
          }
          const snap = owned ? rec : snapshot(rec);
          last = papers.put(snap ?? rec);
          stored.push(deepFreeze(snap ?? rec));
        }
      } catch (err) {
        fail(err);
        return;
      }
      const end = stored.length;
      if (last) {
        last.onsuccess = () => {
          onWritten?.(end);
          handOver();
        };
      }
    };
    handOver();
    handOver();
  });
}

// ---- reading -------------------------------------------------------------------

/** Number of stored Papers. */
export async function countPapers(): Promise<number> {
  return (await ready()).byId.size;
}

/** Every Paper in ascending id order (code-unit order). Records are frozen. */
export async function readAllPapers(): Promise<readonly Paper[]> {
  return readAll(await ready());
}

/** Papers with a valid timestamp, newest first; equal timestamps by descending id. */
export async function readNewestFirst(): Promise<readonly Paper[]> {
  return readNewest(await ready());
}

/** The Papers whose ids are given, in ascending id order; unknown ids are skipped. */
export async function readPapersByIds(ids: Iterable<string>): Promise<readonly Paper[]> {
  return readByIds(await ready(), ids);
}
