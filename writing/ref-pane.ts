// The Reference pane: one Paper in full, or (while none is shown) a compact,
// searchable "Papers" list whose rows can be dragged onto the draft.
//
// Links inside the pane never navigate the Workspace window: web links open
// in a new window, which the link routing hands to the default browser, and
// every other link click is stopped.

import {
  getPaper,
  readNewestFirst,
  onPapersChanged,
  fieldText,
  make,
  paperText,
  paperTexts,
  type Paper,
} from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { richNodes } from './fragments.ts';
import { windowedList, type WindowedList } from './windowed-list.ts';
import { haystackOf, filterIndexes } from './paper-filter.ts';
import { paperFilterFields } from './linked-cite.ts';

const ROW_HEIGHT = 46;

let openSnapshot: (id: string) => unknown = () => undefined;
let list: WindowedList | null = null;
let papers: readonly Paper[] = [];
let haystacks: string[] | null = null;
let shownIdx: number[] = [];
let shownPaper = false;

export function isWebAddress(s: string): boolean {
  return /^https?:\/\//i.test(s);
}

/** Opens the pane (40 % of the view's width). */
export function openRefPane(): void {
  const r = writerRefs();
  if (!r) return;
  r.refPane.classList.add('open');
  if (!shownPaper) void reloadPapers();
}

/** Closes the pane; it keeps its content. */
export function closeRefPane(): void {
  writerRefs()?.refPane.classList.remove('open');
}

function paperContent(p: Paper): HTMLElement[] {
  const title = make('h5', '', fieldText(p.title));
  title.dir = 'auto';
  const by = make('p', 'small text-muted');
  by.append(paperText(fieldText(p.author)), ' (', paperText(fieldText(p.year)), ')');
  const body = make('div', 'small');
  body.dir = 'auto';
  const notes = fieldText(p.notes);
  const abstract = fieldText(p.abstract);
  if (notes) body.append(...richNodes(notes));
  else body.textContent = abstract || 'No notes or abstract available.';
  for (const a of body.querySelectorAll('a')) {
    if (isWebAddress(a.getAttribute('href') ?? '')) {
      a.target = '_blank';
      a.rel = 'noopener';
    }
  }
  const out: HTMLElement[] = [title, by, make('hr'), body];
  const pdf = fieldText(p.pdf);
  if (isWebAddress(pdf)) {
    const line = make('p', 'ref-pdf');
    const a = make('a', 'btn btn-sm btn-primary', 'Open PDF');
    a.href = pdf;
    a.target = '_blank';
    a.rel = 'noopener';
    line.append(a);
    out.push(line);
  }
  if (p.cachedHTML) {
    const line = make('p');
    const b = make('button', 'btn btn-sm btn-outline-info', 'View Offline Snapshot');
    b.type = 'button';
    b.addEventListener('click', () => void openSnapshot(p.id));
    line.append(b);
    out.push(line);
  }
  return out;
}

/** Shows Paper `id` in the pane and opens it; an unknown id changes nothing. */
export async function showInRefPane(id: string): Promise<boolean> {
  const r = writerRefs();
  if (!r) return false;
  const p = await getPaper(id);
  if (!p) return false;
  r.refContent.replaceChildren(...paperContent(p));
  r.refPapers.classList.add('hidden');
  shownPaper = true;
  openRefPane();
  return true;
}

function drawRow(i: number): HTMLElement {
  const p = papers[shownIdx[i]];
  const row = make('div', 'ref-paper-row');
  row.draggable = true;
  row.dataset.id = p.id;
  row.title = fieldText(p.title);
  const title = make('div', 'ref-paper-title', fieldText(p.title));
  title.dir = 'auto';
  const meta = make('div', 'ref-paper-meta');
  meta.append(...paperTexts([fieldText(p.author), fieldText(p.year)], ' • '));
  row.append(title, meta);
  return row;
}

function filterList(): void {
  const r = writerRefs();
  if (!r || !list) return;
  if (!papers.length) {
    list.message('Library is empty.');
    return;
  }
  haystacks ??= papers.map((p) => haystackOf(p, () => paperFilterFields(p)));
  shownIdx = filterIndexes(haystacks, r.refSearch.value);
  if (!shownIdx.length) list.message('No matching papers.');
  else list.show(shownIdx.length);
}

/** Shows the "Papers" list in the pane (and opens it). */
export async function showPapersList(): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  shownPaper = false;
  r.refContent.replaceChildren(
    make('p', 'text-muted text-center ref-initial', 'Click a citation or VazAduz to view source here.'),
  );
  r.refPapers.classList.remove('hidden');
  openRefPane();
}

async function reloadPapers(): Promise<void> {
  papers = await readNewestFirst();
  haystacks = null;
  filterList();
}

/** Wires the pane's controls; `viewSnapshot` opens a Paper's stored page. */
export function wireRefPane(viewSnapshot: (id: string) => unknown): void {
  const r = writerRefs();
  if (!r) return;
  openSnapshot = viewSnapshot;
  list = windowedList(r.refList, ROW_HEIGHT, drawRow);
  r.view.querySelector('[data-act="ref-close"]')?.addEventListener('click', () => closeRefPane());
  r.view.querySelector('[data-act="ref-papers"]')?.addEventListener('click', () => void showPapersList());
  r.refSearch.addEventListener('input', () => filterList());
  r.refList.addEventListener('click', (e) => {
    const row = (e.target as Element).closest<HTMLElement>('.ref-paper-row');
    if (row?.dataset.id) void showInRefPane(row.dataset.id);
  });
  r.refList.addEventListener('dragstart', (e) => setDragPayload(e));
  r.refPane.addEventListener('click', (e) => {
    const a = (e.target as Element).closest('a');
    if (a && !e.defaultPrevented) e.preventDefault();
  });
  let queued = false;
  onPapersChanged(() => {
    if (queued || shownPaper || !r.refPane.classList.contains('open')) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      void reloadPapers();
    });
  });
}

/** A drag of a row carries its Paper id as plain text and nothing else. */
export function setDragPayload(e: DragEvent): void {
  const row = (e.target as Element).closest<HTMLElement>('[data-id]');
  if (!row?.dataset.id || !e.dataTransfer) return;
  e.dataTransfer.clearData();
  e.dataTransfer.setData('text/plain', row.dataset.id);
  e.dataTransfer.effectAllowed = 'copy';
}
