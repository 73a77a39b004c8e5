// The writer view: the draft editor with its toolbar, the "@" citation
// dropdown, drops of Papers, the direction rule, "Warp to Writer" and the
// export.
//
// "@" is read from what was typed (the input event), not from the key that
// was released: with a real keyboard "@" is Shift+2 (or AltGr+Q), and the
// keys come up in either order. Releases of modifier keys alone are ignored.
// The "@" that was typed is remembered where it stands, and a chosen
// citation replaces exactly that one.
//
// The dropdown is shown before the store is read and filled when the read
// completes; a key released in between hides it and the late fill is dropped.

import {
  getPaper,
  readAllPapers,
  showToast,
  debugLog,
  nav,
  downloadBlob,
  fieldText,
  make,
  type Paper,
} from '../workspace/index.ts';
import { writerRefs, writerShown } from './writer-refs.ts';
import { isPersianText } from './citation-text.ts';
import { inlineCitation, dropFragment, warpBlock } from './fragments.ts';
import {
  trackDraftCaret,
  draftCaret,
  restoreDraftCaret,
  insertIntoDraft,
  markDraftChanged,
  draftVersion,
  markDraftExported,
  draftUnsaved,
  trackDraftHint,
} from './draft.ts';
import { updateLiveBib } from './live-bib-view.ts';
import { dropEmptyCitations } from './cited.ts';
import { showInRefPane } from './ref-pane.ts';
import { wordDocument, wordBytes } from './word-document.ts';

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'OS', 'Super', 'Hyper', 'Fn']);
export const UNSAVED_QUESTION = 'The draft has changes that were not exported. Close anyway?';

let rtl = false;
let atTyped = false;
let typedAt: { node: Text; offset: number } | null = null;
let dropdownGen = 0;

/** Whether the draft is right-to-left. */
export function isDraftRtl(): boolean {
  return rtl;
}

/** Gives the draft the keyboard focus; its caret stays where the draft last had it. */
export function focusWriter(): void {
  const editor = writerRefs()?.editor;
  if (!editor || !writerShown()) return;
  // Read before focusing: focusing a draft without a caret puts one at its start.
  const caret = draftCaret();
  editor.focus();
  restoreDraftCaret(caret);
}

/**
 * Applies a rich-text command to the current selection, then focuses the
 * draft (which has no effect while the writer is hidden, as when the notes
 * toolbar uses it).
 */
export function fmt(command: string, value?: string): void {
  document.execCommand(command, false, value);
  const editor = writerRefs()?.editor;
  if (editor && writerShown()) editor.focus();
}

/** Applies the direction rule: any Persian or Arabic letter makes the whole draft right-to-left. */
export function handleBiDi(editor: HTMLElement): void {
  const persian = isPersianText(editor.textContent ?? '');
  if (persian === rtl) return;
  rtl = persian;
  editor.classList.toggle('rtl-text', rtl);
}

function hideDropdown(): void {
  dropdownGen++;
  writerRefs()?.dropdown.classList.add('hidden');
}

function showDropdown(): void {
  const r = writerRefs();
  const sel = window.getSelection();
  if (!r || !sel || !sel.rangeCount) return;
  const range = sel.getRangeAt(0);
  let rect = range.getBoundingClientRect();
  if (!rect.width && !rect.height && !rect.left && !rect.top) {
    const host =
      range.startContainer.nodeType === Node.ELEMENT_NODE
        ? (range.startContainer as Element)
        : range.startContainer.parentElement;
    if (host) rect = host.getBoundingClientRect();
  }
  const d = r.dropdown;
  // Under the caret, but never past the window's right edge.
  d.style.left = `${Math.max(0, Math.min(rect.left, window.innerWidth - 354))}px`;
  d.style.top = `${rect.bottom + 5}px`;
  d.replaceChildren();
  d.classList.remove('hidden');
  const mine = ++dropdownGen;
  void readAllPapers().then((papers) => {
    if (mine !== dropdownGen) return;
    d.replaceChildren(...papers.slice(0, 5).map(dropdownOption));
  });
}

function dropdownOption(p: Paper): HTMLElement {
  const opt = make('div', 'cite-option');
  opt.append(make('b', '', Array.from(fieldText(p.title)).slice(0, 20).join('')));
  opt.dir = 'auto';
  // Choosing must not take the caret from the draft.
  opt.addEventListener('mousedown', (e) => e.preventDefault());
  opt.addEventListener('click', () => insertCite(fieldText(p.author), fieldText(p.year)));
  return opt;
}

// The "@" a citation replaces: the one typed last, where it was typed; if it
// is gone, the last "@" in the draft's text; never one inside markup.
function atToReplace(editor: HTMLElement): Range | null {
  const r = document.createRange();
  if (typedAt && editor.contains(typedAt.node) && typedAt.node.data[typedAt.offset] === '@') {
    r.setStart(typedAt.node, typedAt.offset);
    r.setEnd(typedAt.node, typedAt.offset + 1);
    return r;
  }
  const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
  let found: Text | null = null;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if ((n as Text).data.includes('@')) found = n as Text;
  if (!found) return null;
  const at = found.data.lastIndexOf('@');
  r.setStart(found, at);
  r.setEnd(found, at + 1);
  return r;
}

/** The dropdown's choice: the typed "@" becomes " (author, year) ". */
export function insertCite(author: string, year: string): void {
  const editor = writerRefs()?.editor;
  if (editor) {
    const at = atToReplace(editor);
    if (at) {
      editor.focus();
      if (insertIntoDraft(inlineCitation(author, year), at)) typedAt = null;
    }
  }
  hideDropdown();
  void updateLiveBib();
}

