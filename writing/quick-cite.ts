// The quick citation menu: a right click in the draft lists every Paper,
// narrowed by typing, and cites the chosen one where the click was.
//
// Only the items in view are drawn (a windowed list), so opening the menu
// costs a screenful of items at any library size. The filter's folded texts
// are made once per opening, at the first key release in the filter.

import { readAllPapers, showToast, fieldText, make, paperTexts, type Paper } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { draftCaret } from './draft.ts';
import { citePaper } from './cite-insert.ts';
import { updateLiveBib } from './live-bib-view.ts';
import { windowedList, type WindowedList } from './windowed-list.ts';
import { haystackOf, filterIndexes } from './paper-filter.ts';
import { paperFilterFields } from './linked-cite.ts';
import { setDragPayload } from './ref-pane.ts';

const ITEM_HEIGHT = 58;
const WIDTH = 320;

let cache: readonly Paper[] = [];
let haystacks: string[] | null = null;
let shown: number[] = [];
let savedCaret: Range | null = null;
let list: WindowedList | null = null;
let opening = 0;

/** Where the menu's top-left corner goes for a pointer at (x, y) in a window of w × h. */
export function menuPosition(x: number, y: number, w: number, h: number): { x: number; y: number } {
  let left = x + WIDTH > w ? w - 330 : x;
  let top = y + 400 > h ? h - 410 : y;
  // Kept inside the window, also when the window is smaller than the menu.
  left = Math.max(0, left);
  top = Math.max(0, top);
  return { x: left, y: top };
}

/** Saves the draft's selection as the saved caret, when it has one. */
export function saveSelection(): void {
  savedCaret = draftCaret();
}

function drawItem(i: number): HTMLElement {
  const p = cache[shown[i]];
  const item = make('div', 'qc-item');
  item.draggable = true;
  item.dataset.id = p.id;
  const title = make('div', 'qc-title', fieldText(p.title));
  title.dir = 'auto';
  const meta = make('div', 'qc-meta');
  meta.append(...paperTexts([fieldText(p.author), fieldText(p.year)], ' • '));
  item.append(title, meta);
  return item;
}

/** Fills the list with `papers` in their order. */
export function renderCtxMenu(papers: readonly Paper[]): void {
  cache = papers;
  haystacks = null;
  shown = papers.map((_, i) => i);
  drawShown();
}

function drawShown(): void {
  if (!list) return;
  if (!cache.length) list.message('Library is empty.');
  else if (!shown.length) list.message('No matching papers.');
  else list.show(shown.length);
}

function buildHaystacks(): string[] {
  haystacks ??= cache.map((p) => haystackOf(p, () => paperFilterFields(p)));
  return haystacks;
}

/** Narrows the list to the Papers whose title, author, tags, year or DOI hold the filter text. */
export function filterCtxMenu(): void {
  const r = writerRefs();
  if (!r) return;
  buildHaystacks();
  shown = filterIndexes(buildHaystacks(), r.menuFilter.value);
  drawShown();
}

export function hideCtxMenu(): void {
  opening++;
  writerRefs()?.menu.classList.add('hidden');
}

export function ctxMenuShown(): boolean {
  const m = writerRefs()?.menu;
  return !!m && !m.classList.contains('hidden');
}

async function openMenu(x: number, y: number): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  const mine = ++opening;
  saveSelection();
  const papers = await readAllPapers();
  if (mine !== opening) return;
  r.menuFilter.value = '';
  const at = menuPosition(x, y, window.innerWidth, window.innerHeight);
  r.menu.style.left = `${at.x}px`;
  r.menu.style.top = `${at.y}px`;
  // Shown anew, the menu's fade-in runs again by itself.
  r.menu.classList.remove('hidden');
  renderCtxMenu(papers);
  // The menu may be taller than the room the rule leaves; keep all of it in the window.
  const h = r.menu.offsetHeight;
  if (at.y + h > window.innerHeight) r.menu.style.top = `${Math.max(0, window.innerHeight - h)}px`;
  // The filter's texts are made once the menu is on screen, before the first key can arrive.
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (mine === opening) buildHaystacks();
    }, 0),
  );
  setTimeout(() => {
    if (mine === opening) r.menuFilter.focus();
  }, 50);
}

/** Cites `p` at the saved caret, linked to the Paper (joining a citation right before it). */
export function insertCtxCite(p: Paper): void {
  const r = writerRefs();
  if (!r) return;
  hideCtxMenu();
  r.editor.focus();
  const at = savedCaret && r.editor.contains(savedCaret.startContainer) ? savedCaret : draftCaret();
  if (!citePaper(p, at)) return;
  void updateLiveBib();
  showToast('Citation Added!');
}

function chooseIndex(i: number): void {
  const p = cache[shown[i]];
  if (p) insertCtxCite(p);
}

/** Wires the right click in the draft and the menu's own controls. */
export function wireQuickCite(): void {
  const r = writerRefs();
  if (!r) return;
  list = windowedList(r.menuList, ITEM_HEIGHT, drawItem);
  r.editor.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    void openMenu(e.clientX, e.clientY);
  });
  // Every change of the filter's text (typed, composed or pasted) narrows the list.
  r.menuFilter.addEventListener('input', () => filterCtxMenu());
  // Escape closes the menu wherever the focus is: the filter takes it only 50 ms after the
  // menu shows, and an Escape pressed before then lands in the draft.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !ctxMenuShown()) return;
    e.preventDefault();
    hideCtxMenu();
    r.editor.focus();
  });
  r.menu.addEventListener('keydown', (e) => {
    if (!list) return;
    const n = list.count();
    if (e.key === 'ArrowDown' && n) {
      e.preventDefault();
      list.setActive(Math.min(n - 1, list.active() + 1));
    } else if (e.key === 'ArrowUp' && n) {
      e.preventDefault();
      list.setActive(Math.max(0, list.active() - 1));
    } else if (e.key === 'Enter' && n) {
      e.preventDefault();
      chooseIndex(Math.max(0, list.active()));
    }
  });
  r.menuList.addEventListener('click', (e) => {
    const item = (e.target as Element).closest<HTMLElement>('.qc-item');
    if (item?.dataset.index !== undefined) chooseIndex(Number(item.dataset.index));
  });
  r.menuList.addEventListener('dragstart', (e) => setDragPayload(e));
  r.menu.querySelector('[data-act="menu-close"]')?.addEventListener('click', () => hideCtxMenu());
  // Any click outside the menu closes it; a right click elsewhere or a key does not.
  document.addEventListener('click', (e) => {
    if (ctxMenuShown() && !r.menu.contains(e.target as Node)) hideCtxMenu();
  });
}
