// Citing a Paper at a caret: a new linked citation, or, when the caret stands
// right after a citation with nothing typed between, one more work of that
// citation (a group). The caret ends after the citation and its space.

import type { Paper } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { insertIntoDraft, draftCaret, markDraftChanged } from './draft.ts';
import { citationElement, citationBefore, citeWork, joinCitation } from './linked-cite.ts';

function placeCaretAfter(el: HTMLElement): void {
  const sel = window.getSelection();
  if (!sel) return;
  let next = el.nextSibling;
  if (!(next && next.nodeType === Node.TEXT_NODE && (next as Text).data.startsWith(' '))) {
    next = document.createTextNode(' ');
    el.after(next);
  }
  sel.collapse(next, 1);
}

// Whether the text right before `at` asks for a space before a citation.
function wantsSpaceBefore(at: Range): boolean {
  const c = at.startContainer;
  if (c.nodeType !== Node.TEXT_NODE || at.startOffset === 0) return false;
  return !/[\s(\u00a0]/.test((c as Text).data[at.startOffset - 1]);
}

/** Cites `p` at `at` (else the draft's caret); true when the draft holds the citation. */
export function citePaper(p: Paper, at?: Range | null): boolean {
  const editor = writerRefs()?.editor;
  if (!editor) return false;
  const caret = at ?? draftCaret();
  const before = citationBefore(editor, caret);
  if (before) {
    joinCitation(before, citeWork(p));
    if (document.activeElement === editor) placeCaretAfter(before);
    markDraftChanged();
    return true;
  }
  const frag = document.createDocumentFragment();
  if (caret && caret.collapsed && wantsSpaceBefore(caret)) frag.append(' ');
  frag.append(citationElement([citeWork(p)]), ' ');
  return insertIntoDraft(frag, caret);
}
