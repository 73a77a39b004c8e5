// The frame: view switching, the notice and Manuscript Mode.

import { Toast } from 'bootstrap';
import { debugLog } from './console.ts';
import { enterView } from './views.ts';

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

  enterView(id);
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
