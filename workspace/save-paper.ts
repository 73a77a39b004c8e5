// savePaper: the way most candidates enter the library.

import type { Candidate } from './paper.ts';
import { upsertPaper } from './store.ts';
import { showToast } from './frame.ts';
import { debugLog } from './console.ts';

let redrawLibrary: () => unknown = () => undefined;

/** Connects the library list's redraw; called once by the start-up module. */
export function setLibraryRedraw(fn: () => unknown): void {
  redrawLibrary = fn;
}

/**
 * Stores a candidate with the default status, tags and notes and a fresh
 * timestamp. Never throws; resolves true when the write succeeded.
 */
export async function savePaper(p: Candidate): Promise<boolean> {
  const record = {
    ...p,
    status: typeof p.status === 'string' && p.status ? p.status : 'toread',
    tags: p.tags ? p.tags : '',
    notes: p.notes ? p.notes : '',
    timestamp: Date.now(),
  };
  try {
    await upsertPaper(record);
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Error saving: ${msg}`);
    debugLog(msg, 'err');
    return false;
  }
  showToast('Saved to Library!');
  void redrawLibrary();
  return true;
}
