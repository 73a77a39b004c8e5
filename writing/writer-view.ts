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
  paperTexts,
  paperText,
  type Paper,
} from '../workspace/index.ts';
import { writerRefs, writerShown } from './writer-refs.ts';
import { dropFragment, warpBlock } from './fragments.ts';
import { citePaper } from './cite-insert.ts';
import { haystackOf, filterIndexes } from './paper-filter.ts';
import { paperFilterFields } from './linked-cite.ts';
import { mostlyPersian, firstStrongDir, wordCount, referencesHeading, isWriterStyle, type WriterStyle } from './in-text.ts';
import { restyleCitations, setWriterStyleValue } from './linked-cite.ts';
import { referenceSection, referenceListElement } from './reference-list.ts';
import { wirePaneGrips } from './pane-grips.ts';
import { exportLatex } from './latex-export.ts';
import { exportDocx } from './docx-export.ts';
import {
  wireDraftSaving,
  draftSaveFailed,
  draftsForMenu,
  newDraft,
  openDraft,
  renameDraft,
  duplicateDraft,
  deleteCurrentDraft,
} from './draft-persist.ts';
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
  appendToDraft,
  onDraftChange,
} from './draft.ts';
import { updateLiveBib, scheduleLiveBib, draftText } from './live-bib-view.ts';
import { dropEmptyCitations } from './cited.ts';
import { showInRefPane } from './ref-pane.ts';
import { wordDocument, wordBytes } from './word-document.ts';

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'OS', 'Super', 'Hyper', 'Fn']);
export const UNSAVED_QUESTION = 'The draft has changes that could not be saved. Close anyway?';

let atTyped = false;
let typedAt: { node: Text; offset: number } | null = null;
let dropdownGen = 0;
// The "@" list: every Paper (read once per opening), the ones shown, the one marked.
let atPapers: readonly Paper[] = [];
let atShown: Paper[] = [];
let atActive = 0;
const AT_ROWS = 8;

/** Whether most of the draft is right-to-left (Persian) text. */
export function isDraftRtl(): boolean {
  const editor = writerRefs()?.editor;
  return !!editor && mostlyPersian(editor.textContent ?? '');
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
  if (editor && writerShown()) {
    editor.focus();
    handleBiDi(editor);
  }
}

/**
 * The direction rule: each of the draft's blocks takes its own direction from
 * its first strong letter (`dir="auto"`), so one Persian sentence turns only
 * its own paragraph right-to-left. Blocks the engine makes inherit nothing
 * else; only blocks without a direction are given one.
 */
export function handleBiDi(editor: HTMLElement): void {
  for (const el of editor.querySelectorAll<HTMLElement>(DIR_BLOCKS)) if (!el.hasAttribute('dir')) el.dir = 'auto';
}

const DIR_BLOCKS = 'p,h1,h2,h3,h4,h5,h6,li,blockquote,div,pre,td,th,dd,dt';

function hideDropdown(): void {
  dropdownGen++;
  atShown = [];
  writerRefs()?.dropdown.classList.add('hidden');
}

function dropdownOpen(): boolean {
  const d = writerRefs()?.dropdown;
  return !!d && !d.classList.contains('hidden');
}

function placeDropdown(d: HTMLElement): void {
  const sel = window.getSelection();
  if (!sel || !sel.rangeCount) return;
  const range = sel.getRangeAt(0);
  let rect = range.getBoundingClientRect();
  if (!rect.width && !rect.height && !rect.left && !rect.top) {
    const host =
      range.startContainer.nodeType === Node.ELEMENT_NODE
        ? (range.startContainer as Element)
        : range.startContainer.parentElement;
    if (host) rect = host.getBoundingClientRect();
  }
  // Under the caret, but never past the window's right edge.
  d.style.left = `${Math.max(0, Math.min(rect.left, window.innerWidth - 354))}px`;
  d.style.top = `${rect.bottom + 5}px`;
}

