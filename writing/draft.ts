// The draft: where its caret was last, the one insertion entry point,
// whether it changed since the last export, and its opening hint.
//
// The page has one selection. Clicking into the notes editor, a text field or
// a menu's filter takes it out of the draft; the caret the draft last had is
// kept here, so insertions made later (a warp, a drop, a menu choice) land
// where the user left off rather than at the draft's start or outside it.
//
// The draft opens with a muted hint paragraph. It is content (exported as it
// is while untouched), but its muted look is the hint's alone: the first edit
// that reaches it (typing in it, typing over it, deleting it) makes it a plain
// paragraph before the engine acts, so what the user types is body text and
// the engine carries no grey into the next words.

import { writerRefs } from './writer-refs.ts';
import { insertFragment } from './insert-fragment.ts';

let lastCaret: Range | null = null;
let changes = 0;
let exportedAt = 0;
let hint: HTMLElement | null = null;

/** Remembers the draft's caret whenever the page's selection lies in the draft. */
export function trackDraftCaret(): void {
  document.addEventListener('selectionchange', () => {
    const editor = writerRefs()?.editor;
    const sel = window.getSelection();
    if (!editor || !sel || !sel.rangeCount) return;
    const r = sel.getRangeAt(0);
    if (editor.contains(r.startContainer) && editor.contains(r.endContainer)) lastCaret = r.cloneRange();
  });
}

// Whether the edit announced by `e` reaches `el`: its target ranges (else the selection) meet it.
function editReaches(e: InputEvent, editor: HTMLElement, el: HTMLElement): boolean {
  const targets: AbstractRange[] = e.getTargetRanges();
  const sel = window.getSelection();
  if (!targets.length && sel?.rangeCount) targets.push(sel.getRangeAt(0));
  return targets.some((t) => {
    const r = document.createRange();
    try {
      r.setStart(t.startContainer, t.startOffset);
      r.setEnd(t.endContainer, t.endOffset);
    } catch {
      return false;
    }
    if (r.intersectsNode(el)) return true;
    // A caret between the draft's blocks, right beside the hint, types into it.
    const at = r.startContainer === editor && r.collapsed ? r.startOffset : -1;
    return at >= 0 && (editor.childNodes[at] === el || editor.childNodes[at - 1] === el);
  });
}

/** Keeps the opening hint's muted look only until the user's first edit reaches it. */
export function trackDraftHint(editor: HTMLElement): void {
  const first = editor.firstElementChild;
  hint = first instanceof HTMLElement && first.classList.contains('text-muted') ? first : null;
  editor.addEventListener('beforeinput', (e) => {
    if (hint && !editor.contains(hint)) hint = null;
    if (!hint || !editReaches(e, editor, hint)) return;
    hint.classList.remove('text-muted');
    if (!hint.classList.length) hint.removeAttribute('class');
    hint = null;
  });
}

/** The selection when it lies in the draft, else the remembered caret (null when there is none). */
export function draftCaret(): Range | null {
  const editor = writerRefs()?.editor;
  if (!editor) return null;
  const sel = window.getSelection();
  if (sel && sel.rangeCount) {
    const r = sel.getRangeAt(0);
    if (editor.contains(r.startContainer) && editor.contains(r.endContainer)) return r.cloneRange();
  }
  if (lastCaret && editor.contains(lastCaret.startContainer) && editor.contains(lastCaret.endContainer))
    return lastCaret.cloneRange();
  return null;
}

/** Makes `r` the page's selection again (the draft has the focus). */
export function restoreDraftCaret(r: Range | null): void {
  const sel = window.getSelection();
  if (!r || !sel) return;
  sel.removeAllRanges();
  sel.addRange(r);
}

/**
 * Inserts a fragment built as DOM into the draft at `at` (else at the draft's
 * caret, else at its start) and tells whether it is there. The caret moves
 * after the fragment when the draft has the focus.
 */
export function insertIntoDraft(frag: DocumentFragment, at?: Range | null): boolean {
  const editor = writerRefs()?.editor;
  if (!editor) return false;
  const focused = document.activeElement === editor;
  const ok = insertFragment(editor, frag, at ?? draftCaret(), focused);
  if (ok) {
    markDraftChanged();
    if (focused) {
      const sel = window.getSelection();
      if (sel?.rangeCount) lastCaret = sel.getRangeAt(0).cloneRange();
    }
  }
  return ok;
}

/** Appends a block fragment (or node) at the draft's end; true when it is there. */
export function appendToDraft(node: Node): boolean {
  const editor = writerRefs()?.editor;
  if (!editor) return false;
  const frag = node instanceof DocumentFragment ? node : document.createDocumentFragment();
  if (frag !== node) frag.append(node);
  const end = document.createRange();
  end.setStart(editor, editor.childNodes.length);
  return insertIntoDraft(frag, end);
}

const changeListeners = new Set<() => void>();

/** Calls `fn` after every change of the draft (its text, Skeleton, style or mode). */
export function onDraftChange(fn: () => void): void {
  changeListeners.add(fn);
}

export function markDraftChanged(): void {
  changes++;
  for (const l of changeListeners) l();
}

/** A mark of the draft's state, to be handed to `markDraftExported` once the export is written. */
export function draftVersion(): number {
  return changes;
}

export function markDraftExported(version: number): void {
  exportedAt = Math.max(exportedAt, version);
}

/** Whether the draft holds changes that no export has saved. */
export function draftUnsaved(): boolean {
  return changes > exportedAt;
}
