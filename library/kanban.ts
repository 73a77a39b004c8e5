// The PRISMA board: one column per status, one card per Paper, PRISMA
// counts above, and an "Other status" area (collapsed until opened) for
// Papers whose status is none of the four. Drawn from the store on entry,
// after each move and after every store change while the board is shown.
//
// Redraws may overlap (a drop while the entry redraw is pending); only the
// newest one started draws. The columns are built once and kept, so each
// keeps its scroll position; only the cards in view are in the document
// (every card has the same height and a spacer gives a column its length),
// so a 10,000-Paper board stays light to draw and to drag over.
//
// Screening at scale: a filter (the library search's syntax), an order per
// board, a selection (Ctrl/Shift click, "select all in column", Space) that
// moves as one by drag or by the keys 1-4, E to exclude with the last reason,
// and an undo of the last moves (Ctrl+Z, or the notice's button). The arrow
// keys walk the cards; the focused card's details show beside the board, and
// after a keyboard move the focus goes to the next card of the column the
// card left, scrolled into view.
//
// A drop moves Papers only when the drag carries plain text naming stored
// Papers (one id per line) and no files; anything else changes nothing and
// says nothing. A move never discards unsaved notes or metadata edits in the
// library detail panel: while the panel holds some, it is not redrawn.

import {
  readAllPapers,
  getPaper,
  updatePaperFields,
  bulkUpsertPapers,
  onPapersChanged,
  showToast,
  debugLog,
  downloadBlob,
  nav,
  make,
  findId,
  fieldText,
  STATUSES,
  type Paper,
  type Status,
} from '../workspace/index.ts';
import { loadLibDetail, hasUnsavedEdits } from './detail-panel.ts';
import { showPrismaDiagram } from './prisma-diagram.ts';
import {
  boardColumns,
  sourceBadge,
  prismaCounts,
  prismaCsv,
  withExclusionTag,
  cleanReason,
  exclusionReason,
  boardFilter,
  sortColumn,
  otherStatusPapers,
  BOARD_SORTS,
  EXCLUSION_REASONS,
  type BoardSort,
  type PrismaCounts,
} from './board-columns.ts';

/** Height of one card plus the space below it, in pixels. */
const CARD_STEP = 88;
/** Cards drawn above and below the visible ones. */
const OVERSCAN = 4;
/** Cards drawn while a column has no size yet (its view is hidden). */
const CARDS_WITHOUT_SIZE = 20;
/** Moves that can be undone, newest last. */
const UNDO_DEPTH = 20;

type Lane = Status | 'other';

interface Column {
  status: Lane;
  el: HTMLElement;
  count: HTMLElement;
  body: HTMLElement;
  spacer: HTMLElement;
  papers: readonly Paper[];
  cards: Map<number, HTMLElement>;
}

interface UndoEntry {
  before: Array<{ id: string; status: unknown; tags: unknown }>;
}

let columns: Column[] | null = null;
let generation = 0;
const selected = new Set<string>();
let anchor: { lane: Lane; id: string } | null = null;
const undoStack: UndoEntry[] = [];
let lastReason: string | null = null;

function boardShown(): boolean {
  const view = findId('view-kanban');
  return !!view && !view.classList.contains('hidden');
}

function laneLabel(lane: Lane): string {
  return lane === 'other' ? 'Other status' : STATUSES.find((s) => s.value === lane)!.label;
}