function showDropdown(): void {
  const r = writerRefs();
  if (!r) return;
  const d = r.dropdown;
  placeDropdown(d);
  d.replaceChildren();
  d.classList.remove('hidden');
  const mine = ++dropdownGen;
  void readAllPapers().then((papers) => {
    if (mine !== dropdownGen) return;
    atPapers = papers;
    filterDropdown();
  });
}

// What was typed after the "@", or null when the caret left it.
function atQuery(): string | null {
  const sel = window.getSelection();
  if (!typedAt || !sel || !sel.isCollapsed || sel.focusNode !== typedAt.node) return null;
  const { node, offset } = typedAt;
  if (node.data[offset] !== '@' || sel.focusOffset <= offset) return null;
  const q = node.data.slice(offset + 1, sel.focusOffset);
  return q.includes('\n') || q.length > 60 ? null : q;
}

function filterDropdown(): void {
  const d = writerRefs()?.dropdown;
  const q = atQuery();
  if (!d || q === null) {
    hideDropdown();
    return;
  }
  const hay = atPapers.map((p) => haystackOf(p, () => paperFilterFields(p)));
  atShown = filterIndexes(hay, q)
    .slice(0, AT_ROWS)
    .map((i) => atPapers[i]);
  atActive = 0;
  if (!atShown.length)
    d.replaceChildren(make('div', 'cite-empty small text-muted', atPapers.length ? 'No matching papers.' : 'Library is empty.'));
  else d.replaceChildren(...atShown.map(dropdownOption));
  markActive();
}

function markActive(): void {
  const d = writerRefs()?.dropdown;
  d?.querySelectorAll('.cite-option').forEach((o, i) => {
    o.classList.toggle('active', i === atActive);
    o.setAttribute('aria-selected', String(i === atActive));
  });
}

function dropdownOption(p: Paper): HTMLElement {
  const opt = make('div', 'cite-option');
  opt.setAttribute('role', 'option');
  opt.append(make('b', '', Array.from(fieldText(p.title)).slice(0, 40).join('')));
  const meta = make('div', 'cite-option-meta small');
  meta.append(
    ...paperTexts(
      [fieldText(p.author), fieldText(p.year)].filter((t) => t !== ''),
      ' • ',
    ),
  );
  opt.append(meta);
  opt.dir = 'auto';
  // Choosing must not take the caret from the draft.
  opt.addEventListener('mousedown', (e) => e.preventDefault());
  opt.addEventListener('click', () => insertCite(p));
  return opt;
}

// The "@" and what was typed after it, which a citation replaces: the "@"
// typed last, where it was typed; if it is gone, the last "@" in the draft's
// text; never one inside markup.
function atToReplace(editor: HTMLElement): Range | null {
  const r = document.createRange();
  if (typedAt && editor.contains(typedAt.node) && typedAt.node.data[typedAt.offset] === '@') {
    const q = atQuery();
    r.setStart(typedAt.node, typedAt.offset);
    r.setEnd(typedAt.node, typedAt.offset + 1 + (q?.length ?? 0));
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

/** The "@" list's choice: the typed "@" (and the words typed after it) become a linked citation of `p`. */
export function insertCite(p: Paper): void {
  const editor = writerRefs()?.editor;
  if (editor) {
    const at = atToReplace(editor);
    if (at) {
      editor.focus();
      at.deleteContents();
      at.collapse(true);
      restoreDraftCaret(at);
      if (citePaper(p, at)) typedAt = null;
    }
  }
  hideDropdown();
  void updateLiveBib();
}

// Keys of the open "@" list: arrows move the mark, Enter chooses, Escape closes it and keeps the text.
function onDropdownKey(e: KeyboardEvent): void {
  if (!dropdownOpen() || e.isComposing) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    typedAt = null;
    hideDropdown();
  } else if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && atShown.length) {
    e.preventDefault();
    atActive = (atActive + (e.key === 'ArrowDown' ? 1 : atShown.length - 1)) % atShown.length;
    markActive();
  } else if (e.key === 'Enter' && atShown.length) {
    e.preventDefault();
    insertCite(atShown[atActive]);
  }
}

const LIST_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Enter', 'Escape']);

