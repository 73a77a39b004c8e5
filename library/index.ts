// The library: list and search, the detail panel, the board and analytics.

import { onViewEntry } from '../workspace/index.ts';
import { renderLibrary } from './library-list.ts';
export { renderLibrary, shownLibraryPapers } from './library-list.ts';
export { highlightText } from './highlight.ts';
export {
  loadLibDetail,
  saveNote,
  updatePaperStatus,
  updatePaperTags,
  deletePaper,
  viewSnapshot,
} from './detail-panel.ts';
export { wikiConcepts, relatedPapers } from './wiki-links.ts';

/** Draws the review board. */
export async function renderKanban(): Promise<void> {}
/** Draws the library analytics. */
export async function renderAnalytics(): Promise<void> {}

/** Registers the library views' entry actions. */
export function wireLibrary(): void {
  onViewEntry('library', { enter: renderLibrary });
  onViewEntry('kanban', { enter: renderKanban, delayMs: 50 });
  onViewEntry('analytics', { enter: renderAnalytics });
}