function onInput(e: Event): void {
  markDraftChanged();
  const ie = e as InputEvent;
  // Left alone while a composition runs, whose text the engine is still placing.
  if (!ie.isComposing) dropEmptyCitations(e.currentTarget as HTMLElement);
  atTyped = false;
  if ((ie.inputType !== 'insertText' && ie.inputType !== 'insertCompositionText') || !ie.data?.includes('@')) return;
  const sel = window.getSelection();
  const node = sel?.focusNode;
  if (!sel || !node || node.nodeType !== Node.TEXT_NODE) return;
  const at = (node as Text).data.lastIndexOf('@', sel.focusOffset - 1);
  if (at < 0) return;
  typedAt = { node: node as Text, offset: at };
  atTyped = true;
}

/** A key release in the draft: the "@" dropdown, the direction rule, the live bibliography. */
export function handleWriterInput(e: KeyboardEvent): void {
  if (MODIFIERS.has(e.key)) return;
  const editor = writerRefs()?.editor;
  if (!editor) return;
  if (atTyped && draftCaret()) {
    atTyped = false;
    showDropdown();
  } else {
    hideDropdown();
  }
  handleBiDi(editor);
  void updateLiveBib();
}

/** A drop on the draft: a Paper id as plain text inserts that Paper at the drop point. */
export async function handleEditorDrop(e: DragEvent): Promise<void> {
  e.preventDefault();
  const r = writerRefs();
  const dt = e.dataTransfer;
  if (!r || !dt || dt.files.length) return;
  const id = dt.getData('text/plain');
  if (!id) return;
  const point = document.caretRangeFromPoint?.(e.clientX, e.clientY) ?? null;
  const at = point && r.editor.contains(point.startContainer) ? point : draftCaret();
  const p = await getPaper(id);
  if (!p) return;
  const withNotes = window.confirm(`Insert "${fieldText(p.title)}"?\nOK = Citation + Notes\nCancel = Citation Only`);
  if (!insertIntoDraft(dropFragment(p, withNotes), at)) return;
  void updateLiveBib();
  showToast('Paper content inserted!');
}

/** Sends a whole Paper to the draft, at the caret the draft last had (else its start). */
export async function warpToZodavezi(id: string): Promise<void> {
  debugLog(`Warping paper ${id} to writer...`, 'sys');
  let p: Paper | undefined;
  try {
    p = await getPaper(id);
  } catch (err) {
    debugLog(`Warp Error: ${err instanceof Error ? err.message : String(err)}`, 'err');
    return;
  }
  if (!p) {
    showToast('Paper not found for warping.');
    debugLog(`Paper ${id} not found in DB.`, 'err');
    return;
  }
  const paper = p;
  nav('writer');
  setTimeout(() => {
    const editor = writerRefs()?.editor;
    if (!editor) return;
    const at = draftCaret();
    editor.focus();
    if (!insertIntoDraft(warpBlock(paper), at)) {
      debugLog(`Warp Error: the draft did not take ${id}.`, 'err');
      return;
    }
    showToast('Warped to Writer Successfully');
    debugLog(`Paper ${fieldText(paper.title)} warped.`, 'sys');
    void updateLiveBib();
  }, 200);
}

/** "Export .DOC": the draft as a Word-compatible document, "Lumeo_Doc.doc"; the notice names the file written. */
export async function exportDoc(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  const version = draftVersion();
  const doc = wordDocument(editor.innerHTML, rtl);
  const blob = new Blob([wordBytes(doc) as BlobPart], { type: 'application/vnd.ms-word;charset=utf-8' });
  const outcome = await downloadBlob(blob, 'Lumeo_Doc.doc');
  if (outcome.ok) {
    markDraftExported(version);
    showToast(`Draft exported to ${outcome.file}`);
  } else {
    showToast(`Export failed: ${outcome.error}`);
    debugLog(`Draft export failed: ${outcome.error}`, 'err');
  }
}

function wireToolbar(toolbar: HTMLElement): void {
  // Pressing a tool must leave the focus and the selection in the draft.
  toolbar.addEventListener('mousedown', (e) => {
    if ((e.target as Element).closest('[data-cmd]')) e.preventDefault();
  });
  toolbar.addEventListener('click', (e) => {
    const b = (e.target as Element).closest<HTMLElement>('[data-cmd]');
    if (b?.dataset.cmd) fmt(b.dataset.cmd, b.dataset.value);
  });
}

/** Wires the editor, toolbar, header buttons and the close guard. */
export function wireWriterView(toggleWriterMode: () => void, showPapers: () => void): void {
  const r = writerRefs();
  if (!r) return;
  trackDraftCaret();
  wireToolbar(r.toolbar);
  const ed = r.editor;
  trackDraftHint(ed);
  ed.addEventListener('input', onInput);
  ed.addEventListener('keyup', handleWriterInput);
  ed.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
  });
  ed.addEventListener('drop', (e) => void handleEditorDrop(e));
  ed.addEventListener('click', (e) => {
    const cited = (e.target as Element).closest<HTMLElement>('[data-paper-id]');
    if (cited && ed.contains(cited)) void showInRefPane(cited.dataset.paperId ?? '');
  });
  r.view.querySelector('[data-act="split"]')?.addEventListener('click', () => toggleWriterMode());
  r.view.querySelector('[data-act="export"]')?.addEventListener('click', () => void exportDoc());
  r.view.querySelector('[data-act="papers"]')?.addEventListener('click', () => showPapers());
  // The draft lives only in this window: ask before it is closed or reloaded with unexported changes.
  window.addEventListener('beforeunload', (e) => {
    if (!draftUnsaved()) return;
    e.preventDefault();
    e.returnValue = UNSAVED_QUESTION;
    return UNSAVED_QUESTION;
  });
}