function buildColumn(lane: Lane, i: number): Column {
  const other = lane === 'other';
  const el = make('div', other ? 'kanban-other collapsed' : 'kanban-col');
  el.dataset.status = lane;
  const style = other ? '' : STATUSES[i].style;
  const header = make('div', `kanban-col-header ${style}`);
  const count = make('span', other ? 'badge bg-secondary kanban-other-count' : 'badge bg-secondary kanban-count', '0');
  const title = make('span', 'kanban-col-title', laneLabel(lane));
  const selectAll = make('button', 'btn btn-sm kanban-select-all');
  selectAll.type = 'button';
  selectAll.title = 'Select all in column';
  selectAll.setAttribute('aria-label', `Select all in ${laneLabel(lane)}`);
  selectAll.append(make('i', 'bi bi-check2-all'));
  if (other) {
    const toggle = make('button', 'btn btn-sm kanban-other-toggle');
    toggle.type = 'button';
    toggle.setAttribute('aria-expanded', 'false');
    toggle.setAttribute('aria-label', 'Show Papers with another status');
    toggle.append(make('i', 'bi bi-chevron-left'));
    toggle.addEventListener('click', () => {
      const open = el.classList.toggle('collapsed') === false;
      toggle.setAttribute('aria-expanded', String(open));
      const c = columns?.find((col) => col.status === 'other');
      if (c && open) requestAnimationFrame(() => drawVisible(c));
    });
    header.append(toggle, title, selectAll, count);
  } else header.append(title, selectAll, count);
  const body = make('div', 'kanban-col-body');
  body.setAttribute('aria-label', other ? laneLabel(lane) : `${laneLabel(lane)} (key ${i + 1})`);
  const spacer = make('div', 'kanban-spacer');
  body.append(spacer);
  el.append(header, body);
  const c: Column = { status: lane, el, count, body, spacer, papers: [], cards: new Map() };
  selectAll.addEventListener('click', () => selectAllIn(c));
  return c;
}

function buildColumns(board: HTMLElement): Column[] {
  const built = [...STATUSES.map((s, i) => buildColumn(s.value, i)), buildColumn('other', STATUSES.length)];
  board.replaceChildren(...built.map((c) => c.el));
  for (const c of built) wireColumn(c);
  return built;
}

function buildCard(p: Paper, i: number): HTMLElement {
  const card = make('div', 'kanban-card');
  card.draggable = true;
  card.tabIndex = 0;
  card.dataset.id = p.id;
  card.style.top = `${i * CARD_STEP}px`;
  if (selected.has(p.id)) card.classList.add('selected');
  card.setAttribute('aria-selected', String(selected.has(p.id)));
  const title = make('div', 'kanban-card-title text-main', fieldText(p.title));
  title.dir = 'auto';
  const author = make('div', 'kanban-card-author text-sec', fieldText(p.author));
  author.dir = 'auto';
  const meta = make('div', 'kanban-card-meta');
  meta.append(make('span', 'badge kanban-year', fieldText(p.year)), make('span', 'badge kanban-source', sourceBadge(p.source)));
  card.append(title, author, meta);
  return card;
}

function drawVisible(c: Column): void {
  const height = c.body.clientHeight;
  const top = c.body.scrollTop;
  const n = c.papers.length;
  const first = height ? Math.max(0, Math.floor(top / CARD_STEP) - OVERSCAN) : 0;
  const last = height ? Math.min(n, Math.ceil((top + height) / CARD_STEP) + OVERSCAN) : Math.min(n, CARDS_WITHOUT_SIZE);
  for (const [i, card] of c.cards) {
    if (i < first || i >= last) {
      card.remove();
      c.cards.delete(i);
    }
  }
  const added: HTMLElement[] = [];
  for (let i = first; i < last; i++) {
    if (c.cards.has(i)) continue;
    const card = buildCard(c.papers[i], i);
    c.cards.set(i, card);
    added.push(card);
  }
  if (added.length) c.spacer.append(...added);
}

function focusedCardId(): string | null {
  return (document.activeElement as HTMLElement | null)?.closest?.('.kanban-card')?.getAttribute('data-id') ?? null;
}

function fillColumn(c: Column, papers: readonly Paper[]): void {
  const focusedId = focusedCardId();
  c.papers = papers;
  c.count.textContent = String(papers.length);
  // Measured before the column changes, so that the scroll position survives a shorter list.
  const height = c.body.clientHeight;
  const top = Math.min(c.body.scrollTop, Math.max(0, papers.length * CARD_STEP - height));
  for (const card of c.cards.values()) card.remove();
  c.cards.clear();
  c.spacer.style.height = `${papers.length * CARD_STEP}px`;
  if (c.body.scrollTop !== top) c.body.scrollTop = top;
  drawVisible(c);
  if (focusedId !== null) c.spacer.querySelector<HTMLElement>(`.kanban-card[data-id="${CSS.escape(focusedId)}"]`)?.focus();
}

