export { debugLog, toggleDebugger, runDiagnostics, installTraps, wireConsolePanel } from './console.ts';
export { loadSettings } from './settings.ts';
export { declareStore } from './store.ts';
export { repairDatabase } from './repair.ts';
export { exportLumeo, importLumeo } from './archive.ts';
export { installLinkRouting } from './link-routing.ts';
export { nav, showToast, setManuscriptMode, viewElement } from './frame.ts';
export { onViewEntry, refreshView } from './views.ts';
export type { ViewEntry } from './views.ts';
export type { NoticeAction } from './frame.ts';
export { fieldText, make, paperText, paperTexts, byId, findId, alertBox, spinnerBox, nextTask } from './dom.ts';
export { settings, doiHost } from './settings.ts';
export { sanitizeHtml, setRichHtml } from './sanitize.ts';
export type { Paper, Candidate, Status, CslName, CslRecord } from './paper.ts';
export { PREFIX, STATUSES, SOURCE } from './paper.ts';
export {
  upsertPaper,
  updatePaperFields,
  getPaper,
  deletePaper,
  bulkUpsertPapers,
  countPapers,
  readAllPapers,
  readNewestFirst,
  readPapersByIds,
  onPapersChanged,
  upsertPaperWith,
  updatePaperFieldsIf,
  replacePapers,
} from './store.ts';
export type { StoreChange, ProgressFn, GuardedWrite } from './store.ts';
export { savePaper } from './save-paper.ts';
export { downloadBlob } from './download.ts';
export type { DownloadOutcome } from './download.ts';
export { storageFailureText } from './storage-error.ts';
export { hasValidTimestamp } from './paper-mirror.ts';
export { readReviewLog, recordImport, recordDedupe, noteReadingFrom } from './review-log.ts';
export type { ReviewLog, ImportEntry, DedupeEntry } from './review-log.ts';
export { listDrafts, getDraft, putDraftIf, deleteDraft, onDraftsChanged } from './draft-store.ts';
export type { DraftRecord, DraftAnnouncement, DraftWrite } from './draft-store.ts';
export {
  NO_YEAR,
  splitAuthors,
  isLiteralName,
  nameText,
  familyName,
  nameSortKey,
  structuredNames,
  paperNames,
  authorText,
  yearText,
  shownYear,
} from './names.ts';
