// The one way anything enters the draft: a fragment built as DOM is spliced
// in at a caret, never by rewriting the draft's HTML (which is slow on a long
// draft, loses the engine's undo history and can merge the user's next words
// into the inserted markup).
//
// Inline fragments go in at the caret (a selected range is replaced). Block
// fragments split the draft's top-level block that holds the caret, so the
// blocks sit between its halves; at a block's start or end nothing is split.
// Afterwards the caret stands after the fragment, and every Paper id the
// fragment carried must be found in the draft, or the insertion counts as
// failed.

const BLOCKS = new Set([
  'ADDRESS',
  'ARTICLE',
  'ASIDE',
  'BLOCKQUOTE',
  'DIV',
  'DL',
  'FIGURE',
  'FOOTER',
  'H1',
  'H2',
  'H3',
  'H4',
  'H5',
  'H6',
  'HEADER',
  'HR',
  'LI',
  'OL',
  'P',
  'PRE',
  'SECTION',
  'TABLE',
  'UL',
]);

// Blocks that hold text directly, where an inline fragment may join them.
const TEXT_BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'DIV', 'PRE', 'BLOCKQUOTE']);

/** Elements that show something with no text in them. */
export const SHOWN_WITHOUT_TEXT = 'img,hr,table,video,audio,iframe';

export function isBlock(n: Node): boolean {
  return n.nodeType === Node.ELEMENT_NODE && BLOCKS.has((n as Element).tagName);
}

// Content a user would miss if it were dropped: text, or an element that shows something by itself.
function rangeEmpty(r: Range): boolean {
  if (r.toString() !== '') return false;
  return !r.cloneContents().querySelector(`${SHOWN_WITHOUT_TEXT},[data-paper-id]`);
}

function paperIds(f: DocumentFragment): string[] {
  return Array.from(f.querySelectorAll<HTMLElement>('[data-paper-id]'), (e) => e.dataset.paperId ?? '');
}

/** Where an insertion goes: `at` when it lies in the editor, else the editor's very start. */
export function caretIn(editor: HTMLElement, at: Range | null | undefined): Range {
  if (at && editor.contains(at.startContainer) && editor.contains(at.endContainer)) return at.cloneRange();
  const r = document.createRange();
  r.setStart(editor, 0);
  return r;
}

function topLevel(editor: HTMLElement, n: Node): Node {
  let top = n;
  while (top.parentNode && top.parentNode !== editor) top = top.parentNode;
  return top;
}

function spliceBlocks(editor: HTMLElement, frag: DocumentFragment, r: Range): void {
  if (r.startContainer === editor) {
    editor.insertBefore(frag, editor.childNodes[r.startOffset] ?? null);
    return;
  }
  const top = topLevel(editor, r.startContainer);
  if (!isBlock(top)) {
    // Loose inline content directly in the editor: the blocks go in at the caret.
    r.insertNode(frag);
    return;
  }
  const head = document.createRange();
  head.setStart(top, 0);
  head.setEnd(r.startContainer, r.startOffset);
  const tail = document.createRange();
  tail.setStart(r.startContainer, r.startOffset);
  tail.setEnd(top, top.childNodes.length);
  const headEmpty = rangeEmpty(head);
  const tailEmpty = rangeEmpty(tail);
  if (headEmpty && tailEmpty) {
    (top as Element).replaceWith(frag);
  } else if (headEmpty) {
    (top as Element).before(frag);
  } else if (tailEmpty) {
    (top as Element).after(frag);
  } else {
    const second = top.cloneNode(false) as Element;
    second.removeAttribute('id');
    second.append(tail.extractContents());
    const last = frag.lastChild!;
    (top as Element).after(frag);
    last.parentNode!.insertBefore(second, last.nextSibling);
  }
}

/**
 * Inserts `frag` into `editor` at `at` (see `caretIn`) and reports whether it
 * is there. `moveCaret` places the page's selection after the fragment.
 */
export function insertFragment(
  editor: HTMLElement,
  frag: DocumentFragment,
  at: Range | null | undefined,
  moveCaret: boolean,
): boolean {
  const nodes = Array.from(frag.childNodes);
  if (!nodes.length) return false;
  const ids = paperIds(frag);
  const block = nodes.some(isBlock);
  const r = caretIn(editor, at);
  if (!r.collapsed) r.deleteContents();
  if (block) spliceBlocks(editor, frag, r);
  else {
    // A caret between the draft's blocks: the inline fragment joins the block beside it.
    if (r.startContainer === editor) {
      const next = editor.childNodes[r.startOffset];
      const prev = editor.childNodes[r.startOffset - 1];
      if (next && TEXT_BLOCKS.has(next.nodeName)) r.setStart(next, 0);
      else if (prev && TEXT_BLOCKS.has(prev.nodeName)) r.setStart(prev, prev.childNodes.length);
      r.collapse(true);
    }
    r.insertNode(frag);
  }
  const last = nodes[nodes.length - 1];
  const inDraft =
    nodes.every((n) => editor.contains(n)) && ids.every((id) => editor.querySelector(`[data-paper-id="${CSS.escape(id)}"]`));
  if (!inDraft) return false;
  if (moveCaret) {
    const sel = window.getSelection();
    if (sel) {
      if (last.nodeType === Node.TEXT_NODE) sel.collapse(last, (last as Text).length);
      else {
        const after = document.createRange();
        after.setStartAfter(last);
        sel.removeAllRanges();
        sel.addRange(after);
      }
    }
  }
  return true;
}
