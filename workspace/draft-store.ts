// The writer's drafts: a database of their own beside the library's
// ("LumeoDravo_Drafts", one table), so the library's schema, its index
// string and every archive stay as they are, and a draft write never waits
// behind a bulk write of Papers.
//
// Each record carries a revision number. A window writes a draft only if the
// stored revision is still the one it last read or wrote (checked and written
// in one transaction), so two windows on one draft never overwrite each
// other's text unseen; the window that finds another revision is told so and
// keeps its text. Writes are announced to the other windows on a broadcast
// channel with the draft's id and new revision.

import Dexie, { type Table } from 'dexie';

export const DRAFTS_DB = 'LumeoDravo_Drafts';

/** One stored draft. */
export interface DraftRecord {
  id: string;
  /** The name the user gave, or "" (the menu then shows `title`). */
  name: string;
  /** The title the menu shows when there is no name: the first heading, else the first words. */
  title: string;
  html: string;
  /** The Skeleton's sections as the writer keeps them. */
  skeleton: unknown;
  style: string;
  split: boolean;
  /** Milliseconds since the epoch of the last change written. */
  updated: number;
  rev: number;
}

/** A draft change announced by another window: written (with its revision) or deleted. */
export interface DraftAnnouncement {
  id: string;
  rev: number | null;
}

export type DraftWrite = { kind: 'written' } | { kind: 'changed'; stored: DraftRecord | undefined };

type Db = Dexie & { drafts: Table<DraftRecord, string> };

let db: Db | null = null;
let channel: BroadcastChannel | null = null;
const listeners = new Set<(a: DraftAnnouncement) => void>();

function table(): Table<DraftRecord, string> {
  if (!db) {
    const d = new Dexie(DRAFTS_DB, { cache: 'disabled' }) as Db;
    d.version(1).stores({ drafts: 'id, updated' });
    db = d;
    if (typeof BroadcastChannel !== 'undefined') {
      channel = new BroadcastChannel(`${DRAFTS_DB}-changes`);
      channel.onmessage = (e: MessageEvent<DraftAnnouncement>) => {
        for (const l of [...listeners]) l(e.data);
      };
    }
  }
  return db.drafts;
}

function announce(a: DraftAnnouncement): void {
  channel?.postMessage(a);
}

/** Calls `listener` when another window writes or deletes a draft; returns the unsubscribe function. */
export function onDraftsChanged(listener: (a: DraftAnnouncement) => void): () => void {
  table();
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Every stored draft, the most recently changed first. */
export async function listDrafts(): Promise<DraftRecord[]> {
  return (await table().orderBy('updated').reverse().toArray()) as DraftRecord[];
}

export async function getDraft(id: string): Promise<DraftRecord | undefined> {
  return table().get(id);
}

/**
 * Writes `rec` if the stored revision of its id is `expected` (null: no
 * record of that id may exist yet). Otherwise nothing is written and the
 * stored record (or its absence) is given back.
 */
export async function putDraftIf(rec: DraftRecord, expected: number | null): Promise<DraftWrite> {
  const t = table();
  const out = await t.db.transaction('rw', t, async (): Promise<DraftWrite> => {
    const stored = await t.get(rec.id);
    if ((stored?.rev ?? null) !== expected) return { kind: 'changed', stored };
    await t.put(rec);
    return { kind: 'written' };
  });
  if (out.kind === 'written') announce({ id: rec.id, rev: rec.rev });
  return out;
}

export async function deleteDraft(id: string): Promise<void> {
  await table().delete(id);
  announce({ id, rev: null });
}
