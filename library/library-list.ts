// The library list and Dravo-Search.
//
// A redraw reads the search box and the store, asks the kept indexes for
// scores and replaces the list in one step. Redraws may overlap (one per key
// release, one per save); only the newest one started may draw, so a slow
// older search never overwrites a newer answer. The indexes are built once,
// when the library is first shown, and then follow every store change.
// A search over a large library runs in slices and yields between them, so
// typing stays smooth and a newer key release cancels the older search.
//
// Only the rows in view are in the document: every row has the same height,
// a spacer gives the list its full height, and scrolling draws the rows that
// come into view.

import {
  readNewestFirst,
  readAllPapers,
  hasValidTimestamp,
  onPapersChanged,
  debugLog,
  viewElement,
  nextTask,
  fieldText,
  make,
  paperText,
  shownYear,
  type Paper,
} from '../workspace/index.ts';

// Found inside the library view: a draft or a note may carry any id.
function el<T extends HTMLElement = HTMLElement>(id: string): T | null {
  const view = viewElement('library');
  if (id === 'view-library') return view as T | null;
  return (view?.querySelector<T>(`#${id}`) ?? null) as T | null;
}
const asText = fieldText;
import { parseSearchTerms } from './search-terms.ts';
import { highlightText } from './highlight.ts';
import { isSearchText, rankPapers, rankedPrefix, TOP_MATCH_BELOW, type ResultEntry } from './ranking.ts';
import type { LibraryIndex } from './search-index.ts';
import type { SearchTerms } from './search-terms.ts';
import { loadLibDetail } from './detail-panel.ts';

/** Height of one list row in pixels (the style sheet gives rows no height of their own). */
const ROW_HEIGHT = 78;
/** Rows drawn above and below the visible ones. */
const OVERSCAN = 8;
/** Rows drawn while the list has no size yet (its view is hidden). */
const ROWS_WITHOUT_SIZE = 30;
/** Longest stretch of search or indexing work before the window gets a turn. */
const SLICE_MS = 10;
/** Fields searched between looks at the clock (a long field may hold thousands of characters). */
const FIELDS_PER_STEP = 256;
/**
 * With more long text than this still to read once the short fields are
 * searched (a library of a few thousand Papers with abstracts), the first rows
 * are drawn before the rest is read; a smaller library is searched in one go.
 */
const EARLY_DRAW_UNITS = 2_000_000;
/** Share of the Papers settled one by one for an early draw; with more, reading all is as quick. */
const EARLY_SETTLE_SHARE = 0.25;
/** Papers in one store change that are indexed at once; a larger change is indexed in slices. */
const INDEX_AT_ONCE = 64;

let generation = 0;
let lastBoxValue: string | null = null;

/**
 * The library in list order: newest first, then the Papers without a valid
 * timestamp (an archive may carry them) in id order, so none is hidden.
 */
async function listedPapers(): Promise<readonly Paper[]> {
  const newest = await readNewestFirst();
  const all = await readAllPapers();
  if (all.length === newest.length) return newest;
  return [...newest, ...all.filter((p) => !hasValidTimestamp(p))];
}
let wired = false;

// The drawn result, kept for scrolling.
let shown: { entries: readonly ResultEntry[]; query: string; rows: Map<number, HTMLElement>; spacer: HTMLElement } | null = null;
let lastQuery: string | null = null;

let index: LibraryIndex | null = null;
let building: Promise<LibraryIndex> | null = null;
// Set while a large store change is being indexed in slices.
let catchingUp: Promise<void> | null = null;
let progress: ((done: number, total: number) => void) | null = null;

