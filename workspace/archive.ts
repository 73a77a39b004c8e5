// Archive save and load: the whole library as one compact JSON file.

import { readAllPapers, bulkUpsertOwnedPapers } from './store.ts';
import { serializeArchive, parseArchiveStream, nextTask } from './archive-format.ts';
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

// Share of a load's progress taken by reading and checking the file; storing it takes the rest.
const READ_SHARE = 0.3;

/**
 * The file's text as UTF-8 (a leading byte-order mark dropped), a megabyte at
 * a time: decoding 40 MB in one go, or joining it into one string, holds the
 * page still for a good part of a second.
 */
async function* readInSteps(file: Blob, onProgress: (done: number) => void): AsyncGenerator<string> {
  const decoder = new TextDecoder('utf-8');
  for (let at = 0; at < file.size; at += READ_STEP) {
    const bytes = await file.slice(at, at + READ_STEP).arrayBuffer();
    onProgress(Math.min(1, (at + READ_STEP) / file.size));
    yield decoder.decode(bytes, { stream: true });
  }
  const tail = decoder.decode();
  if (tail) yield tail;
}

/**
 * Loads the archive chosen in `input`: checks the whole file, then stores all
 * of its Papers in one transaction (all or none), then shows the library. Any
 * failure is shown as an alert "Error: …" and leaves the store as it was.
 */
export async function importLumeo(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  if (!file) return;
  // Lets the same file be chosen again: the chooser reports only a changed selection.
  input.value = '';
  const progress = progressNotice('Importing', file.size > LARGE_FILE_BYTES);
  let papers: Paper[];
  try {
    papers = await parseArchiveStream(
      readInSteps(file, (d) => progress(d * READ_SHARE)),
      () => file.text(),
    );
    await bulkUpsertOwnedPapers(papers, (d) => progress(READ_SHARE + d * (1 - READ_SHARE)));
  } catch (err) {
    alert(`Error: ${err instanceof Error ? err.message : String(err)}`);
    return;
  }
  showToast(`Imported ${papers.length} ${papers.length === 1 ? 'Paper' : 'Papers'}`);
  nav('library');
}