function countItem(label: string, value: number, detail?: Array<[string, number]>): HTMLElement {
  const item = make('span', 'prisma-count');
  item.append(`${label}: `, make('b', '', String(value)));
  if (detail && detail.length) item.append(' ', make('small', '', `(${detail.map(([k, n]) => `${k} ${n}`).join(' · ')})`));
  return item;
}

function drawCounts(c: PrismaCounts): void {
  findId('prismaCounts')?.replaceChildren(
    countItem('Identified', c.identifiedTotal, c.identified),
    countItem('Screened', c.screened),
    countItem('Excluded', c.excluded, c.excludedByReason),
    countItem('Included', c.included),
  );
  const note = findId('prismaNotShown');
  if (note) {
    note.textContent = c.notShown
      ? `${c.notShown} ${c.notShown === 1 ? 'Paper' : 'Papers'} with another status ${c.notShown === 1 ? 'is' : 'are'} under "Other status"`
      : '';
    note.classList.toggle('hidden', c.notShown === 0);
  }
}

function sortChoice(): BoardSort {
  const v = findId<HTMLSelectElement>('boardSort')?.value;
  return BOARD_SORTS.some(([k]) => k === v) ? (v as BoardSort) : 'store';
}

/** Reads the store and redraws the board: counts, the columns and their cards. */
export async function renderKanban(): Promise<void> {
  const board = findId('kanbanBoard');
  if (!board) return;
  wire();
  const mine = ++generation;
  const papers = await readAllPapers();
  if (mine !== generation) return;
  columns ??= buildColumns(board);
  const filter = boardFilter(findId<HTMLInputElement>('boardFilter')?.value ?? '');
  const shown = filter ? papers.filter(filter) : papers;
  const layout = boardColumns(shown);
  const by = sortChoice();
  const others = otherStatusPapers(shown);
  for (const c of columns) fillColumn(c, sortColumn(c.status === 'other' ? others : layout.columns[c.status], by));
  drawCounts(prismaCounts(filter ? boardColumns(papers) : layout));
  // A filter shows how many of the board's cards it keeps.
  const note = findId('boardFilterCount');
  if (note) note.textContent = filter ? `${shown.length} of ${papers.length} shown` : '';
  drawSelection();
}

// ---- Selection ----

function laneOf(id: string): Column | undefined {
  return columns?.find((c) => c.papers.some((p) => p.id === id));
}

function drawSelection(): void {
  // Papers no longer on the board (filtered out, deleted) leave the selection.
  if (selected.size && columns) {
    const onBoard = new Set(columns.flatMap((c) => c.papers.map((p) => p.id)));
    for (const id of selected) if (!onBoard.has(id)) selected.delete(id);
  }
  for (const c of columns ?? []) {
    for (const card of c.cards.values()) {
      const on = selected.has(card.dataset.id!);
      card.classList.toggle('selected', on);
      card.setAttribute('aria-selected', String(on));
    }
  }
  const bar = findId('boardSelection');
  if (bar) {
    bar.classList.toggle('hidden', selected.size === 0);
    const text = bar.querySelector('.board-selection-text');
    if (text) text.textContent = `${selected.size} selected`;
  }
}

function toggleSelected(id: string, lane: Lane): void {
  if (selected.has(id)) selected.delete(id);
  else selected.add(id);
  anchor = { lane, id };
  drawSelection();
}

function selectRange(id: string, c: Column): void {
  const from = anchor && anchor.lane === c.status ? c.papers.findIndex((p) => p.id === anchor!.id) : -1;
  const to = c.papers.findIndex((p) => p.id === id);
  if (from < 0 || to < 0) return toggleSelected(id, c.status);
  for (let i = Math.min(from, to); i <= Math.max(from, to); i++) selected.add(c.papers[i].id);
  drawSelection();
}

