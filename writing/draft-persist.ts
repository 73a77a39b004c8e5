// Stored drafts: the draft (its HTML, Skeleton, style and split-stream state)
// is written to the drafts database at most a second after a change, when
// the writer is left and when the window is hidden or closed, and the most
// recently changed draft comes back at the next start.
//
// Saving: idle → (change) → waiting ≤ SAVE_DELAY_MS → saving → idle; a
// change made while a save runs waits for the next one. A save that finds
// the stored revision moved on (another window wrote it) writes nothing and
// shows the notice that offers the newer text or a copy of this one; until
// the user chooses, nothing is saved. A failed save says why and keeps the
// text; the next change (or a retry a few seconds later) tries again.

import {
  listDrafts,
  getDraft,
  putDraftIf,
  deleteDraft,
  onDraftsChanged,
  setRichHtml,
  showToast,
  debugLog,
  storageFailureText,
  make,
  type DraftRecord,
} from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { onDraftChange, draftVersion, markDraftChanged } from './draft.ts';
import { linkCitations, writerStyle } from './linked-cite.ts';
import { isWriterStyle, draftTitle } from './in-text.ts';
import { skeletonCopy, setSkeleton, isSplitStream, setSplitStream } from './skeleton.ts';
import { draftText } from './live-bib-view.ts';

const SAVE_DELAY_MS = 600;
const RETRY_MS = 5000;

let currentId: string | null = null;
let baseRev: number | null = null;
let name = '';
let savedVersion = 0;
let timer: ReturnType<typeof setTimeout> | null = null;
let saving: Promise<void> | null = null;
let failed = false;
// A newer revision stored by another window, waiting for the user's choice.
let conflict = false;
let loadedAtStart = false;

/** What the writer does with a stored draft once it is read: show it whole. */
export interface DraftHooks {
  /** Puts the style in place and redraws what depends on it. */
  applyStyle: (style: string) => void;
  /** Redraws what follows the draft's text (direction, bibliography, word count). */
  afterLoad: () => void;
}
let hooks: DraftHooks = { applyStyle: () => undefined, afterLoad: () => undefined };

/** Whether the draft has text that could not be saved (its last save failed, or another window's version waits). */
export function draftSaveFailed(): boolean {
  return (failed || conflict) && draftVersion() > savedVersion;
}

