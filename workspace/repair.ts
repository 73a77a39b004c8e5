// The repair pass run at every start: fills in the source and author that some
// producers leave out, so every view can rely on them.

import type { Paper } from './paper.ts';
import { readAllPapers, updatePaperFields } from './store.ts';

function blank(v: unknown): boolean {
  return v === undefined || v === null || v === '';
}

/** The fields the repair pass sets on `p`, or null when it needs none. */
export function repairChanges(p: Paper): Partial<Paper> | null {
  const changes: Partial<Paper> = {};
  if (blank(p.source)) changes.source = 'Unknown Source';
  if (blank(p.author)) changes.author = 'Unknown Author';
  return Object.keys(changes).length ? changes : null;
}

/**
 * Gives every stored Paper without a source "Unknown Source" and without an
 * author "Unknown Author", one record at a time in id order. A failure ends
 * the pass; what was repaired stays repaired.
 */
export async function repairDatabase(): Promise<void> {
  for (const p of await readAllPapers()) {
    const changes = repairChanges(p);
    // Only the two fields are written, so a status or notes change made meanwhile survives.
    if (changes) await updatePaperFields(p.id, changes);
  }
}
