export { debugLog, toggleDebugger, runDiagnostics } from './console.ts';
export { nav, showToast } from './frame.ts';
export { settings, doiHost } from './settings.ts';
export { sanitizeHtml, setRichHtml } from './sanitize.ts';
export { countPapers } from './store.ts';
