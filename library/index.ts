// The library: list and search, the detail panel, the board and analytics.

import { onViewEntry, onPapersChanged, noteReadingFrom } from '../workspace/index.ts';
import { renderLibrary } from './library-list.ts';
import { renderKanban } from './kanban.ts';
import { renderAnalytics, preloadChartsOnHover } from './analytics.ts';
export { renderLibrary, shownLibraryPapers } from './library-list.ts';
export { highlightText } from './highlight.ts';
export {
  loadLibDetail,
  saveNote,
  updatePaperStatus,
  updatePaperTags,
  deletePaper,
  viewSnapshot,
  hasUnsavedNotes,
} from './detail-panel.ts';
export { wikiConcepts, relatedPapers, notesText } from './wiki-links.ts';

export { renderKanban, exportPrismaCounts } from './kanban.ts';
export { renderAnalytics } from './analytics.ts';
export { showPrismaDiagram } from './prisma-diagram.ts';

/** Registers the library views' entry actions. */
export function wireLibrary(): void {
  onViewEntry('library', { enter: renderLibrary });
  onViewEntry('kanban', { enter: renderKanban, delayMs: 50 });
  onViewEntry('analytics', { enter: renderAnalytics });
  preloadChartsOnHover();
  // Which Papers reached "Reading" decides, in the flow diagram, where an exclusion is counted.
  onPapersChanged(noteReadingFrom);
}