function selectAllIn(c: Column): void {
  const all = c.papers.length > 0 && c.papers.every((p) => selected.has(p.id));
  for (const p of c.papers) {
    if (all) selected.delete(p.id);
    else selected.add(p.id);
  }
  anchor = null;
  drawSelection();
}

function clearSelection(): void {
  selected.clear();
  anchor = null;
  drawSelection();
}

/** The Papers a key or a drag acts on: the selection when `id` is in it, else `id` alone. */
function actedOn(id: string): string[] {
  if (!selected.has(id)) return [id];
  const order = (columns ?? []).flatMap((c) => c.papers.map((p) => p.id));
  return order.filter((x) => selected.has(x));
}

// ---- Moves and their undo ----

async function writeStatus(before: Paper[], status: Status): Promise<void> {
  if (before.length === 1) await updatePaperFields(before[0].id, { status });
  else await bulkUpsertPapers(before.map((p) => ({ ...p, status })));
}

/**
 * Moves Papers `ids` to column `status`: writes the status, tells the user
 * (with an "Undo"), redraws the board and then shows a single moved Paper in
 * the library detail panel (as a status change there does), unless the panel
 * holds unsaved notes. Ids that name no stored Paper are left out; when none
 * is left, nothing changes.
 */
async function movePapers(ids: readonly string[], status: Status, askReason = true): Promise<boolean> {
  const found = (await Promise.all(ids.map((id) => getPaper(id)))).filter((p): p is Paper => !!p);
  if (!found.length) return false;
  undoStack.push({ before: found.map((p) => ({ id: p.id, status: p.status, tags: p.tags })) });
  if (undoStack.length > UNDO_DEPTH) undoStack.shift();
  await writeStatus(found, status);
  const undo = { label: 'Undo', run: () => void undoLastMove() };
  if (found.length === 1) showToast('Status Updated', undo);
  else showToast(`${found.length} Papers moved to ${laneLabel(status)}`, undo);
  if (found.length > 1) clearSelection();
  // The board first: loading the panel reads every Paper's notes for its links.
  await renderKanban();
  if (found.length === 1 && !hasUnsavedEdits()) void loadLibDetail(found[0].id);
  if (status === 'discarded' && askReason) offerExclusionReason(found.map((p) => p.id));
  else closeExclusionPrompt();
  return true;
}

/** Puts the Papers of the last move back where they were (status and exclusion reason). */
export async function undoLastMove(): Promise<void> {
  const entry = undoStack.pop();
  if (!entry) {
    showToast('Nothing to undo');
    return;
  }
  const now = (await Promise.all(entry.before.map((b) => getPaper(b.id)))).filter((p): p is Paper => !!p);
  const was = new Map(entry.before.map((b) => [b.id, b]));
  const restored = now.map((p) => {
    const b = was.get(p.id)!;
    const next: Paper = { ...p };
    if (b.status === undefined) delete next.status;
    else next.status = b.status as string;
    if (b.tags === undefined) delete next.tags;
    else next.tags = b.tags as string;
    return next;
  });
  if (restored.length) await bulkUpsertPapers(restored);
  closeExclusionPrompt();
  showToast(restored.length === 1 ? 'Move undone' : `Move of ${restored.length} Papers undone`);
  await renderKanban();
}

function closeExclusionPrompt(): void {
  const box = findId('exclusionPrompt');
  box?.replaceChildren();
  box?.classList.add('hidden');
}

async function saveReason(ids: readonly string[], reason: string): Promise<void> {
  closeExclusionPrompt();
  const clean = cleanReason(reason);
  if (!clean) return;
  lastReason = clean;
  const found = (await Promise.all(ids.map((id) => getPaper(id)))).filter((p): p is Paper => !!p);
  if (!found.length) return;
  if (found.length === 1) await updatePaperFields(found[0].id, { tags: withExclusionTag(found[0].tags, clean) });
  else await bulkUpsertPapers(found.map((p) => ({ ...p, tags: withExclusionTag(p.tags, clean) })));
  showToast(found.length === 1 ? `Excluded: ${clean}` : `Excluded ${found.length} Papers: ${clean}`, {
    label: 'Undo',
    run: () => void undoLastMove(),
  });
  // The panel shows this Paper since the drop; redraw it so its tags are current.
  if (found.length === 1 && !hasUnsavedEdits()) void loadLibDetail(found[0].id);
}

