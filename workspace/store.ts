// The library store: one Dexie table of Paper records. Nothing else touches Dexie.

import Dexie, { type Table } from 'dexie';
import type { Paper } from './paper.ts';

export const DB_NAME = 'LumeoDravo_V19';
export const INDEX_LIST =
  'id, title, author, year, venue, abstract, pdf, citations, source, doi, status, tags, notes, timestamp, volume, issue, pages';

/** What changed in the table; listeners keep derived state (search indexes) in step. */
export type StoreChange = { kind: 'upsert'; papers: readonly Paper[] } | { kind: 'delete'; ids: readonly string[] } | { kind: 'reset' };

type Db = Dexie & { papers: Table<Paper, string> };
let db: Db | null = null;
const listeners = new Set<(c: StoreChange) => void>();

function table(): Table<Paper, string> {
  if (!db) throw new Error('Store not declared');
  return db.papers;
}

function emit(c: StoreChange): void {
  for (const l of listeners) l(c);
}

/** Declares the database; it opens with its first operation. Returns the engine's name. */
export function declareStore(): string {
  const d = new Dexie(DB_NAME) as Db;
  d.version(1).stores({ papers: INDEX_LIST });
  db = d;
  return 'Dexie';
}

/** Calls `listener` after every committed change; returns the unsubscribe function. */
export function onPapersChanged(listener: (c: StoreChange) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Stores one record, replacing any with the same id. */
export async function upsertPaper(p: Paper): Promise<void> {
  await table().put(p);
  emit({ kind: 'upsert', papers: [p] });
}

/** Changes named fields of one record; an unknown id writes nothing. */
export async function updatePaperFields(id: string, changes: Partial<Paper>): Promise<void> {
  const n = await table().update(id, changes);
  if (n) emit({ kind: 'upsert', papers: [(await table().get(id))!] });
}

/** The record with `id`, or undefined. */
export async function getPaper(id: string): Promise<Paper | undefined> {
  return table().get(id);
}

/** Removes the record with `id`. */
export async function deletePaper(id: string): Promise<void> {
  await table().delete(id);
  emit({ kind: 'delete', ids: [id] });
}

/** Upserts a list of records in one call. */
export async function bulkUpsertPapers(list: readonly Paper[]): Promise<void> {
  await table().bulkPut(list as Paper[]);
  emit({ kind: 'upsert', papers: list });
}

/** Number of stored Papers. */
export async function countPapers(): Promise<number> {
  return table().count();
}

/** Every Paper in ascending id order (code-unit order). */
export async function readAllPapers(): Promise<readonly Paper[]> {
  return table().toArray();
}

/** Papers with a valid timestamp, newest first; equal timestamps by descending id. */
export async function readNewestFirst(): Promise<readonly Paper[]> {
  return table().orderBy('[timestamp+id]').reverse().toArray();
}

/** The Papers whose ids are given, in ascending id order; unknown ids are skipped. */
export async function readPapersByIds(ids: Iterable<string>): Promise<readonly Paper[]> {
  const list = [...new Set(ids)].sort();
  const got = await table().bulkGet(list);
  return got.filter((p): p is Paper => !!p);
}
