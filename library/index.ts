// The library: list and search, the detail panel, the board and analytics.
export { renderLibrary } from './library-list.ts';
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