function offerExclusionReason(ids: readonly string[]): void {
  const box = findId('exclusionPrompt');
  if (!box || !ids.length) return;
  void getPaper(ids[0]).then((p) => {
    if (!p) return;
    const title = ids.length === 1 ? fieldText(p.title) || ids[0] : `${ids.length} Papers`;
    const buttons = EXCLUSION_REASONS.map((r) => {
      const b = make('button', 'btn btn-sm btn-outline-danger exclusion-reason', r);
      b.type = 'button';
      b.addEventListener('click', () => void saveReason(ids, r));
      return b;
    });
    const other = make('input', 'form-control lumeo-input exclusion-other');
    other.type = 'text';
    other.placeholder = 'Other reason...';
    other.setAttribute('aria-label', 'Other reason');
    const save = make('button', 'btn btn-sm btn-danger', 'Save Reason');
    save.type = 'button';
    save.addEventListener('click', () => void saveReason(ids, other.value));
    other.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.isComposing) void saveReason(ids, other.value);
      if (e.key === 'Escape') closeExclusionPrompt();
    });
    const skip = make('button', 'btn btn-sm btn-outline-secondary', 'Skip');
    skip.type = 'button';
    skip.addEventListener('click', closeExclusionPrompt);
    const label = make('span', 'text-sec');
    label.append(ids.length === 1 ? 'Why was ' : 'Why were ', make('b', 'text-main paper-text', title), ' excluded?');
    box.replaceChildren(label, ...buttons, other, save, skip);
    box.classList.remove('hidden');
  });
}

// ---- Focus and the detail beside the board ----

function drawDetail(p: Paper | undefined): void {
  const box = findId('boardDetail');
  if (!box) return;
  if (!p) {
    box.replaceChildren(make('div', 'text-sec small', 'Focus a card to see its details.'));
    return;
  }
  const title = make('h6', 'board-detail-title text-main paper-text', fieldText(p.title) || p.id);
  title.dir = 'auto';
  const author = make('div', 'text-sec small paper-text', fieldText(p.author));
  author.dir = 'auto';
  const meta = make('div', 'text-sec small', [fieldText(p.year), fieldText(p.venue)].filter(Boolean).join(' • '));
  meta.dir = 'auto';
  const source = make('div', 'small', `Source: ${fieldText(p.source) || 'Unknown'}`);
  const reason = exclusionReason(p.tags);
  const parts: HTMLElement[] = [title, author, meta, source];
  if (reason) parts.push(make('div', 'small text-danger', `Excluded: ${reason}`));
  const abstract = make('div', 'board-detail-abstract small paper-text', fieldText(p.abstract));
  abstract.dir = 'auto';
  parts.push(abstract);
  box.replaceChildren(...parts);
}

/** Focuses card `index` of column `c`, drawing it and scrolling it into view first. */
function focusCard(c: Column, index: number): boolean {
  if (!c.papers.length) return false;
  const i = Math.max(0, Math.min(c.papers.length - 1, index));
  if (c.el.classList.contains('collapsed')) c.el.querySelector<HTMLElement>('.kanban-other-toggle')?.click();
  const top = i * CARD_STEP;
  if (top < c.body.scrollTop || top + CARD_STEP > c.body.scrollTop + c.body.clientHeight) {
    c.body.scrollTop = Math.max(0, top - CARD_STEP);
  }
  drawVisible(c);
  const card = c.cards.get(i);
  if (!card) return false;
  card.focus({ preventScroll: true });
  // Sideways too: the column may be beyond the board's visible width.
  card.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  return true;
}