function wire(): void {
  if (wired) return;
  const box = el<HTMLInputElement>('libSearch');
  const list = el('libList');
  if (!box || !list) return;
  wired = true;
  // The one update channel: every committed write, in this page or another, redraws the list.
  let queued = false;
  onPapersChanged(() => {
    if (queued) return;
    queued = true;
    // In a task of its own: the change may be a large one whose applying took a while already.
    void nextTask().then(() => {
      queued = false;
      void renderLibrary();
    });
  });
  // Every change of the text counts: typing, pasting (also by middle click), dropping, undo.
  box.addEventListener('input', () => void renderLibrary());
  // A key release redraws only if the text changed unseen (set by a script); arrows and modifiers change nothing.
  box.addEventListener('keyup', () => {
    if (box.value !== lastBoxValue) void renderLibrary();
  });
  list.addEventListener('click', (e) => {
    const row = (e.target as Element).closest<HTMLElement>('.lib-row');
    if (row?.dataset.id !== undefined) void loadLibDetail(row.dataset.id);
  });
  list.addEventListener('keydown', (e) => {
    const row = (e.target as Element).closest<HTMLElement>('.lib-row');
    if (row?.dataset.id !== undefined && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      void loadLibDetail(row.dataset.id);
    }
  });
  list.addEventListener('dragstart', (e) => {
    const row = (e.target as Element).closest<HTMLElement>('.lib-row');
    if (!row || row.dataset.id === undefined || !e.dataTransfer) return;
    // The drag carries the Paper id as plain text and nothing else.
    e.dataTransfer.clearData();
    e.dataTransfer.setData('text/plain', row.dataset.id);
    e.dataTransfer.effectAllowed = 'copyMove';
  });
  let pending = false;
  list.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      drawVisibleRows(list.clientHeight, list.scrollTop);
    });
  });
  // The list gets its size when its view is first shown.
  new ResizeObserver(() => drawVisibleRows(list.clientHeight, list.scrollTop)).observe(list);
}

function viewShown(): boolean {
  const view = el('view-library');
  return !!view && !view.classList.contains('hidden');
}

// Builds the indexes over the library, in slices, once; later store changes
// are applied as they happen. A reset of the store drops them.
function ensureIndex(): Promise<LibraryIndex> {
  if (index) return catchingUp ? catchingUp.then(ensureIndex) : Promise.resolve(index);
  building ??= buildIndex().catch((err) => {
    building = null;
    throw err;
  });
  return building.then(ensureIndex);
}

async function buildIndex(): Promise<LibraryIndex> {
  const mod = await import('./search-index.ts');
  const ix = mod.createLibraryIndex();
  // Papers changed while the build runs are already indexed in their new form.
  const touched = new Set<string>();
  let stale = false;
  // Changes not applied yet, oldest first (a Paper to index, or the id of one
  // removed). A large change, such as an archive load, would hold the window
  // still for seconds if indexed at once; it is indexed in slices instead, and
  // searches wait for it.
  let backlog: Array<Paper | string> = [];
  let run: Promise<void> | null = null;
  const catchUp = async (): Promise<void> => {
    let sliceStart = performance.now();
    for (let i = 0; i < backlog.length && !stale; i++) {
      const item = backlog[i];
      if (typeof item === 'string') mod.unindexPaper(ix, item);
      else mod.indexPaper(ix, item);
      if ((i & 15) === 15 && performance.now() - sliceStart > SLICE_MS) {
        progress?.(i + 1, backlog.length);
        await nextTask();
        sliceStart = performance.now();
      }
    }
    // In the same step as the last item, so a change arriving now starts a new run.
    backlog = [];
    if (catchingUp === run) catchingUp = null;
    run = null;
  };
  const stop = onPapersChanged((change) => {
    if (change.kind === 'reset') {
      stale = true;
      stop();
      backlog = [];
      catchingUp = null;
      if (index === ix) {
        index = null;
        building = null;
      }
      return;
    }
    const items = change.kind === 'upsert' ? change.papers : change.ids;
    // Only the build needs to know; once it is done, a large change is noted at no cost.
    if (index !== ix) for (const item of items) touched.add(typeof item === 'string' ? item : item.id);
    if (!run && items.length <= INDEX_AT_ONCE) {
      mod.applyStoreChange(ix, change);
      return;
    }
    for (const item of items) backlog.push(item);
    if (!run) {
      // Started after this step, so `run` is set before the run can end.
      run = Promise.resolve().then(catchUp);
      catchingUp = run;
    }
  });
  const papers = await listedPapers();
  let sliceStart = performance.now();
  for (let i = 0; i < papers.length; i++) {
    if (stale) break;
    if (!touched.has(papers[i].id)) mod.indexPaper(ix, papers[i]);
    if ((i & 63) === 63 && performance.now() - sliceStart > SLICE_MS) {
      progress?.(i + 1, papers.length);
      await nextTask();
      sliceStart = performance.now();
    }
  }
  if (stale) {
    building = null;
    return ensureIndex();
  }
  index = ix;
  return ix;
}

