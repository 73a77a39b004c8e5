export { debugLog, toggleDebugger, runDiagnostics } from './console.ts';
export { nav, showToast } from './frame.ts';
export { settings, doiHost } from './settings.ts';
export { sanitizeHtml, setRichHtml } from './sanitize.ts';
export type { Paper, Candidate, Status } from './paper.ts';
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
} from './store.ts';
export type { StoreChange, ProgressFn } from './store.ts';
export { savePaper } from './save-paper.ts';
