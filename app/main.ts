// Start-up: the only module that looks up the page's containers and wires
// the subsystems. The order of the steps matters: the traps come first so
// every later failure is caught, and the link routing comes last.

import {
  installTraps,
  wireConsolePanel,
  debugLog,
  toggleDebugger,
  nav,
  setManuscriptMode,
  showToast,
  loadSettings,
  declareStore,
  repairDatabase,
  exportLumeo,
  importLumeo,
  installLinkRouting,
  savePaper,
  upsertPaper,
  updatePaperFields,
  getPaper,
  deletePaper,
  bulkUpsertPapers,
  countPapers,
  readAllPapers,
  readNewestFirst,
  readPapersByIds,
  sanitizeHtml,
} from '../workspace/index.ts';
import { wireLibrary, viewSnapshot } from '../library/index.ts';
import { wireGraph } from '../graph/index.ts';
import { wireWriting, wireQuickCite } from '../writing/index.ts';
import { wireDiscovery, refreshCitationCounts } from '../discovery/index.ts';
import { wireReading } from '../reading/index.ts';
import { wireTools } from '../tools/index.ts';
import { wireReferences } from '../references/index.ts';

/** The page's scripting surface for diagnostics and end-to-end tests: this list and nothing else. */
const scriptingSurface = {
  savePaper,
  upsertPaper,
  updatePaperFields,
  getPaper,
  deletePaper,
  bulkUpsertPapers,
  countPapers,
  readAllPapers,
  readNewestFirst,
  readPapersByIds,
  sanitizeHtml,
};

function wireSidebar(): void {
  document.querySelectorAll<HTMLElement>('.sidebar [data-nav]').forEach((el) =>
    el.addEventListener('click', (e) => {
      e.preventDefault();
      nav(el.dataset.nav!);
    }),
  );
  const fileInput = document.getElementById('fileInput') as HTMLInputElement | null;
  const actionsByName: Record<string, () => void> = {
    export: () => void exportLumeo(),
    import: () => fileInput?.click(),
    'toggle-console': () => toggleDebugger(),
    'force-writer': () => {
      nav('writer');
      debugLog('Force Loading Writer...', 'SYS');
    },
  };
  document.querySelectorAll<HTMLElement>('.sidebar [data-action]').forEach((el) =>
    el.addEventListener('click', (e) => {
      e.preventDefault();
      actionsByName[el.dataset.action!]?.();
    }),
  );
  fileInput?.addEventListener('change', () => void importLumeo(fileInput));
  const sw = document.getElementById('manuscriptSwitch') as HTMLInputElement | null;
  sw?.addEventListener('change', () => setManuscriptMode(sw.checked));
}

function start(): void {
  installTraps();
  // The frame's verbs stay reachable by name, as page scripts and tests expect.
  Object.assign(window, { nav, showToast, debugLog });
  Object.assign(window, { __lumeo: Object.freeze({ ...scriptingSurface }) });
  loadSettings((window as unknown as { __LUMEO_SETTINGS__?: unknown }).__LUMEO_SETTINGS__);
  wireConsolePanel();
  const engine = declareStore();
  debugLog(`Database Initialized (${engine} V19)`, 'sys');
  // Not awaited: the first view shows while it runs; a failure reaches the rejection trap.
  void repairDatabase();
  wireLibrary({ refreshCitationCounts });
  wireGraph();
  wireWriting({ viewSnapshot });
  wireSidebar();
  wireDiscovery();
  wireReading();
  wireTools();
  wireReferences();
  nav('search');
  wireQuickCite();
  installLinkRouting();
}

start();
