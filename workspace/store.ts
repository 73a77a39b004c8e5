// The library store: one Dexie table of Paper records. Nothing else touches Dexie.

import Dexie, { type Table } from 'dexie';

export const DB_NAME = 'LumeoDravo_V19';
export const INDEX_LIST =
  'id, title, author, year, venue, abstract, pdf, citations, source, doi, status, tags, notes, timestamp, volume, issue, pages';

export type PaperRecord = Record<string, unknown> & { id: string };

let db: (Dexie & { papers: Table<PaperRecord, string> }) | null = null;

function table(): Table<PaperRecord, string> {
  if (!db) throw new Error('Store not declared');
  return db.papers;
}

/** Declares the database; it opens with its first operation. Returns the engine's name. */
export function declareStore(): string {
  const d = new Dexie(DB_NAME) as Dexie & { papers: Table<PaperRecord, string> };
  d.version(1).stores({ papers: INDEX_LIST });
  db = d;
  return 'Dexie';
}

/** Number of stored Papers. */
export function countPapers(): Promise<number> {
  return Promise.resolve().then(() => table().count());
}
