// The library: list and search, the detail panel, the board and analytics.

import { onViewEntry, onPapersChanged, noteReadingFrom } from '../workspace/index.ts';
import { renderLibrary } from './library-list.ts';
import { renderKanban } from './kanban.ts';
import { renderAnalytics, preloadChartsOnHover, setCitationRefresher, type CitationRefresher } from './analytics.ts';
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

/** Registers the library views' entry actions; `refreshCitationCounts` is the search services' lookup. */
export function wireLibrary(deps: { refreshCitationCounts?: CitationRefresher } = {}): void {
  if (deps.refreshCitationCounts) setCitationRefresher(deps.refreshCitationCounts);
  onViewEntry('library', { enter: renderLibrary });
  onViewEntry('kanban', { enter: renderKanban, delayMs: 50 });
  onViewEntry('analytics', { enter: renderAnalytics });
  preloadChartsOnHover();
  // Which Papers reached "Reading" decides, in the flow diagram, where an exclusion is counted.
  onPapersChanged(noteReadingFrom);
}
