// Library analytics: the citations of every Paper as bars, and Papers per
// year. Drawn from the store on entry and after every store change while the
// view is shown. Visits may overlap; only the newest one started draws, and
// it first removes whatever chart the surface holds, so there is never more
// than one chart on it.

import {
  readAllPapers,
  onPapersChanged,
  findId,
  debugLog,
  showToast,
  downloadBlob,
  make,
  fieldText,
  nav,
  type Paper,
} from '../workspace/index.ts';
import { citationSeries, topCited, papersPerYear } from './analytics-series.ts';
import { loadLibDetail } from './detail-panel.ts';
import { shownLibraryPapers } from './library-list.ts';

const TOP = 50;
// Papers of a clicked year listed at once; the rest are counted.
const YEAR_LIST_MAX = 100;

let generation = 0;
let wired = false;
// What the charts show, for their clicks: the Papers behind the bars, and every Paper by year.
let charted: readonly Paper[] = [];
let byYear = new Map<number, Paper[]>();

/** The search services' citation lookup, handed in at start-up (the library does not search). */
export type CitationRefresher = (
  papers: readonly Paper[],
  progress: (done: number, total: number) => void,
  signal: AbortSignal,
) => Promise<{ updated: number; unchanged: number; noIdentifier: number; failed: number; stopped: boolean; refused: boolean }>;

let refresher: CitationRefresher | null = null;
let running: AbortController | null = null;

export function setCitationRefresher(fn: CitationRefresher): void {
  refresher = fn;
}

function openPaper(id: string): void {
  nav('library');
  void loadLibDetail(id);
}

function listYear(year: number): void {
  const box = findId('yearPapers');
  if (!box) return;
  const list = byYear.get(year) ?? [];
  const items = list.slice(0, YEAR_LIST_MAX).map((p) => {
    const b = make('button', 'btn btn-link btn-sm year-paper paper-text', fieldText(p.title) || p.id);
    b.type = 'button';
    b.dir = 'auto';
    b.addEventListener('click', () => openPaper(p.id));
    return b;
  });
  const more = list.length > YEAR_LIST_MAX ? [make('div', 'text-sec small', `… and ${list.length - YEAR_LIST_MAX} more`)] : [];
  box.replaceChildren(
    make('div', 'text-sec', `${year}: ${list.length} ${list.length === 1 ? 'Paper' : 'Papers'}`),
    ...items,
    ...more,
  );
}

async function saveChartPng(button: HTMLElement): Promise<void> {
  const canvas = findId<HTMLCanvasElement>(button.dataset.chart ?? '');
  if (!canvas || !canvas.width) return;
  try {
    const { chartPng } = await import('./analytics-chart.ts');
    const card = canvas.closest('.analytics-card') ?? document.body;
    const blob = await chartPng(canvas, getComputedStyle(card).backgroundColor || '#18181b');
    const outcome = await downloadBlob(blob, button.dataset.file ?? 'chart.png');
    if (outcome.ok) showToast(`Chart saved as ${outcome.file}`);
    else {
      showToast(`Export failed: ${outcome.error}`);
      debugLog(`Chart export failed: ${outcome.error}`, 'err');
    }
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Export failed: ${msg}`);
    debugLog(`Chart export failed: ${msg}`, 'err');
  }
}

function refreshSummary(r: Awaited<ReturnType<CitationRefresher>>): string {
  const parts = [`${r.updated} updated`, `${r.unchanged} unchanged`];
  if (r.noIdentifier) parts.push(`${r.noIdentifier} without an id or DOI`);
  if (r.failed) parts.push(`${r.failed} not answered`);
  const head = r.refused
    ? 'Citation refresh ended: the service kept refusing. Try again later'
    : r.stopped
      ? 'Citation refresh stopped'
      : 'Citation counts refreshed';
  return `${head}: ${parts.join(', ')}`;
}

/** "Refresh citation counts" for every Paper or those the library list shows, with progress and a stop. */
async function refreshCitations(): Promise<void> {
  if (!refresher || running) return;
  const scope = findId<HTMLSelectElement>('refreshScope')?.value;
  const papers = scope === 'search' ? await shownLibraryPapers() : await readAllPapers();
  const box = findId('refreshProgress');
  const bar = box?.querySelector<HTMLElement>('.progress-bar');
  const text = box?.querySelector<HTMLElement>('.refresh-text');
  const button = findId<HTMLButtonElement>('btnRefreshCitations');
  const ctl = new AbortController();
  running = ctl;
  if (button) button.disabled = true;
  box?.classList.remove('hidden');
  const progress = (done: number, total: number) => {
    const pct = total ? Math.round((done * 100) / total) : 100;
    if (bar) bar.style.width = `${pct}%`;
    box?.querySelector('.progress')?.setAttribute('aria-valuenow', String(pct));
    if (text) text.textContent = `${done} of ${total} looked up`;
  };
  try {
    const result = await refresher(papers, progress, ctl.signal);
    const msg = refreshSummary(result);
    showToast(msg);
    debugLog(msg, result.refused ? 'warn' : 'info');
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Citation refresh failed: ${msg}`);
    debugLog(`Citation refresh failed: ${msg}`, 'err');
  } finally {
    running = null;
    if (button) button.disabled = false;
    box?.classList.add('hidden');
  }
}

