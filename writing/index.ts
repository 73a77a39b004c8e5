// Writing: the draft editor, the Skeleton, the live bibliography, the quick
// citation menu and the citation styles.

import { onViewEntry, debugLog } from '../workspace/index.ts';

/** Renders the library in a citation style. */
export async function genCite(_style: string): Promise<void> {}
/** Draws the Skeleton of sections. */
export function renderSkeleton(): void {}
/** Rebuilds the live bibliography. */
export function updateLiveBib(): void {}
/** Whether split-stream mode is on. */
export function isSplitStream(): boolean {
  return false;
}
/** Gives the writer's editor the keyboard focus. */
export function focusWriter(): void {
  document.querySelector<HTMLElement>('#view-writer [contenteditable="true"]')?.focus();
}
/**
 * Appends `node` to the end of the draft; returns whether there was a draft
 * to append to.
 */
export function appendToDraft(node: Node): boolean {
  const editor = document.querySelector<HTMLElement>('#view-writer [contenteditable="true"]');
  if (!editor) return false;
  editor.append(node);
  return true;
}
/** Wires the quick citation menu. */
export function wireQuickCite(): void {}
/** Sends a Paper to the draft. */
export async function warpToZodavezi(_id: string): Promise<void> {}

/** Registers the writer's and the citation view's entry actions. */
export function wireWriting(): void {
  onViewEntry('writer', {
    enter: () => {
      debugLog('Initializing Writer View...', 'sys');
      if (isSplitStream()) renderSkeleton();
      updateLiveBib();
      setTimeout(() => focusWriter(), 100);
    },
  });
  onViewEntry('citation', { enter: () => genCite('APA') });
}
