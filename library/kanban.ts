// The PRISMA board: one column per status, one card per Paper, PRISMA
// counts above. Drawn from the store on entry, after each move and after
// every store change while the board is shown.
//
// Redraws may overlap (a drop while the entry redraw is pending); only the
// newest one started draws. The four columns are built once and kept, so each
// keeps its scroll position; only the cards in view are in the document
// (every card has the same height and a spacer gives a column its length),
// so a 10,000-Paper board stays light to draw and to drag over.
//
// A drop moves a Paper only when the drag carries plain text naming a stored
// Paper and no files; anything else changes nothing and says nothing. A move
// never discards unsaved notes or metadata edits in the library detail panel:
// while the panel holds some, it is not redrawn.

import {
  readAllPapers,
  getPaper,
  updatePaperFields,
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
import {
  boardColumns,
  sourceBadge,
  prismaCounts,
  prismaCsv,
  withExclusionTag,
  cleanReason,
  EXCLUSION_REASONS,
  type PrismaCounts,
} from './board-columns.ts';

/** Height of one card plus the space below it, in pixels. */
const CARD_STEP = 88;
/** Cards drawn above and below the visible ones. */
const OVERSCAN = 4;
/** Cards drawn while a column has no size yet (its view is hidden). */
const CARDS_WITHOUT_SIZE = 20;

interface Column {
  status: Status;
  el: HTMLElement;
  count: HTMLElement;
  body: HTMLElement;
  spacer: HTMLElement;
  papers: readonly Paper[];
  cards: Map<number, HTMLElement>;
}

let columns: Column[] | null = null;
let generation = 0;

function boardShown(): boolean {
  const view = findId('view-kanban');
  return !!view && !view.classList.contains('hidden');
}

function buildColumns(board: HTMLElement): Column[] {
  const built = STATUSES.map((s, i): Column => {
    const el = make('div', 'kanban-col');
    el.dataset.status = s.value;
    const header = make('div', `kanban-col-header ${s.style}`);
    const count = make('span', 'badge bg-secondary kanban-count', '0');
    header.append(make('span', 'kanban-col-title', s.label), count);
    const body = make('div', 'kanban-col-body');
    body.setAttribute('aria-label', `${s.label} (key ${i + 1})`);
    const spacer = make('div', 'kanban-spacer');
    body.append(spacer);
    el.append(header, body);
    return { status: s.value, el, count, body, spacer, papers: [], cards: new Map() };
  });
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

function fillColumn(c: Column, papers: readonly Paper[]): void {
  const focusedId = (document.activeElement as HTMLElement | null)?.closest?.('.kanban-card')?.getAttribute('data-id') ?? null;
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
      ? `${c.notShown} ${c.notShown === 1 ? 'Paper' : 'Papers'} with another status ${c.notShown === 1 ? 'is' : 'are'} not shown`
      : '';
    note.classList.toggle('hidden', c.notShown === 0);
  }
}

/** Reads the store and redraws the board: counts, four columns and their cards. */
export async function renderKanban(): Promise<void> {
  const board = findId('kanbanBoard');
  if (!board) return;
  wire();
  const mine = ++generation;
  const papers = await readAllPapers();
  if (mine !== generation) return;
  columns ??= buildColumns(board);
  const layout = boardColumns(papers);
  for (const c of columns) fillColumn(c, layout.columns[c.status]);
  drawCounts(prismaCounts(layout));
}

/**
 * Moves Paper `id` to column `status`: writes the status, tells the user,
 * redraws the board and then shows the Paper in the library detail panel (as
 * a status change there does), unless the panel holds unsaved edits. An id
 * that names no stored Paper changes nothing.
 */
async function movePaper(id: string, status: Status): Promise<boolean> {
  if (!(await getPaper(id))) return false;
  await updatePaperFields(id, { status });
  showToast('Status Updated');
  // The board first: loading the panel reads every Paper's notes for its links.
  await renderKanban();
  if (!hasUnsavedEdits()) void loadLibDetail(id);
  if (status === 'discarded') offerExclusionReason(id);
  else closeExclusionPrompt();
  return true;
}

function closeExclusionPrompt(): void {
  const box = findId('exclusionPrompt');
  box?.replaceChildren();
  box?.classList.add('hidden');
}

async function saveReason(id: string, reason: string): Promise<void> {
  closeExclusionPrompt();
  const clean = cleanReason(reason);
  if (!clean) return;
  const p = await getPaper(id);
  if (!p) return;
  await updatePaperFields(id, { tags: withExclusionTag(p.tags, clean) });
  showToast(`Excluded: ${clean}`);
  // The panel shows this Paper since the drop; redraw it so its tags are current.
  if (!hasUnsavedEdits()) void loadLibDetail(id);
}

function offerExclusionReason(id: string): void {
  const box = findId('exclusionPrompt');
  if (!box) return;
  void getPaper(id).then((p) => {
    if (!p) return;
    const title = fieldText(p.title) || id;
    const buttons = EXCLUSION_REASONS.map((r) => {
      const b = make('button', 'btn btn-sm btn-outline-danger exclusion-reason', r);
      b.type = 'button';
      b.addEventListener('click', () => void saveReason(id, r));
      return b;
    });
    const other = make('input', 'form-control lumeo-input exclusion-other');
    other.type = 'text';
    other.placeholder = 'Other reason...';
    other.setAttribute('aria-label', 'Other reason');
    const save = make('button', 'btn btn-sm btn-danger', 'Save Reason');
    save.type = 'button';
    save.addEventListener('click', () => void saveReason(id, other.value));
    other.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !e.isComposing) void saveReason(id, other.value);
      if (e.key === 'Escape') closeExclusionPrompt();
    });
    const skip = make('button', 'btn btn-sm btn-outline-secondary', 'Skip');
    skip.type = 'button';
    skip.addEventListener('click', closeExclusionPrompt);
    const label = make('span', 'text-sec');
    label.append('Why was ', make('b', 'text-main paper-text', title), ' excluded?');
    box.replaceChildren(label, ...buttons, other, save, skip);
    box.classList.remove('hidden');
  });
}