// Searches the indexes for `terms.text` and ranks `papers` by it. The short
// fields are read first; when much long text remains, the first rows (which
// the long fields can no longer change) are drawn before it is read.
async function searchEntries(terms: SearchTerms, papers: readonly Paper[], gen: number): Promise<ResultEntry[] | null> {
  const report = (done: number, total: number) => {
    if (gen === generation) setStats(`Indexing ${Math.floor((100 * done) / total)}%...`);
  };
  progress = report;
  const ix = await ensureIndex();
  if (progress === report) progress = null;
  if (gen !== generation) return null;
  const mod = await import('./search-index.ts');
  const s = mod.startIndexSearch(ix, terms.text);
  let sliceStart = performance.now();
  const run = async (stage: 'short' | 'bounds' | 'all'): Promise<boolean> => {
    while (!mod.stepIndexSearch(s, FIELDS_PER_STEP, stage)) {
      if (performance.now() - sliceStart > SLICE_MS) {
        await nextTask();
        if (gen !== generation) return false;
        sliceStart = performance.now();
      }
    }
    return true;
  };
  if (!(await run('short'))) return null;
  if (mod.indexSearchRemaining(s) > EARLY_DRAW_UNITS) {
    if (!(await run('bounds'))) return null;
    const bounds = mod.indexSearchBounds(s);
    const prefix = bounds && rankedPrefix(papers, bounds, terms, rowsToDraw(), papers.length * EARLY_SETTLE_SHARE);
    if (prefix?.complete) return prefix.entries;
    if (prefix?.entries.length) {
      setStats(`Docs: ${papers.length} | Ready`);
      drawList(prefix.entries, terms.text, false);
      await nextTask();
      if (gen !== generation) return null;
      sliceStart = performance.now();
    }
  }
  if (!(await run('all'))) return null;
  return rankPapers(papers, mod.indexSearchScores(s), terms);
}

/** Rows a new search draws at first: those in view and the overscan below them. */
function rowsToDraw(): number {
  const height = el('libList')?.clientHeight ?? 0;
  return height ? Math.ceil(height / ROW_HEIGHT) + OVERSCAN : ROWS_WITHOUT_SIZE;
}

function setStats(text: string): void {
  const stats = el('libStats');
  if (stats) stats.textContent = text;
}

/**
 * Redraws the statistics and the list from the search box and the store.
 * Overlapping calls are allowed; the newest one started is the one drawn.
 */
export function renderLibrary(): Promise<void> {
  latestRender = redraw();
  return latestRender;
}

let latestRender: Promise<void> = Promise.resolve();

async function redraw(): Promise<void> {
  wire();
  const gen = ++generation;
  const raw = el<HTMLInputElement>('libSearch')?.value ?? '';
  lastBoxValue = raw;
  const terms = parseSearchTerms(raw);
  const papers = await listedPapers();
  if (gen !== generation) return;
  let entries: ResultEntry[] | null;
  if (isSearchText(terms.text)) {
    entries = await searchEntries(terms, papers, gen);
    if (entries === null || gen !== generation) return;
  } else {
    if (viewShown() && !index) {
      // Build the indexes now, so the first key release finds them ready.
      ensureIndex().catch((err) => debugLog(err instanceof Error ? err.message : String(err), 'err'));
    }
    entries = rankPapers(papers, null, terms);
  }
  setStats(`Docs: ${papers.length} | Ready`);
  drawList(entries, terms.text);
}

