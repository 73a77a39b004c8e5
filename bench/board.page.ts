// Runs inside the Workspace page (the runner injects it): times the PRISMA
// board and the analytics chart at a given library size, beside the forms
// first described (every redraw rebuilds all columns and cards; the chart
// drawn with the chart library's defaults).

import { Chart, BarController, BarElement, CategoryScale, LinearScale, Tooltip, Legend } from 'chart.js';
import type { Paper } from '../workspace/paper.ts';

Chart.register(BarController, BarElement, CategoryScale, LinearScale, Tooltip, Legend);

type Store = {
  bulkUpsertPapers(list: Paper[]): Promise<void>;
  readAllPapers(): Promise<readonly Paper[]>;
  updatePaperFields(id: string, f: Partial<Paper>): Promise<void>;
};
const store = (): Store => (window as unknown as { __lumeo: Store }).__lumeo;
const nav = (id: string) => (window as unknown as { nav(id: string): void }).nav(id);

const STATUS = ['toread', 'reading', 'analyzed', 'discarded'];
const SOURCES = ['Semantic Scholar', 'Crossref', 'sid.ir', 'Ganjoor', 'Visual Vorazoz'];

function afterPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(null);
    }),
  );
}

// Long tasks seen while `work` runs: their count and the longest.
async function withLongTasks<T>(work: () => Promise<T>): Promise<{ result: T; longTasks: number; longest: number }> {
  const seen: number[] = [];
  const po = new PerformanceObserver((list) => list.getEntries().forEach((e) => seen.push(e.duration)));
  po.observe({ type: 'longtask', buffered: false });
  const result = await work();
  await afterPaint();
  await new Promise((r) => setTimeout(r, 50));
  po.disconnect();
  return { result, longTasks: seen.length, longest: seen.length ? Math.max(...seen) : 0 };
}

async function seed(n: number): Promise<void> {
  const list: Paper[] = [];
  for (let i = 0; i < n; i++) {
    list.push({
      id: `S2-${String(i).padStart(6, '0')}`,
      title: `Paper ${i} on graph methods for citation analysis in Persian literature`,
      author: `Author ${i % 97}`,
      year: 1990 + (i % 35),
      source: SOURCES[i % SOURCES.length],
      status: STATUS[i % 4],
      citations: (i * 7919) % 1000,
      timestamp: i,
    });
  }
  await store().bulkUpsertPapers(list);
}

function countsSum(): number {
  return Array.from(document.querySelectorAll('.kanban-count')).reduce((s, el) => s + Number(el.textContent), 0);
}

/** From nav('kanban') until the board is drawn and laid out (includes the 50 ms entry delay). */
async function boardEntry(n: number): Promise<{ ms: number; renderMs: number; elements: number }> {
  nav('search');
  await afterPaint();
  const board = document.getElementById('kanbanBoard')!;
  // The first visit of a fresh page: the counts read n once the board is drawn.
  const t0 = performance.now();
  let drawnAt = 0;
  const mo = new MutationObserver(() => {
    if (!drawnAt && countsSum() === n) drawnAt = performance.now();
  });
  mo.observe(board, { childList: true, subtree: true, characterData: true });
  nav('kanban');
  while (!drawnAt) await new Promise((r) => setTimeout(r, 1));
  mo.disconnect();
  void board.offsetHeight;
  const laid = performance.now();
  return { ms: laid - t0, renderMs: laid - drawnAt, elements: document.getElementsByTagName('*').length };
}

/** A drop on "Reading" of the first "To Read" card until it shows in "Reading". */
async function drop(): Promise<number> {
  const card = document.querySelector<HTMLElement>('.kanban-col[data-status="toread"] .kanban-card');
  const id = card!.dataset.id!;
  const target = document.querySelector('.kanban-col[data-status="reading"] .kanban-col-body')!;
  const dt = new DataTransfer();
  dt.setData('text/plain', id);
  const t0 = performance.now();
  const shown = new Promise<void>((resolve) => {
    const check = () => {
      if (document.querySelector(`.kanban-col[data-status="reading"] .kanban-card[data-id="${id}"]`)) resolve();
      else requestAnimationFrame(check);
    };
    check();
  });
  for (const type of ['dragenter', 'dragover', 'drop'])
    target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
  await shown;
  void document.body.offsetHeight;
  return performance.now() - t0;
}

