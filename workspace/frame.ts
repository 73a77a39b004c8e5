// The frame: view switching, the notice and Manuscript Mode.

import { Toast } from 'bootstrap';
import { debugLog } from './console.ts';

/** Entry actions of the views; the start-up module fills them in. */
export interface EntryActions {
  renderLibrary: () => unknown;
  initGraph: () => unknown;
  renderAnalytics: () => unknown;
  genCite: (style: string) => unknown;
  renderKanban: () => unknown;
  renderSkeleton: () => unknown;
  updateLiveBib: () => unknown;
  isSplitStream: () => boolean;
  focusWriter: () => void;
}

const noop = () => undefined;
let actions: EntryActions = {
  renderLibrary: noop,
  initGraph: noop,
  renderAnalytics: noop,
  genCite: noop,
  renderKanban: noop,
  renderSkeleton: noop,
  updateLiveBib: noop,
  isSplitStream: () => false,
  focusWriter: noop,
};

/** Connects the views' entry actions; called once by the start-up module. */
export function setEntryActions(a: Partial<EntryActions>): void {
  actions = { ...actions, ...a };
}

// Entry actions are started, not awaited; a failure reaches the rejection trap.
function start(action: () => unknown): void {
  const r = action();
  if (r && typeof (r as Promise<unknown>).then === 'function') void r;
}

/** Shows the view `id`, marks its sidebar entry and starts its entry action. */
export function nav(id: string): void {
  debugLog(`Navigating to view: ${id}`, 'sys');
  const main = document.getElementById('mainContent');
  if (main) {
    for (const child of Array.from(main.children)) {
      if (child.id.startsWith('view-')) child.classList.add('hidden');
    }
  }
  document.getElementById(`view-${id}`)?.classList.remove('hidden');
  document.querySelectorAll('.sidebar .nav-item').forEach((el) => el.classList.remove('active'));
  document.getElementById(`nav-${id}`)?.classList.add('active');

  switch (id) {
    case 'library':
      start(actions.renderLibrary);
      break;
    case 'nexus':
      setTimeout(() => start(actions.initGraph), 100);
      break;
    case 'analytics':
      start(actions.renderAnalytics);
      break;
    case 'citation':
      start(() => actions.genCite('APA'));
      break;
    case 'kanban':
      setTimeout(() => start(actions.renderKanban), 50);
      break;
    case 'writer':
      debugLog('Initializing Writer View...', 'sys');
      if (actions.isSplitStream()) start(actions.renderSkeleton);
      start(actions.updateLiveBib);
      setTimeout(() => actions.focusWriter(), 100);
      break;
    default:
      break;
  }
}

/** Shows `msg` as plain text in the one notice area, replacing what it held. */
export function showToast(msg: string): void {
  const el = document.getElementById('liveToast');
  const body = document.getElementById('toastMsg');
  if (!el || !body) return;
  body.textContent = String(msg);
  Toast.getOrCreateInstance(el).show();
}

/** Switches Manuscript Mode on or off; only the theme tokens change. */
export function setManuscriptMode(on: boolean): void {
  document.body.classList.toggle('manuscript-mode', on);
}