function position(id: string): { c: Column; i: number } | null {
  for (const c of columns ?? []) {
    const i = c.papers.findIndex((p) => p.id === id);
    if (i >= 0) return { c, i };
  }
  return null;
}

function focusAcross(from: Column, index: number, step: 1 | -1): void {
  const cols = (columns ?? []).filter((c) => c.status !== 'other' || !c.el.classList.contains('collapsed'));
  let k = cols.indexOf(from) + step;
  while (k >= 0 && k < cols.length) {
    if (focusCard(cols[k], index)) return;
    k += step;
  }
}

/**
 * Moves by key and then focuses the next card of the column the moved card
 * left (or the one before it, at the end of the column); when that column is
 * empty, the moved card in its new place.
 */
async function moveByKey(id: string, status: Status): Promise<void> {
  const was = position(id);
  const ids = actedOn(id);
  if (!(await movePapers(ids, status))) return;
  if (was && focusCard(was.c, was.i)) return;
  const now = position(id);
  if (now) focusCard(now.c, now.i);
}

async function excludeWithLastReason(id: string): Promise<void> {
  const ids = actedOn(id);
  const reason = lastReason;
  const was = position(id);
  if (!(await movePapers(ids, 'discarded', reason === null))) return;
  if (reason) {
    // The move and its reason are one step for undo.
    const entry = undoStack.pop();
    await saveReason(ids, reason);
    if (entry) undoStack.push(entry);
  }
  if (was && focusCard(was.c, was.i)) return;
  const now = position(id);
  if (now) focusCard(now.c, now.i);
}

// ---- Drag and drop ----

// Only a drag of plain text without files can be a Paper.
function carriesPaper(dt: DataTransfer | null): boolean {
  if (!dt) return false;
  const types = Array.from(dt.types);
  return types.includes('text/plain') && !types.includes('Files');
}

function wireColumn(c: Column): void {
  const lane = c.status;
  if (lane !== 'other') {
    let depth = 0;
    const clear = () => {
      depth = 0;
      c.el.classList.remove('drop-target');
    };
    c.el.addEventListener('dragenter', (e) => {
      if (!carriesPaper(e.dataTransfer)) return;
      e.preventDefault();
      depth++;
      c.el.classList.add('drop-target');
    });
    c.el.addEventListener('dragover', (e) => {
      if (!carriesPaper(e.dataTransfer)) return;
      e.preventDefault();
      e.dataTransfer!.dropEffect = 'move';
    });
    c.el.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      if (depth === 0) c.el.classList.remove('drop-target');
    });
    c.el.addEventListener('drop', (e) => {
      clear();
      if (!carriesPaper(e.dataTransfer) || e.dataTransfer!.files.length) return;
      e.preventDefault();
      const ids = e
        .dataTransfer!.getData('text/plain')
        .split('\n')
        .map((s) => s.trim())
        .filter(Boolean);
      if (ids.length) void movePapers(ids, lane);
    });
  }
  let pending = false;
  c.body.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      drawVisible(c);
    });
  });
  new ResizeObserver(() => drawVisible(c)).observe(c.body);
}

function cardEvent(e: Event): { card: HTMLElement; id: string } | null {
  const card = (e.target as Element).closest<HTMLElement>('.kanban-card');
  const id = card?.dataset.id;
  return card && id !== undefined ? { card, id } : null;
}

function onKey(e: KeyboardEvent): void {
  const hit = cardEvent(e);
  if (!hit) return;
  const { id } = hit;
  const at = position(id);
  const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
  if (e.key === 'Enter') {
    e.preventDefault();
    nav('library');
    void loadLibDetail(id);
    return;
  }
  if (at && plain && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
    e.preventDefault();
    focusCard(at.c, at.i + (e.key === 'ArrowDown' ? 1 : -1));
    return;
  }
  if (at && plain && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) {
    e.preventDefault();
    // In a right-to-left page the arrows point the other way along the row.
    const rtl = getComputedStyle(at.c.el).direction === 'rtl';
    focusAcross(at.c, at.i, (e.key === 'ArrowRight') !== rtl ? 1 : -1);
    return;
  }
  if (at && plain && e.key === ' ') {
    e.preventDefault();
    toggleSelected(id, at.c.status);
    return;
  }
  if (plain && (e.key === 'e' || e.key === 'E')) {
    e.preventDefault();
    void excludeWithLastReason(id);
    return;
  }
  const n = Number(e.key);
  if (Number.isInteger(n) && n >= 1 && n <= STATUSES.length && plain) {
    e.preventDefault();
    void moveByKey(id, STATUSES[n - 1].value);
  }
}