// Only a drag of plain text without files can be a Paper.
function carriesPaper(dt: DataTransfer | null): boolean {
  if (!dt) return false;
  const types = Array.from(dt.types);
  return types.includes('text/plain') && !types.includes('Files');
}

function wireColumn(c: Column): void {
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
    const id = e.dataTransfer!.getData('text/plain');
    if (id) void movePaper(id, c.status);
  });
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

let wired = false;

function wire(): void {
  if (wired) return;
  const board = findId('kanbanBoard');
  if (!board) return;
  wired = true;
  board.addEventListener('dragstart', (e) => {
    const card = (e.target as Element).closest<HTMLElement>('.kanban-card');
    if (!card || card.dataset.id === undefined || !e.dataTransfer) return;
    // The drag carries the Paper id as plain text and nothing else.
    e.dataTransfer.clearData();
    e.dataTransfer.setData('text/plain', card.dataset.id);
    e.dataTransfer.effectAllowed = 'move';
  });
  board.addEventListener('dragend', () => {
    for (const c of columns ?? []) c.el.classList.remove('drop-target');
  });
  board.addEventListener('click', (e) => {
    const card = (e.target as Element).closest<HTMLElement>('.kanban-card');
    if (card?.dataset.id === undefined) return;
    nav('library');
    void loadLibDetail(card.dataset.id);
  });
  board.addEventListener('keydown', (e) => {
    const card = (e.target as Element).closest<HTMLElement>('.kanban-card');
    const id = card?.dataset.id;
    if (id === undefined) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      nav('library');
      void loadLibDetail(id);
      return;
    }
    const n = Number(e.key);
    if (Number.isInteger(n) && n >= 1 && n <= STATUSES.length && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      void moveByKey(id, STATUSES[n - 1].value);
    }
  });
  findId('btnExportPrisma')?.addEventListener('click', () => void exportPrismaCounts());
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

// Keyboard moves follow the card into its new column, so the user can go on from there.
async function moveByKey(id: string, status: Status): Promise<void> {
  if (!(await movePaper(id, status))) return;
  const c = columns?.find((col) => col.status === status);
  if (!c) return;
  const i = c.papers.findIndex((p) => p.id === id);
  if (i < 0) return;
  const top = i * CARD_STEP;
  if (top < c.body.scrollTop || top + CARD_STEP > c.body.scrollTop + c.body.clientHeight) {
    c.body.scrollTop = Math.max(0, top - CARD_STEP);
    drawVisible(c);
  }
  c.spacer.querySelector<HTMLElement>(`.kanban-card[data-id="${CSS.escape(id)}"]`)?.focus();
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
