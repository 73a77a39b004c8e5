// The frame: view switching, the notice and Manuscript Mode.

import { Toast } from 'bootstrap';
import { debugLog } from './console.ts';
import { enterView } from './views.ts';

// The frame's own elements are found where the page puts them (children of
// <body>), never by a page-wide id lookup: the draft and notes are user
// content and may carry any id.

/** The view `id`: a direct child of the content area. */
export function viewElement(id: string): HTMLElement | null {
  const main = document.querySelector<HTMLElement>('body > #mainContent');
  if (!main) return null;
  return (Array.from(main.children).find((c) => c.id === `view-${id}`) as HTMLElement | undefined) ?? null;
}

/** Shows the view `id`, marks its sidebar entry and starts its entry action. */
export function nav(id: string): void {
  debugLog(`Navigating to view: ${id}`, 'sys');
  const main = document.querySelector<HTMLElement>('body > #mainContent');
  if (main) {
    for (const child of Array.from(main.children)) {
      if (child.id.startsWith('view-')) child.classList.add('hidden');
    }
  }
  viewElement(id)?.classList.remove('hidden');
  const items = Array.from(document.querySelectorAll<HTMLElement>('body > .sidebar .nav-item'));
  items.forEach((el) => el.classList.remove('active'));
  items.find((el) => el.id === `nav-${id}`)?.classList.add('active');

  enterView(id);
}

/** Shows `msg` as plain text in the one notice area, replacing what it held. */
export function showToast(msg: string): void {
  const el = document.querySelector<HTMLElement>('body > .toast-area > #liveToast');
  const body = el?.querySelector<HTMLElement>('.toast-body');
  if (!el || !body) return;
  body.textContent = String(msg);
  Toast.getOrCreateInstance(el).show();
}

/** Switches Manuscript Mode on or off; only the theme tokens change. */
export function setManuscriptMode(on: boolean): void {
  document.body.classList.toggle('manuscript-mode', on);
}
