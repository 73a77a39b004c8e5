// savePaper: the way most candidates enter the library.

import type { Candidate } from './paper.ts';
import { upsertPaperWith } from './store.ts';
import { buildSavedRecord } from './saved-record.ts';
import { showToast } from './frame.ts';
import { debugLog } from './console.ts';
import { storageFailureText } from './storage-error.ts';

/**
 * Stores a candidate with a fresh timestamp, keeping the status, tags and notes
 * of a Paper already stored under its id unless the candidate brings its own.
 * Never throws; resolves true when the write succeeded, so callers can withhold
 * their own success notice after a failure.
 */
export async function savePaper(p: Candidate): Promise<boolean> {
  try {
    await upsertPaperWith(p.id, (stored) => buildSavedRecord(p, stored, Date.now()));
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Error saving: ${storageFailureText(err)}`);
    debugLog(msg, 'err');
    return false;
  }
  showToast('Saved to Library!');
  return true;
}