/** The board as first described: every card of every column built and laid out. */
async function fullRebuild(): Promise<number> {
  const t0 = performance.now();
  const papers = await store().readAllPapers();
  const board = document.getElementById('kanbanBoard')!;
  const cols = STATUS.map((s) => {
    const col = document.createElement('div');
    col.className = 'kanban-col';
    col.dataset.status = s;
    const header = document.createElement('div');
    header.className = `kanban-col-header st-${s}`;
    const body = document.createElement('div');
    body.className = 'kanban-col-body';
    const list = papers.filter((p) => (p.status || 'toread') === s);
    header.textContent = `${s} ${list.length}`;
    for (const p of list) {
      const card = document.createElement('div');
      card.className = 'kanban-card';
      card.style.position = 'relative';
      card.style.marginBottom = '8px';
      card.draggable = true;
      card.dataset.id = p.id;
      const t = document.createElement('div');
      t.className = 'kanban-card-title';
      t.textContent = String(p.title ?? '');
      const a = document.createElement('div');
      a.className = 'kanban-card-author';
      a.textContent = String(p.author ?? '');
      const m = document.createElement('div');
      m.className = 'kanban-card-meta';
      const y = document.createElement('span');
      y.className = 'badge';
      y.textContent = String(p.year ?? '');
      const so = document.createElement('span');
      so.className = 'badge';
      so.textContent = String(p.source ?? 'Unknown').slice(0, 8);
      m.append(y, so);
      card.append(t, a, m);
      body.append(card);
    }
    col.append(header, body);
    return col;
  });
  board.replaceChildren(...cols);
  void board.offsetHeight;
  return performance.now() - t0;
}

/** As first described: a drop writes the status and then rebuilds every column. */
async function fullDrop(): Promise<number> {
  const id = document.querySelector<HTMLElement>('.kanban-col[data-status="toread"] .kanban-card')!.dataset.id!;
  const t0 = performance.now();
  await store().updatePaperFields(id, { status: 'reading' });
  await fullRebuild();
  return performance.now() - t0;
}

function painted(canvas: HTMLCanvasElement): boolean {
  if (!canvas.width || !canvas.height) return false;
  const ctx = canvas.getContext('2d')!;
  const px = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  for (let i = 3; i < px.length; i += 64) if (px[i] > 0) return true;
  return false;
}

/** From nav('analytics') until the citation chart is painted. */
async function analyticsEntry(): Promise<{ ms: number; longTasks: number; longest: number }> {
  nav('search');
  await afterPaint();
  const canvas = document.getElementById('impactChart') as HTMLCanvasElement;
  Chart.getChart(canvas)?.destroy();
  const { result, longTasks, longest } = await withLongTasks(async () => {
    const t0 = performance.now();
    nav('analytics');
    for (;;) {
      await afterPaint();
      if (painted(canvas)) return performance.now() - t0;
    }
  });
  return { ms: result, longTasks, longest };
}

/** The chart as first described: the library's defaults (animated, every label measured). */
async function analyticsDefaults(): Promise<{ ms: number; longTasks: number; longest: number }> {
  const canvas = document.getElementById('impactChart') as HTMLCanvasElement;
  const papers = await store().readAllPapers();
  const { result, longTasks, longest } = await withLongTasks(async () => {
    const t0 = performance.now();
    Chart.getChart(canvas)?.destroy();
    const chart = new Chart(canvas, {
      type: 'bar',
      data: {
        labels: papers.map((p) => `${String(p.title ?? '').slice(0, 20)}...`),
        datasets: [{ label: 'Citations', data: papers.map((p) => p.citations ?? 0), backgroundColor: '#f59e0b' }],
      },
      options: { responsive: true },
    });
    void chart;
    for (;;) {
      await afterPaint();
      if (painted(canvas)) break;
    }
    const visible = performance.now() - t0;
    // Let the default animation run its course inside the long-task window.
    await new Promise((r) => setTimeout(r, 1200));
    return visible;
  });
  return { ms: result, longTasks, longest };
}

(window as unknown as { __bench: unknown }).__bench = {
  seed,
  boardEntry,
  drop,
  fullRebuild,
  fullDrop,
  analyticsEntry,
  analyticsDefaults,
  withLongTasks,
};
