// The frame: view switching, the notice and Manuscript Mode.
//
// The notice never makes the page lay out: it sits in a fixed area of fixed
// size laid out on its own (the style sheet's .toast-area), stays in the layout
// while hidden, and is shown and hidden by a class that changes its opacity and
// visibility, with a timer. Nothing here reads layout, so a notice shown right
// after a large change (a compiled draft) forces no layout of that change.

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

/** How long a notice stays: the component kit's default for its toasts. */
const NOTICE_MS = 5000;

let noticeTimer: ReturnType<typeof setTimeout> | undefined;
let noticeWired = false;
// As with the kit's toasts, a notice under the pointer or holding the focus stays until left.
let pointerOnNotice = false;
let focusInNotice = false;

function hideNotice(el: HTMLElement): void {
  clearTimeout(noticeTimer);
  el.classList.remove('show');
  // A hidden notice holds neither the pointer nor the focus (its pressed close button had it).
  pointerOnNotice = false;
  focusInNotice = false;
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && el.contains(focused)) focused.blur();
}

function scheduleHide(el: HTMLElement): void {
  clearTimeout(noticeTimer);
  if (pointerOnNotice || focusInNotice || !el.classList.contains('show')) return;
  noticeTimer = setTimeout(() => hideNotice(el), NOTICE_MS);
}

function wireNotice(el: HTMLElement): void {
  noticeWired = true;
  el.querySelector('.btn-close')?.addEventListener('click', () => hideNotice(el));
  el.addEventListener('mouseenter', () => {
    pointerOnNotice = true;
    clearTimeout(noticeTimer);
  });
  el.addEventListener('mouseleave', () => {
    pointerOnNotice = false;
    scheduleHide(el);
  });
  el.addEventListener('focusin', () => {
    focusInNotice = true;
    clearTimeout(noticeTimer);
  });
  el.addEventListener('focusout', (e) => {
    if (el.contains(e.relatedTarget as Node | null)) return;
    focusInNotice = false;
    scheduleHide(el);
  });
}

/** A button a notice may carry ("Undo"); pressing it runs `run` and closes the notice. */
export interface NoticeAction {
  label: string;
  run: () => void;
}

/** Shows `msg` as plain text in the one notice area, replacing what it held (its action too). */
export function showToast(msg: string, action?: NoticeAction): void {
  const el = document.querySelector<HTMLElement>('body > .toast-area > #liveToast');
  const body = el?.querySelector<HTMLElement>('.toast-body');
  if (!el || !body) return;
  if (!noticeWired) wireNotice(el);
  body.textContent = String(msg);
  el.querySelector('.toast-action')?.remove();
  if (action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'btn btn-sm btn-outline-light toast-action my-auto';
    b.textContent = action.label;
    b.addEventListener('click', () => {
      hideNotice(el);
      action.run();
    });
    body.after(b);
  }
  el.classList.add('show');
  scheduleHide(el);
}

/** Switches Manuscript Mode on or off; only the theme tokens change. */
export function setManuscriptMode(on: boolean): void {
  document.body.classList.toggle('manuscript-mode', on);
}