function newId(): string {
  return `draft-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

function headingText(editor: HTMLElement): string {
  for (const h of editor.querySelectorAll('h1,h2,h3,h4,h5,h6')) {
    if (h.closest('section[data-ref-list]')) continue;
    const t = (h.textContent ?? '').trim();
    if (t) return t;
  }
  return '';
}

function snapshot(editor: HTMLElement, id: string, rev: number): DraftRecord {
  return {
    id,
    name,
    title: draftTitle(name, headingText(editor), draftText(editor, 'made')),
    html: editor.innerHTML,
    skeleton: skeletonCopy(),
    style: writerStyle(),
    split: isSplitStream(),
    updated: Date.now(),
    rev,
  };
}

function notice(text: string, actions: Array<[string, () => void]>): void {
  const r = writerRefs();
  if (!r) return;
  const box = r.notice;
  const buttons = actions.map(([label, act]) => {
    const b = make('button', 'btn btn-sm btn-outline-light', label);
    b.type = 'button';
    b.addEventListener('click', act);
    return b;
  });
  box.replaceChildren(make('span', 'writer-notice-text', text), ...buttons);
  box.classList.remove('hidden');
}

function clearNotice(): void {
  writerRefs()?.notice.classList.add('hidden');
}

function schedule(delay = SAVE_DELAY_MS): void {
  if (timer || conflict) return;
  timer = setTimeout(() => {
    timer = null;
    void saveDraftNow();
  }, delay);
}

/** Saves the draft now if it has unsaved changes; resolves when the write is done (or failed). */
export async function saveDraftNow(): Promise<void> {
  if (timer) {
    clearTimeout(timer);
    timer = null;
  }
  if (saving) await saving;
  const editor = writerRefs()?.editor;
  const version = draftVersion();
  if (!editor || conflict || version <= savedVersion) return;
  currentId ??= newId();
  const id = currentId;
  const rec = snapshot(editor, id, (baseRev ?? 0) + 1);
  saving = (async () => {
    try {
      const out = await putDraftIf(rec, baseRev);
      if (id !== currentId) return;
      if (out.kind === 'written') {
        baseRev = rec.rev;
        savedVersion = Math.max(savedVersion, version);
        if (failed) clearNotice();
        failed = false;
      } else {
        showConflict(out.stored);
      }
    } catch (err) {
      failed = true;
      const why = storageFailureText(err);
      debugLog(`Draft save failed: ${why}`, 'err');
      notice(`The draft was not saved: ${why}. Your text stays here; saving is tried again.`, [
        ['Retry', () => void saveDraftNow()],
      ]);
      schedule(RETRY_MS);
    } finally {
      saving = null;
    }
  })();
  await saving;
  // Changes made while the write ran get their own save.
  if (draftVersion() > savedVersion && !conflict && !failed) schedule();
}

function showConflict(stored: DraftRecord | undefined): void {
  conflict = true;
  const text = stored ? 'This draft was changed in another window.' : 'This draft was deleted in another window.';
  const actions: Array<[string, () => void]> = [['Keep mine as a copy', () => void keepAsCopy()]];
  if (stored) actions.unshift(['Load the newer text', () => void loadNewer()]);
  notice(text, actions);
}

async function loadNewer(): Promise<void> {
  if (!currentId) return;
  const rec = await getDraft(currentId);
  conflict = false;
  clearNotice();
  if (rec) showDraft(rec);
}

async function keepAsCopy(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  conflict = false;
  clearNotice();
  const title = draftTitle(name, headingText(editor), draftText(editor, 'made'));
  currentId = newId();
  baseRev = null;
  name = `${title} (copy)`;
  markDraftChanged();
  await saveDraftNow();
  if (!failed) showToast(`Kept as "${name}".`);
}

function showDraft(rec: DraftRecord): void {
  const r = writerRefs();
  if (!r) return;
  currentId = rec.id;
  baseRev = rec.rev;
  name = rec.name ?? '';
  setRichHtml(r.editor, typeof rec.html === 'string' ? rec.html : '');
  linkCitations(r.editor);
  setSkeleton(rec.skeleton);
  hooks.applyStyle(isWriterStyle(rec.style) ? rec.style : 'APA');
  setSplitStream(!!rec.split);
  // What was just shown is what is stored.
  savedVersion = draftVersion();
  hooks.afterLoad();
}

/** Loads the most recently changed draft at start; a fresh start with none keeps the hint. */
export async function restoreDraft(): Promise<void> {
  const before = draftVersion();
  let drafts: DraftRecord[];
  try {
    drafts = await listDrafts();
  } catch (err) {
    notice(`Stored drafts could not be read: ${storageFailureText(err)}.`, []);
    return;
  }
  loadedAtStart = true;
  // The user started typing before the read came back: their words win, in a draft of their own.
  if (draftVersion() !== before) schedule();
  if (draftVersion() !== before || !drafts.length) return;
  showDraft(drafts[0]);
}

/** Starts a new, empty draft (the current one is saved first). */
export async function newDraft(): Promise<void> {
  await saveDraftNow();
  const r = writerRefs();
  if (!r) return;
  clearNotice();
  conflict = false;
  currentId = newId();
  baseRev = null;
  name = '';
  r.editor.replaceChildren(make('p'));
  r.editor.firstElementChild!.append(make('br'));
  setSkeleton(null);
  markDraftChanged();
  hooks.afterLoad();
  await saveDraftNow();
}

/** Switches to the stored draft `id` (the current one is saved first). */
export async function openDraft(id: string): Promise<void> {
  if (id === currentId) return;
  await saveDraftNow();
  const rec = await getDraft(id);
  if (!rec) {
    showToast('That draft is no longer stored.');
    return;
  }
  clearNotice();
  conflict = false;
  failed = false;
  showDraft(rec);
}

/** Renames the current draft (an empty answer goes back to its title). */
export async function renameDraft(): Promise<void> {
  const answer = window.prompt('Draft name:', name);
  if (answer === null) return;
  name = answer.trim();
  markDraftChanged();
  await saveDraftNow();
}

/** Stores a copy of the current draft and goes on in the copy. */
export async function duplicateDraft(): Promise<void> {
  await saveDraftNow();
  const editor = writerRefs()?.editor;
  if (!editor) return;
  const title = draftTitle(name, headingText(editor), draftText(editor, 'made'));
  currentId = newId();
  baseRev = null;
  name = `${title} (copy)`;
  markDraftChanged();
  await saveDraftNow();
  showToast(`Duplicated as "${name}".`);
}

/** Deletes the current draft after asking; the most recent other draft (or a new one) takes its place. */
export async function deleteCurrentDraft(): Promise<void> {
  const editor = writerRefs()?.editor;
  if (!editor) return;
  const title = draftTitle(name, headingText(editor), draftText(editor, 'made'));
  if (!window.confirm(`Delete the draft "${title}"? This cannot be undone.`)) return;
  if (timer) clearTimeout(timer);
  timer = null;
  try {
    if (currentId) await deleteDraft(currentId);
  } catch (err) {
    showToast(`The draft was not deleted: ${storageFailureText(err)}`);
    return;
  }
  savedVersion = draftVersion();
  currentId = null;
  conflict = false;
  clearNotice();
  const rest = await listDrafts();
  if (rest.length) showDraft(rest[0]);
  else await newDraft();
  showToast(`Draft "${title}" deleted.`);
}

/** The stored drafts for the menu, the most recently changed first, with the current one marked. */
export async function draftsForMenu(): Promise<Array<{ id: string; title: string; updated: number; current: boolean }>> {
  await saveDraftNow();
  const list = await listDrafts();
  return list.map((d) => ({
    id: d.id,
    title: d.name || d.title || 'Untitled draft',
    updated: d.updated,
    current: d.id === currentId,
  }));
}

/** Wires saving: after changes, on leaving the writer, and when the window is hidden or closed. */
export function wireDraftSaving(h: DraftHooks): void {
  hooks = h;
  onDraftChange(() => {
    if (loadedAtStart) schedule();
  });
  const view = writerRefs()?.view;
  if (view) {
    // Leaving the writer (any view shown instead hides it) saves at once.
    new MutationObserver(() => {
      if (view.classList.contains('hidden')) void saveDraftNow();
    }).observe(view, { attributes: true, attributeFilter: ['class'] });
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') void saveDraftNow();
  });
  addEventListener('pagehide', () => void saveDraftNow());
  onDraftsChanged((a) => {
    if (a.id !== currentId || conflict) return;
    if (a.rev === null || a.rev !== baseRev)
      void getDraft(a.id).then((stored) => {
        if (a.id === currentId && (stored?.rev ?? null) !== baseRev) showConflict(stored);
      });
  });
}
