// Writing: the draft editor, the Skeleton, the live bibliography, the quick
// citation menu and the citation styles.

import { onViewEntry, debugLog } from '../workspace/index.ts';
import { focusWriter, wireWriterView } from './writer-view.ts';
import { updateLiveBib } from './live-bib-view.ts';
import { wireRefPane, showPapersList } from './ref-pane.ts';
import { toggleWriterMode, renderSkeleton, isSplitStream } from './skeleton.ts';
import { genCite } from './citation-view.ts';
import { restoreDraft } from './draft-persist.ts';

export {
  fmt,
  focusWriter,
  warpToZodavezi,
  exportDoc,
  handleBiDi,
  insertCite,
  isDraftRtl,
  UNSAVED_QUESTION,
  setWriterStyle,
  insertReferenceList,
  exportHtml,
} from './writer-view.ts';
export { saveDraftNow, draftSaveFailed } from './draft-persist.ts';
export { updateLiveBib } from './live-bib-view.ts';
export { appendToDraft, insertIntoDraft, draftCaret, draftUnsaved } from './draft.ts';
export { wireQuickCite, renderCtxMenu, filterCtxMenu, saveSelection, insertCtxCite, menuPosition } from './quick-cite.ts';
export { openRefPane, closeRefPane, showInRefPane, showPapersList } from './ref-pane.ts';
export { wordDocument, wordDataUrl, wordBytes } from './word-document.ts';
export { inlineCitation, dropFragment, warpBlock, paperCitation } from './fragments.ts';
export { citationText, splitAuthors } from './citation-text.ts';

export { toggleWriterMode, renderSkeleton, isSplitStream, addSkeletonNode, compileDraft, scrollToSection } from './skeleton.ts';
export {
  genCite,
  toggleCiteSelection,
  getSelectedCitationsText,
  getSelectedCitationsHTML,
  copyCitations,
  exportCitationsDoc,
} from './citation-view.ts';

/** What the writer borrows from other subsystems, handed in by the start-up module. */
export interface WritingDeps {
  /** Opens a Paper's stored page (the library's snapshot window). */
  viewSnapshot?: (id: string) => unknown;
}

/** Wires the writer view and registers the writer's and the citation view's entry actions. */
export function wireWriting(deps: WritingDeps = {}): void {
  wireWriterView(
    () => toggleWriterMode(),
    () => void showPapersList(),
  );
  wireRefPane(deps.viewSnapshot ?? (() => undefined));
  void restoreDraft();
  onViewEntry('writer', {
    enter: () => {
      debugLog('Initializing Writer View...', 'sys');
      if (isSplitStream()) renderSkeleton();
      void updateLiveBib();
      setTimeout(() => focusWriter(), 100);
    },
  });
  onViewEntry('citation', { enter: () => genCite('APA') });
}