let wired = false;

function wire(): void {
  if (wired) return;
  const board = findId('kanbanBoard');
  if (!board) return;
  wired = true;
  board.addEventListener('dragstart', (e) => {
    const hit = cardEvent(e);
    if (!hit || !e.dataTransfer) return;
    // The drag carries the Paper ids as plain text, one a line, and nothing else.
    e.dataTransfer.clearData();
    e.dataTransfer.setData('text/plain', actedOn(hit.id).join('\n'));
    e.dataTransfer.effectAllowed = 'move';
  });
  board.addEventListener('dragend', () => {
    for (const c of columns ?? []) c.el.classList.remove('drop-target');
  });
  board.addEventListener('click', (e) => {
    const hit = cardEvent(e);
    if (!hit) return;
    const c = laneOf(hit.id);
    if (c && (e.ctrlKey || e.metaKey)) return toggleSelected(hit.id, c.status);
    if (c && e.shiftKey) return selectRange(hit.id, c);
    clearSelection();
    nav('library');
    void loadLibDetail(hit.id);
  });
  board.addEventListener('keydown', onKey);
  board.addEventListener('focusin', (e) => {
    const hit = cardEvent(e);
    if (!hit) return;
    const at = position(hit.id);
    drawDetail(at ? at.c.papers[at.i] : undefined);
  });
  findId('view-kanban')?.addEventListener('keydown', (e) => {
    const t = e.target as HTMLElement;
    if (t.closest('input, textarea, select, [contenteditable="true"]')) return;
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'z') {
      e.preventDefault();
      void undoLastMove();
    } else if (e.key === 'Escape' && selected.size) clearSelection();
  });
  findId('btnExportPrisma')?.addEventListener('click', () => void exportPrismaCounts());
  findId('btnPrismaDiagram')?.addEventListener('click', () => void showPrismaDiagram());
  const sort = findId<HTMLSelectElement>('boardSort');
  if (sort && !sort.options.length) for (const [value, label] of BOARD_SORTS) sort.append(new Option(label, value));
  sort?.addEventListener('change', () => void renderKanban());
  let typing = 0;
  findId('boardFilter')?.addEventListener('input', () => {
    // One redraw per frame while the user types.
    cancelAnimationFrame(typing);
    typing = requestAnimationFrame(() => void renderKanban());
  });
  findId('boardSelection')?.querySelector('button')?.addEventListener('click', clearSelection);
  drawDetail(undefined);
  // The one update channel: changes made elsewhere show at once while the board is open.
  let queued = false;
  onPapersChanged(() => {
    if (queued || !boardShown()) return;
    queued = true;
    // One redraw per frame, however many writes land in it.
    requestAnimationFrame(() => {
      queued = false;
      void renderKanban();
    });
  });
}

/** "Export PRISMA counts": the counts on the board as a CSV download. */
export async function exportPrismaCounts(): Promise<void> {
  const counts = prismaCounts(boardColumns(await readAllPapers()));
  const outcome = await downloadBlob(new Blob([prismaCsv(counts)], { type: 'text/csv;charset=utf-8' }), 'PRISMA_counts.csv');
  if (outcome.ok) {
    showToast(`PRISMA counts exported to ${outcome.file}`);
  } else {
    showToast(`Export failed: ${outcome.error}`);
    debugLog(`PRISMA export failed: ${outcome.error}`, 'err');
  }
}
