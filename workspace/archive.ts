// Archive save and load: the whole library as one compact JSON file.

import { readAllPapers, bulkUpsertOwnedPapers, bulkUpsertOwnedFrom } from './store.ts';
import {
  serializeArchive,
  archiveRecords,
  notAnArchive,
  validateArchive,
  nextTask,
  idTally,
  type RecordSource,
} from './archive-format.ts';
import { showToast, nav } from './frame.ts';
import { downloadBlob } from './download.ts';
import type { Paper } from './paper.ts';

export const ARCHIVE_NAME = 'LumeoArchive.Lumeo';

// Short work finishes before anyone could read a progress notice; work that
// is large from the start, or outlasts this, gets one.
const PROGRESS_AFTER_MS = 250;
const LARGE_FILE_BYTES = 1 << 20;
const LARGE_LIBRARY = 2000;
// Bytes handled per step when a file is read or a download is built.
const READ_STEP = 1 << 20;

/** A progress reporter showing "<label>… N%": at once for large work, else once it has taken a while. */
function progressNotice(label: string, large: boolean): (done: number) => void {
  const started = performance.now();
  let shown = -1;
  return (done) => {
    const pct = Math.floor(done * 100);
    if (pct === shown || (!large && performance.now() - started < PROGRESS_AFTER_MS)) return;
    shown = pct;
    showToast(`${label}… ${pct}%`);
  };
}

// Encoding text into a Blob happens at once on the page's thread; 40 MB of it
// is a visible stall, so the text goes in a megabyte at a time.
async function blobInSlices(parts: readonly string[], type: string): Promise<Blob> {
  const pieces: Blob[] = [];
  let group: string[] = [];
  let length = 0;
  for (const part of parts) {
    group.push(part);
    length += part.length;
    if (length >= READ_STEP) {
      pieces.push(new Blob(group));
      group = [];
      length = 0;
      await nextTask();
    }
  }
  pieces.push(new Blob(group));
  return new Blob(pieces, { type });
}

/**
 * Offers the whole library as "LumeoArchive.Lumeo". A failure to read the
 * store is left to the rejection trap: no download, no notice.
 */
export async function exportLumeo(): Promise<void> {
  const papers = await readAllPapers();
  const parts = await serializeArchive(papers, { onProgress: progressNotice('Saving archive', papers.length > LARGE_LIBRARY) });
  const outcome = await downloadBlob(await blobInSlices(parts, 'application/json'), ARCHIVE_NAME);
  // Said only once the file is written (inside the host, which reports each download's outcome).
  if (outcome.ok) showToast(`Archive Saved: ${outcome.file}`);
  else showToast(`Error: the archive could not be saved (${outcome.error})`);
}

/**
 * Loads the archive chosen in `input`: reads the file, then parses it while
 * its Papers are being stored, all in one transaction, so the parsing costs
 * no time of its own. A file found bad on the way (not JSON, not a list, an
 * element without a text id) ends the transaction unwritten: all of the file
 * is stored or none. Then shows the library. Any failure is shown as an alert
 * "Error: …" and leaves the store as it was.
 */
export async function importLumeo(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  if (!file) return;
  // Lets the same file be chosen again: the chooser reports only a changed selection.
  input.value = '';
  const progress = progressNotice('Importing', file.size > LARGE_FILE_BYTES);
  let notice: string;
  try {
    notice = await loadRecords(file, progress);
  } catch (err) {
    alert(`Error: ${err instanceof Error ? err.message : String(err)}`);
    return;
  }
  showToast(notice);
  nav('library');
}

// Stores the file's records and resolves with the notice that counts them;
// rejects with the message to show when the file is bad or the write fails.
// Records of one id are all put, in file order, so the later one is kept.
async function loadRecords(file: Blob, progress: (done: number) => void): Promise<string> {
  // Read a megabyte at a time: the whole file in one read holds the page still while it is copied.
  const pieces: Uint8Array[] = [];
  for (let at = 0; at < file.size; at += READ_STEP)
    pieces.push(new Uint8Array(await file.slice(at, at + READ_STEP).arrayBuffer()));
  const source = archiveRecords(pieces);
  const tally = idTally();
  const next = (): Paper | null => {
    const rec = source.next();
    if (rec) tally.add(rec.id);
    return rec;
  };
  try {
    await bulkUpsertOwnedFrom(next, () => progress(source.share()));
    // The notice and the library view in a task of their own, after the one that applied the change.
    await nextTask();
    return tally.notice();
  } catch (err) {
    // A bad file is reported as such even when the write failed before reaching the fault.
    if (err !== notAnArchive && (await readsToEnd(source))) throw err;
    // The whole-text parser's verdict: its own message, or the first problem of the value.
    const papers = validateArchive(JSON.parse(await file.text()));
    if (err !== notAnArchive) throw err;
    // The file is good after all (the reader in steps is stricter than the parser): store it as a list.
    await bulkUpsertOwnedPapers(papers, progress);
    const whole = idTally();
    for (const p of papers) whole.add(p.id);
    return whole.notice();
  }
}

// Milliseconds of checking between the window's turns.
const CHECK_SLICE_MS = 12;

// True when the rest of the records read without fault; in slices, so a large file never freezes the window.
async function readsToEnd(source: RecordSource): Promise<boolean> {
  try {
    let since = performance.now();
    while (source.next() !== null) {
      if (performance.now() - since > CHECK_SLICE_MS) {
        await nextTask();
        since = performance.now();
      }
    }
    return true;
  } catch (err) {
    if (err === notAnArchive) return false;
    throw err;
  }
}
