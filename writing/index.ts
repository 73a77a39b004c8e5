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
/** Wires the quick citation menu. */
export function wireQuickCite(): void {}
/** Sends a Paper to the draft. */
export async function warpToZodavezi(_id: string): Promise<void> {}
