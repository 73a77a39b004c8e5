// Citing a Paper at a caret: a new linked citation, or, when the caret stands
// right after a citation with nothing typed between, one more work of that
// citation (a group). The caret ends after the citation and its space.

import type { Paper } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { insertIntoDraft, draftCaret, markDraftChanged } from './draft.ts';
import { citationElement, citationBefore, citeWork, joinCitation } from './linked-cite.ts';

// The space after a citation: a no-break one where nothing follows in its
// block, which the engine would otherwise not show and would drop at the next key.
function spaceAfter(el: Node): string {
  for (let n = el.nextSibling; n; n = n.nextSibling) if ((n.textContent ?? '').trim() !== '' || n.nodeName === 'BR') return ' ';
  return '\u00a0';
}

function placeCaretAfter(el: HTMLElement): void {
  const sel = window.getSelection();
  if (!sel) return;
  let next = el.nextSibling;
  if (!(next && next.nodeType === Node.TEXT_NODE && /^[ \u00a0]/.test((next as Text).data))) {
    next = document.createTextNode(spaceAfter(el));
    el.after(next);
  } else if ((next as Text).data === ' ' && spaceAfter(next) === '\u00a0') {
    (next as Text).data = '\u00a0';
  }
  sel.collapse(next, 1);
}

// Whether the text right before `at` asks for a space before a citation.
function wantsSpaceBefore(at: Range): boolean {
  const c = at.startContainer;
  if (c.nodeType !== Node.TEXT_NODE || at.startOffset === 0) return false;
  return !/[\s(\u00a0]/.test((c as Text).data[at.startOffset - 1]);
}

// Whether nothing but white space follows `at` in its block.
function atBlockEnd(editor: HTMLElement, at: Range): boolean {
  let block: Node = at.endContainer;
  while (block.parentNode && block.parentNode !== editor && !/^(P|H[1-6]|LI|DIV|BLOCKQUOTE|PRE|TD|TH)$/.test(block.nodeName))
    block = block.parentNode;
  const rest = document.createRange();
  rest.setStart(at.endContainer, at.endOffset);
  rest.setEnd(block, block.nodeType === Node.TEXT_NODE ? (block as Text).length : block.childNodes.length);
  return rest.toString().trim() === '' && !rest.cloneContents().querySelector('br,img');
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
  frag.append(citationElement([citeWork(p)]), caret && atBlockEnd(editor, caret) ? '\u00a0' : ' ');
  return insertIntoDraft(frag, caret);
}
