// Start-up: the only module that looks up the page's containers and wires
// the subsystems. The order of the steps matters: the traps come first so
// every later failure is caught, and the link routing comes last.

import { installTraps, wireConsolePanel, debugLog, toggleDebugger, setConsoleHooks } from './console.ts';
import { nav, setEntryActions, setManuscriptMode, showToast } from './frame.ts';
import { loadSettings } from './settings.ts';
import { declareStore } from './store.ts';
import { repairDatabase } from './repair.ts';
import { setLibraryRedraw, savePaper } from './save-paper.ts';
import * as store from './store.ts';
import { exportLumeo, importLumeo } from './archive.ts';
import { installLinkRouting } from './link-routing.ts';
import { renderLibrary, renderKanban, renderAnalytics } from '../library/index.ts';
import { initGraph, graphSurface } from '../graph/index.ts';
import { genCite, renderSkeleton, updateLiveBib, isSplitStream, focusWriter, wireQuickCite } from '../writing/index.ts';
import { wireDiscovery } from '../discovery/index.ts';
import { wireReading } from '../reading/index.ts';
import { wireTools } from '../tools/index.ts';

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
  // The page's scripting surface for diagnostics and end-to-end tests.
  Object.assign(window, { __lumeo: { ...store, savePaper } });
  loadSettings((window as unknown as { __LUMEO_SETTINGS__?: unknown }).__LUMEO_SETTINGS__);
  wireConsolePanel();
  const engine = declareStore();
  debugLog(`Database Initialized (${engine} V19)`, 'sys');
  // Not awaited: the first view shows while it runs; a failure reaches the rejection trap.
  void repairDatabase();
  setEntryActions({
    renderLibrary,
    initGraph,
    renderAnalytics,
    genCite,
    renderKanban,
    renderSkeleton,
    updateLiveBib,
    isSplitStream,
    focusWriter,
  });
  setLibraryRedraw(renderLibrary);
  setConsoleHooks({ graphSurface, initGraph: () => void initGraph() });
  wireSidebar();
  wireDiscovery();
  wireReading();
  wireTools();
  nav('search');
  wireQuickCite();
  installLinkRouting();
}

start();
