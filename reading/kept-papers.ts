// Kept files and the Papers that hold them: attaching a PDF to a Paper, and
// removing a kept file (with its highlights and place) once no Paper refers
// to it any more. Which Paper holds which file is followed from the store's
// change events; a delete event names ids only, so the files are looked up in
// that map, made when the reader is wired and kept in step with every write.

import { debugLog, onPapersChanged, readAllPapers, showToast, updatePaperFields, type Paper } from '../workspace/index.ts';
import { keepBytes, removeKept } from './kept-files.ts';
import { openDocument } from './pdf-engine.ts';
import { forgetFile } from './reader-marks.ts';

const fileOf = new Map<string, string>();

function note(p: Paper): void {
  if (p.keptFile) fileOf.set(p.id, p.keptFile);
  else fileOf.delete(p.id);
}

async function removeUnused(files: Set<string>): Promise<void> {
  for (const f of fileOf.values()) files.delete(f);
  for (const f of files) {
    try {
      await removeKept(f);
      await forgetFile(f);
    } catch (err) {
      debugLog(`A kept PDF no Paper uses was not removed: ${err instanceof Error ? err.message : String(err)}`, 'warn');
    }
  }
}

async function rebuild(): Promise<void> {
  const before = new Set(fileOf.values());
  fileOf.clear();
  for (const p of await readAllPapers()) note(p);
  await removeUnused(before);
}

/** Follows which Paper holds which kept file, and removes a file its last Paper no longer holds. */
export function followKeptFiles(): void {
  onPapersChanged((c) => {
    if (c.kind === 'reset') {
      void rebuild();
      return;
    }
    const gone = new Set<string>();
    if (c.kind === 'delete') {
      for (const id of c.ids) {
        const f = fileOf.get(id);
        if (f) gone.add(f);
        fileOf.delete(id);
      }
    } else {
      for (const p of c.papers) {
        const f = fileOf.get(p.id);
        if (f && f !== p.keptFile) gone.add(f);
        note(p);
      }
    }
    if (gone.size) void removeUnused(gone);
  });
  readAllPapers()
    .then((all) => all.forEach(note))
    .catch(() => undefined);
}

/** Whether `bytes` open as a PDF. */
async function readable(bytes: Uint8Array): Promise<boolean> {
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, 1024));
  if (!head.includes('%PDF-')) return false;
  const task = await openDocument(bytes.slice());
  // A protected file is still a PDF; its password is asked when it is opened.
  task.onPassword = () => void task.destroy();
  try {
    await task.promise;
    return true;
  } catch (err) {
    return (err as { name?: string } | null)?.name === 'PasswordException';
  } finally {
    void task.destroy();
  }
}

/** "Attach PDF…" or a PDF dropped on the detail panel: keeps `file` with Paper `id`. */
export async function attachPdf(id: string, file: File): Promise<boolean> {
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!(await readable(bytes))) {
      showToast('This file is not a readable PDF.');
      return false;
    }
    const kept = await keepBytes(bytes);
    await updatePaperFields(id, { keptFile: kept, keptPage: undefined });
    showToast('PDF attached');
    return true;
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    debugLog(`The PDF was not attached: ${msg}`, 'err');
    showToast(msg);
    return false;
  }
}
