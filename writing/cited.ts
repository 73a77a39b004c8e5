// The draft's cited elements: those that carry a Paper id. A cited element
// counts only while it shows something; an editing engine may leave an
// emptied one behind (after the whole draft was selected and deleted, say),
// and a citation with nothing left to read is no citation. The bibliography,
// "Cited" and the draft itself all go by this one rule.

import { isBlock, SHOWN_WITHOUT_TEXT } from './insert-fragment.ts';

/** Whether a cited element still shows something: text other than white space, or an image or the like. */
export function citationShown(el: Element): boolean {
  return (el.textContent ?? '').trim() !== '' || el.querySelector(SHOWN_WITHOUT_TEXT) !== null;
}

/** The ids of the Papers the draft cites, each once, in the draft's order. */
export function citedIds(editor: HTMLElement): string[] {
  const ids = new Set<string>();
  for (const el of editor.querySelectorAll<HTMLElement>('[data-paper-id]'))
    if (citationShown(el)) ids.add(el.dataset.paperId ?? '');
  return [...ids];
}

/**
 * Removes the emptied cited elements from the draft. An inline one goes, its
 * leftovers (a line break) kept in its place; a block, which may hold the
 * caret, stays as a plain block without the citation's id and look, so the
 * words typed next are neither cited nor styled as a citation.
 */
export function dropEmptyCitations(editor: HTMLElement): void {
  for (const el of editor.querySelectorAll<HTMLElement>('[data-paper-id]')) {
    if (citationShown(el)) continue;
    if (isBlock(el)) {
      for (const name of ['data-paper-id', 'class', 'style']) el.removeAttribute(name);
    } else {
      el.replaceWith(...el.childNodes);
    }
  }
}