/**
 * The Papers the list shows once its newest redraw is done, in its order (the
 * current search's whole result, also when only its first rows are drawn yet).
 */
export async function shownLibraryPapers(): Promise<readonly Paper[]> {
  for (let p = latestRender; ; p = latestRender) {
    await p.catch(() => undefined);
    if (p === latestRender) break;
  }
  return shown ? shown.entries.map((e) => e.paper) : [];
}

/**
 * Draws the list; `complete` is false while only its first entries are known
 * (the list says it is busy until the rest is drawn).
 */
function drawList(entries: readonly ResultEntry[], query: string, complete = true): void {
  const list = el('libList');
  if (!list) return;
  if (complete) list.removeAttribute('aria-busy');
  else list.setAttribute('aria-busy', 'true');
  const newQuery = query !== lastQuery;
  lastQuery = query;
  if (!entries.length) {
    shown = null;
    const empty = document.createElement('div');
    empty.className = 'lib-no-results';
    empty.textContent = 'No results found.';
    list.replaceChildren(empty);
    return;
  }
  // Measured before the list changes, so drawing forces no extra layout.
  const height = list.clientHeight;
  const current = list.scrollTop;
  // A new search starts at the top; a redraw after a change keeps the place.
  const top = newQuery ? 0 : Math.min(current, Math.max(0, entries.length * ROW_HEIGHT - height));
  const spacer = document.createElement('div');
  spacer.className = 'lib-spacer';
  spacer.style.height = `${entries.length * ROW_HEIGHT}px`;
  shown = { entries, query, rows: new Map(), spacer };
  drawVisibleRows(height, top);
  list.replaceChildren(spacer);
  if (top !== current) list.scrollTop = top;
}

function drawVisibleRows(height: number, top: number): void {
  if (!shown) return;
  const { entries, rows, spacer, query } = shown;
  const first = height ? Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN) : 0;
  const last = height
    ? Math.min(entries.length, Math.ceil((top + height) / ROW_HEIGHT) + OVERSCAN)
    : Math.min(entries.length, ROWS_WITHOUT_SIZE);
  for (const [i, row] of rows) {
    if (i < first || i >= last) {
      row.remove();
      rows.delete(i);
    }
  }
  const added: HTMLElement[] = [];
  for (let i = first; i < last; i++) {
    if (rows.has(i)) continue;
    const row = buildRow(entries[i], query, i);
    rows.set(i, row);
    added.push(row);
  }
  if (added.length) spacer.append(...added);
}

function buildRow(entry: ResultEntry, query: string, i: number): HTMLElement {
  const p: Paper = entry.paper;
  const row = document.createElement('div');
  row.className = 'lib-row';
  row.draggable = true;
  row.tabIndex = 0;
  row.dataset.id = p.id;
  row.style.top = `${i * ROW_HEIGHT}px`;
  row.style.height = `${ROW_HEIGHT}px`;
  if (entry.score < TOP_MATCH_BELOW) {
    const badge = document.createElement('span');
    badge.className = 'badge bg-success lib-top-match';
    badge.textContent = 'Top Match';
    row.append(badge);
  }
  const title = document.createElement('div');
  title.className = 'lib-row-title';
  title.dir = 'auto';
  title.append(highlightText(asText(p.title), query));
  const meta = document.createElement('div');
  meta.className = 'lib-row-meta';
  meta.dir = 'auto';
  // The authors are cut in a box of their own; the year after them never shrinks, so it stays in view.
  const year = make('span', 'lib-row-year');
  year.append(' • ', paperText(shownYear(p.year)));
  meta.append(paperText(asText(p.author), 'lib-row-authors'), year);
  row.append(title, meta);
  return row;
}
