// The record savePaper writes for a candidate: pure, so it is tested without a page.

import type { Candidate, Paper } from './paper.ts';

function nonEmptyText(v: unknown): v is string {
  return typeof v === 'string' && v !== '';
}

/**
 * Every field of the candidate, a fresh timestamp, and the curation fields:
 * the candidate's own when it carries them, else those of the Paper already
 * stored under its id (saving a result again must not lose the user's notes
 * or status), else the defaults.
 */
export function buildSavedRecord(p: Candidate, stored: Paper | undefined, now: number): Paper {
  const status = nonEmptyText(p.status) ? p.status : nonEmptyText(stored?.status) ? stored.status : 'toread';
  const tags = p.tags ? p.tags : stored?.tags ? stored.tags : '';
  const notes = p.notes ? p.notes : stored?.notes ? stored.notes : '';
  return { ...p, status, tags, notes, timestamp: now };
}
