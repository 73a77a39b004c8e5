// Library analytics: the citations of every Paper as bars, and Papers per
// year. Drawn from the store on entry and after every store change while the
// view is shown. Visits may overlap; only the newest one started draws, and
// it first removes whatever chart the surface holds, so there is never more
// than one chart on it.

import { readAllPapers, onPapersChanged, findId, debugLog } from '../workspace/index.ts';
import { citationSeries, topCited, papersPerYear } from './analytics-series.ts';

const TOP = 50;

let generation = 0;
let wired = false;

function viewShown(): boolean {
  const view = findId('view-analytics');
  return !!view && !view.classList.contains('hidden');
}

function wire(): void {
  if (wired) return;
  wired = true;
  findId('analyticsTop50')?.addEventListener('change', () => void renderAnalytics());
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
  const series = citationSeries(top ? topCited(papers, TOP) : papers);
  const perYear = papersPerYear(papers);
  canvas.setAttribute(
    'aria-label',
    `${top ? `Citations of the ${TOP} most cited Papers` : 'Citations per Paper'}: ${series.values.length} ${series.values.length === 1 ? 'bar' : 'bars'}`,
  );
  years.setAttribute('aria-label', `Papers per year: ${perYear.map(([y, n]) => `${y} (${n})`).join(', ') || 'none'}`);
  try {
    charts.drawCitationChart(canvas, series);
    charts.drawYearsChart(years, perYear);
  } catch (err) {
    debugLog(`Analytics: ${err instanceof Error ? err.message : String(err)}`, 'err');
  }
}