// The direction rule for the block being typed in (a whole pass costs a walk of the draft per key).
function directCaretBlock(editor: HTMLElement): void {
  const node = window.getSelection()?.focusNode ?? null;
  const el = node && (node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement);
  const block = el?.closest<HTMLElement>(DIR_BLOCKS);
  if (block && editor.contains(block) && block !== editor) {
    if (!block.hasAttribute('dir')) block.dir = 'auto';
  } else handleBiDi(editor);
}

function onInput(e: Event): void {
  markDraftChanged();
  const ie0 = e as InputEvent;
  // Typing touches one block; anything else (a paste, a deletion across blocks) may make several.
  if (ie0.inputType === 'insertText' || ie0.inputType === 'insertCompositionText')
    directCaretBlock(e.currentTarget as HTMLElement);
  else handleBiDi(e.currentTarget as HTMLElement);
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

/** A key release in the draft: the "@" list (opened, narrowed or closed), the direction rule, the live bibliography. */
export function handleWriterInput(e: KeyboardEvent): void {
  if (MODIFIERS.has(e.key)) return;
  const editor = writerRefs()?.editor;
  if (!editor) return;
  if (atTyped && draftCaret()) {
    atTyped = false;
    showDropdown();
  } else if (dropdownOpen() && !LIST_KEYS.has(e.key)) {
    filterDropdown();
  }
  scheduleLiveBib();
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

/**
 * The draft's HTML as exported: each block's direction written out from its
 * first strong letter (word processors know "rtl" and "ltr", not "auto"), and
 * nothing of the editor's own (citations are plain text spans there).
 */
export function exportHtml(editor: HTMLElement): string {
  const copy = editor.cloneNode(true) as HTMLElement;
  for (const el of copy.querySelectorAll<HTMLElement>('[dir="auto"]')) {
    const dir = firstStrongDir(el.textContent ?? '');
    if (dir) el.dir = dir;
    else el.removeAttribute('dir');
  }
  for (const el of copy.querySelectorAll('[contenteditable]')) el.removeAttribute('contenteditable');
  for (const el of copy.querySelectorAll<HTMLElement>('[data-key]')) el.removeAttribute('data-key');
  return copy.innerHTML;
}

/** "Export .DOC": the draft as a Word-compatible document, "Lumeo_Doc.doc"; the notice names the file written. */
export async function exportDoc(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  const version = draftVersion();
  const doc = wordDocument(exportHtml(editor), isDraftRtl());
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

/** Sets the writer's style: the choice shown, every citation's text, the bibliography and the reference list. */
export async function setWriterStyle(style: WriterStyle, byUser = true): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  setWriterStyleValue(style);
  r.style.value = style;
  const changed = await restyleCitations(r.editor);
  if (byUser || changed) markDraftChanged();
  await updateLiveBib();
}

/** "Insert Reference List": the list at the draft's end (once), kept up to date from then on. */
export async function insertReferenceList(): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  const existing = referenceSection(r.editor);
  if (existing) {
    existing.scrollIntoView({ block: 'nearest' });
    showToast('The reference list is already at the end of the draft.');
    return;
  }
  const caret = document.activeElement === r.editor ? draftCaret() : null;
  const ok = appendToDraft(referenceListElement(referencesHeading(isDraftRtl()), []));
  if (caret) restoreDraftCaret(caret);
  if (!ok) {
    showToast('The reference list could not be inserted.');
    return;
  }
  await updateLiveBib();
  showToast('Reference list inserted; it follows the citations from now on.');
}

let wordsTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows the draft's word count (the reference list left out) once typing pauses. */
export function scheduleWordCount(): void {
  if (wordsTimer) return;
  wordsTimer = setTimeout(() => {
    wordsTimer = null;
    const r = writerRefs();
    if (!r) return;
    const n = wordCount(draftText(r.editor, 'list'));
    r.words.textContent = `${n.toLocaleString('en')} ${n === 1 ? 'word' : 'words'}`;
  }, 250);
}

function drawDraftsMenu(items: Awaited<ReturnType<typeof draftsForMenu>>): void {
  const r = writerRefs();
  if (!r) return;
  if (!items.length) {
    r.draftsList.replaceChildren(make('div', 'drafts-empty small text-muted', 'No stored drafts yet.'));
    return;
  }
  r.draftsList.replaceChildren(
    ...items.map((d) => {
      const row = make('button', d.current ? 'drafts-item current' : 'drafts-item');
      row.type = 'button';
      row.setAttribute('role', 'menuitem');
      row.dataset.id = d.id;
      const title = paperText(d.title, 'drafts-title');
      title.dir = 'auto';
      row.append(title, make('span', 'drafts-when', new Date(d.updated).toLocaleString()));
      return row;
    }),
  );
}

function toggleDraftsMenu(open?: boolean): void {
  const r = writerRefs();
  if (!r) return;
  const show = open ?? r.draftsMenu.classList.contains('hidden');
  r.draftsMenu.classList.toggle('hidden', !show);
  r.view.querySelector('[data-act="drafts"]')?.setAttribute('aria-expanded', String(show));
  if (show) void draftsForMenu().then(drawDraftsMenu);
}

function wireDraftsMenu(r: NonNullable<ReturnType<typeof writerRefs>>): void {
  r.view.querySelector('[data-act="drafts"]')?.addEventListener('click', () => toggleDraftsMenu());
  const act = (name: string, fn: () => Promise<void>) =>
    r.draftsMenu.querySelector(`[data-act="${name}"]`)?.addEventListener('click', () => {
      toggleDraftsMenu(false);
      void fn().then(afterDraftShown);
    });
  act('draft-new', newDraft);
  act('draft-rename', renameDraft);
  act('draft-duplicate', duplicateDraft);
  act('draft-delete', deleteCurrentDraft);
  r.draftsList.addEventListener('click', (e) => {
    const row = (e.target as Element).closest<HTMLElement>('.drafts-item');
    if (!row?.dataset.id) return;
    toggleDraftsMenu(false);
    void openDraft(row.dataset.id).then(afterDraftShown);
  });
  document.addEventListener('click', (e) => {
    const box = r.draftsMenu.parentElement;
    if (!r.draftsMenu.classList.contains('hidden') && box && !box.contains(e.target as Node)) toggleDraftsMenu(false);
  });
}

function afterDraftShown(): void {
  const r = writerRefs();
  if (!r) return;
  handleBiDi(r.editor);
  scheduleWordCount();
  void updateLiveBib();
}

/** Wires the editor, toolbar, header buttons, the drafts and their saving, and the close guard. */
export function wireWriterView(toggleWriterMode: () => void, showPapers: () => void): void {
  const r = writerRefs();
  if (!r) return;
  trackDraftCaret();
  wireToolbar(r.toolbar);
  const ed = r.editor;
  trackDraftHint(ed);
  ed.addEventListener('input', onInput);
  ed.addEventListener('keyup', handleWriterInput);
  ed.addEventListener('keydown', onDropdownKey);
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
  r.view.querySelector('[data-act="docx"]')?.addEventListener('click', () => void exportDocx());
  r.view.querySelector('[data-act="latex"]')?.addEventListener('click', () => void exportLatex());
  r.view.querySelector('[data-act="reflist"]')?.addEventListener('click', () => void insertReferenceList());
  r.style.addEventListener('change', () => {
    if (isWriterStyle(r.style.value)) void setWriterStyle(r.style.value);
  });
  wireDraftsMenu(r);
  const layout = r.view.querySelector<HTMLElement>('.writer-layout');
  if (layout) wirePaneGrips(layout);
  onDraftChange(scheduleWordCount);
  wireDraftSaving({
    applyStyle: (s) => {
      if (isWriterStyle(s)) void setWriterStyle(s, false);
    },
    afterLoad: afterDraftShown,
  });
  scheduleWordCount();
  // Drafts are saved as they change; ask before closing only when the last save failed.
  window.addEventListener('beforeunload', (e) => {
    if (!draftSaveFailed()) return;
    e.preventDefault();
    e.returnValue = UNSAVED_QUESTION;
    return UNSAVED_QUESTION;
  });
}