function viewShown(): boolean {
  const view = findId('view-analytics');
  return !!view && !view.classList.contains('hidden');
}

function wire(): void {
  if (wired) return;
  wired = true;
  findId('analyticsTop50')?.addEventListener('change', () => void renderAnalytics());
  for (const b of document.querySelectorAll<HTMLElement>('#view-analytics .chart-png'))
    b.addEventListener('click', () => void saveChartPng(b));
  findId('btnRefreshCitations')?.addEventListener('click', () => void refreshCitations());
  findId('btnStopRefresh')?.addEventListener('click', () => running?.abort());
  let queued = false;
  onPapersChanged(() => {
    if (queued || !viewShown()) return;
    queued = true;
    // One redraw per frame, however many writes land in it.
    requestAnimationFrame(() => {
      queued = false;
      void renderAnalytics();
    });
  });
}

/**
 * Starts loading the chart library when the pointer reaches the sidebar's
 * "Analytics" entry, so the first visit does not wait for it.
 */
export function preloadChartsOnHover(): void {
  findId('nav-analytics')?.addEventListener('pointerenter', () => void import('./analytics-chart.ts').catch(() => {}), {
    once: true,
  });
}

/** Reads the store and redraws the citation chart (all Papers, or the 50 most cited) and the year chart. */
export async function renderAnalytics(): Promise<void> {
  const canvas = findId<HTMLCanvasElement>('impactChart');
  const years = findId<HTMLCanvasElement>('yearsChart');
  if (!canvas || !years) return;
  wire();
  const mine = ++generation;
  const papers = await readAllPapers();
  if (mine !== generation) return;
  const charts = await import('./analytics-chart.ts');
  if (mine !== generation) return;
  const empty = papers.length === 0;
  findId('analyticsEmpty')?.classList.toggle('hidden', !empty);
  if (empty) {
    canvas.setAttribute('aria-label', 'No Papers yet.');
    years.setAttribute('aria-label', 'No Papers yet.');
    charts.clearChart(canvas);
    charts.clearChart(years);
    return;
  }
  const top = findId<HTMLInputElement>('analyticsTop50')?.checked ?? false;
  charted = top ? topCited(papers, TOP) : papers;
  const series = citationSeries(charted);
  const perYear = papersPerYear(papers);
  byYear = new Map();
  for (const p of papers) {
    const y = typeof p.year === 'number' ? p.year : Number(p.year);
    const list = byYear.get(y);
    if (list) list.push(p);
    else byYear.set(y, [p]);
  }
  canvas.setAttribute(
    'aria-label',
    `${top ? `Citations of the ${TOP} most cited Papers` : 'Citations per Paper'}: ${series.values.length} ${series.values.length === 1 ? 'bar' : 'bars'}`,
  );
  years.setAttribute('aria-label', `Papers per year: ${perYear.map(([y, n]) => `${y} (${n})`).join(', ') || 'none'}`);
  try {
    const shown = charted;
    charts.drawCitationChart(canvas, series, (i) => shown[i] && openPaper(shown[i].id));
    charts.drawYearsChart(years, perYear, (i) => perYear[i] && listYear(perYear[i][0]));
  } catch (err) {
    debugLog(`Analytics: ${err instanceof Error ? err.message : String(err)}`, 'err');
  }
}
