// "Import References": a BibTeX, RIS or CSL-JSON file into the library.
//
// A file that is not UTF-8 and declares no encoding is read only after the
// user has chosen one (nothing is stored before). The file is parsed in
// slices (the parsers are loaded on first use), then
// merged with the library by the keep-curation rule, then written in one
// transaction: every accepted entry is stored, or none. A notice shows the
// progress and, at the end, what was imported, merged and skipped; each
// skipped entry gets a console line with its key and the reason, and so does
// each field left out of a kept entry.

import { Modal } from 'bootstrap';
import { readAllPapers, bulkUpsertPapers, showToast, debugLog, nextTask, nav, make, recordImport } from '../workspace/index.ts';
import { planImport } from './duplicates.ts';
import { decodeReferenceFile, ENCODING_CHOICES } from './file-encoding.ts';
import type { ParsedReferences } from './parse-references.ts';
import type { WorkerAnswer } from './parse-worker.ts';

// The parser's own entry of the page, run as a worker so the window stays free while it reads.
const WORKER_FILE = 'refs-worker.js';

/**
 * The file's references, parsed on a worker thread; on the page's thread, in
 * slices, when no worker can be started (the outcome is the same, only the
 * window is busier).
 */
async function parseText(text: string, onProgress: (done: number) => void): Promise<ParsedReferences> {
  const inThread = async () => {
    const { parseReferences } = await import('./parse-references.ts');
    return parseReferences(text, { onProgress, pause: nextTask });
  };
  let worker: Worker;
  try {
    worker = new Worker(new URL(WORKER_FILE, document.baseURI), { type: 'module' });
  } catch {
    return inThread();
  }
  return new Promise<ParsedReferences>((resolve, reject) => {
    let answered = false;
    const records: ParsedReferences['records'] = [];
    worker.onmessage = (e: MessageEvent<WorkerAnswer>) => {
      answered = true;
      const a = e.data;
      if ('progress' in a) return onProgress(a.progress);
      if ('records' in a) return void records.push(...a.records);
      worker.terminate();
      if ('done' in a) resolve({ ...a.done, records });
      else reject(new Error(a.error));
    };
    worker.onerror = (e) => {
      worker.terminate();
      // A worker that never answered did not start: the page's thread does the work.
      if (!answered) inThread().then(resolve, reject);
      else reject(new Error(e.message || 'the parser stopped'));
    };
    worker.postMessage({ text });
  });
}

const ENCODING_DIALOG_ID = 'refsEncodingModal';

/** Asks which encoding to read `fileName` in; resolves with it, or null when the user cancels. */
function askEncoding(fileName: string, preview: (encoding: string) => string): Promise<string | null> {
  document.getElementById(ENCODING_DIALOG_ID)?.remove();
  const root = make('div', 'modal fade');
  root.id = ENCODING_DIALOG_ID;
  root.tabIndex = -1;
  root.setAttribute('aria-labelledby', 'refsEncodingTitle');
  const box = make('div', 'modal-dialog');
  const content = make('div', 'modal-content');
  const header = make('div', 'modal-header');
  const title = make('h5', 'modal-title', 'Choose the file’s encoding');
  title.id = 'refsEncodingTitle';
  header.append(title);
  const body = make('div', 'modal-body');
  const why = make('p', '', `"${fileName}" is not UTF-8 and does not say which encoding it uses. Choose the one to read it in:`);
  why.dir = 'auto';
  const select = make('select', 'form-select');
  select.id = 'refsEncodingSelect';
  select.setAttribute('aria-label', 'Encoding');
  for (const c of ENCODING_CHOICES) {
    const option = make('option', '', c.label);
    option.value = c.value;
    select.append(option);
  }
  const sample = make('pre', 'refs-encoding-preview mt-2 small');
  sample.dir = 'auto';
  const showSample = () => (sample.textContent = preview(select.value));
  select.addEventListener('change', showSample);
  showSample();
  body.append(why, select, sample);
  const footer = make('div', 'modal-footer');
  const cancel = make('button', 'btn btn-outline-secondary', 'Cancel');
  cancel.type = 'button';
  const ok = make('button', 'btn btn-primary', 'Import');
  ok.type = 'button';
  footer.append(cancel, ok);
  content.append(header, body, footer);
  box.append(content);
  root.append(box);
  document.body.append(root);
  const modal = Modal.getOrCreateInstance(root);
  return new Promise((resolve) => {
    let answer: string | null = null;
    ok.addEventListener('click', () => {
      answer = select.value;
      modal.hide();
    });
    cancel.addEventListener('click', () => modal.hide());
    root.addEventListener('hidden.bs.modal', () => {
      root.remove();
      resolve(answer);
    });
    modal.show();
  });
}

/** The file's text in its encoding, asking the user when the file does not tell; null when they cancel. */
async function fileText(file: File): Promise<string | null> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const decoded = decodeReferenceFile(bytes);
  if (decoded.text !== null) return decoded.text;
  // A few lines are enough to see which encoding reads right.
  const head = bytes.subarray(0, 600);
  const chosen = await askEncoding(file.name, (enc) => decodeReferenceFile(head, enc).text ?? '');
  if (!chosen) return null;
  debugLog(`Reading ${file.name} as ${chosen}, as chosen`, 'sys');
  return decodeReferenceFile(bytes, chosen).text;
}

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
  try {
    const text = await fileText(file);
    if (text === null) {
      showToast('Import cancelled: nothing was imported.');
      return;
    }
    progress(0);
    const parsed = await parseText(text, (d) => progress(d * PARSE_SHARE));
    // Marks of the phases, for the benchmark to tell where the time goes.
    performance.mark('refs-import:parsed');
    const stored = await readAllPapers();
    const plan = planImport(stored, parsed.records, Date.now());
    performance.mark('refs-import:planned');
    if (plan.puts.length) await bulkUpsertPapers(plan.puts, (d) => progress(PARSE_SHARE + d * (1 - PARSE_SHARE)));
    performance.mark('refs-import:written');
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
    for (const s of parsed.lost) debugLog(`Kept ${s.key}, ${s.reason}`, 'warn');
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
