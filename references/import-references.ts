// "Import References": a BibTeX, RIS or CSL-JSON file into the library.
//
// The file is parsed in slices (the parsers are loaded on first use), then
// merged with the library by the keep-curation rule, then written in one
// transaction: every accepted entry is stored, or none. A notice shows the
// progress and, at the end, what was imported, merged and skipped; each
// skipped entry gets a console line with its key and the reason.

import { readAllPapers, bulkUpsertPapers, showToast, debugLog, nextTask, nav, recordImport } from '../workspace/index.ts';
import { planImport } from './duplicates.ts';

// Share of the progress taken by parsing; writing takes the rest.
const PARSE_SHARE = 0.7;

let running = false;

function progressNotice(): (done: number) => void {
  let shown = -1;
  return (done) => {
    const pct = Math.min(100, Math.floor(done * 100));
    if (pct === shown) return;
    shown = pct;
    showToast(`Importing… ${pct}%`);
  };
}

/** Imports the file chosen in `input`; the store is changed only if the whole import succeeds. */
export async function importReferences(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  if (!file) return;
  // Lets the same file be chosen again: the chooser reports only a changed selection.
  input.value = '';
  if (running) {
    showToast('An import is already running.');
    return;
  }
  running = true;
  const progress = progressNotice();
  progress(0);
  try {
    const text = await file.text();
    const { parseReferences } = await import('./parse-references.ts');
    const parsed = await parseReferences(text, { onProgress: (d) => progress(d * PARSE_SHARE), pause: nextTask });
    const stored = await readAllPapers();
    const plan = planImport(stored, parsed.records, Date.now());
    if (plan.puts.length) await bulkUpsertPapers(plan.puts, (d) => progress(PARSE_SHARE + d * (1 - PARSE_SHARE)));
    // The review's flow diagram reports each file with the records it held when it came in.
    const had = new Set(stored.map((p) => p.id));
    void recordImport({
      file: file.name,
      format: parsed.format,
      records: plan.added + plan.merged,
      merged: plan.merged,
      added: plan.puts.filter((p) => !had.has(p.id)).map((p) => p.id),
      into: plan.puts.filter((p) => had.has(p.id)).map((p) => p.id),
    });
    for (const s of parsed.skipped) debugLog(`Skipped ${s.key}: ${s.reason}`, 'warn');
    debugLog(
      `Imported ${file.name} (${parsed.format}): ${plan.added} new, ${plan.merged} merged, ${parsed.skipped.length} skipped`,
      'sys',
    );
    showToast(`Imported ${plan.added}, merged ${plan.merged} duplicates, skipped ${parsed.skipped.length}`);
    nav('library');
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Import failed: ${msg}`);
    debugLog(`Import of ${file.name} failed: ${msg}`, 'err');
  } finally {
    running = false;
  }
}
