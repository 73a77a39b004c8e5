// Global Search: one query to Semantic Scholar (through the relays) and
// Crossref (directly), merged, filtered, charted and drawn as cards.
//
// Overlapping searches are not cancelled, but only the newest one started
// replaces the badges, the last results, the chart and the cards: an older
// search that finishes later would show the previous query's results under
// the new one, so it ends without drawing.

import { debugLog, savePaper, settings, byId, make, alertBox, spinnerBox, type Candidate } from '../workspace/index.ts';

const waiting = () =>
  spinnerBox('Engaging Dual-Core Engines...', {
    wrap: 'text-center text-muted search-waiting',
    spinner: 'spinner-border text-warning',
    text: 'mt-2',
  });
import { smartFetchJSON } from './smart-fetch.ts';
import { s2SearchAddress, crossrefWorksAddress } from './service-requests.ts';
import { mergeSearchAnswers } from './mappings.ts';
import { applyFilters, yearCounts } from './result-filter.ts';
import { resultCard } from './result-card.ts';
import { deepScanPaper } from './deep-scan.ts';
import type { YearChart } from './year-chart.ts';

let lastResults: Candidate[] = [];
// The candidates drawn by the last filterResults, for a click on the chart.
let shownResults: readonly Candidate[] = [];
let chart: YearChart | null = null;
// Only the latest timeline request draws, however the chart module's loading interleaves.
let timelineRequest = 0;
let newestSearch = 0;

function badge(ok: boolean, okText: string, errIcon: string, errText: string): HTMLElement {
  const b = document.createElement('span');
  b.className = `api-status ${ok ? 'api-ok' : 'api-err'}`;
  const icon = document.createElement('i');
  icon.className = `bi ${ok ? 'bi-check-circle-fill' : errIcon}`;
  b.append(icon, ok ? okText : errText);
  return b;
}

function showBadges(s2HasData: boolean, crossrefHasData: boolean): void {
  const bar = byId('apiStatusBar');
  bar.replaceChildren(
    badge(s2HasData, 'Semantic Scholar', 'bi-exclamation-triangle-fill', 'Semantic Scholar (Limit)'),
    badge(crossrefHasData, 'Crossref', 'bi-x-circle-fill', 'Crossref'),
  );
  bar.classList.remove('hidden');
}

// The direct Crossref request: data only for a 2xx answer whose body parses.
async function fetchDirectJson(address: string): Promise<unknown> {
  try {
    const res = await fetch(address);
    if (!res.ok) return null;
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

/** Runs the query of the query field against both services and draws the results. */
export async function runGlobalSearch(): Promise<void> {
  const query = byId<HTMLInputElement>('searchQuery').value;
  if (query === '') return;
  const mine = ++newestSearch;
  debugLog(`Searching Global Index: ${query}`, 'info');
  byId('searchResults').replaceChildren(waiting());
  byId('apiStatusBar').classList.add('hidden');
  byId('timelineArea').classList.add('hidden');

  const s = settings();
  const [s2, crossref] = await Promise.all([
    smartFetchJSON(s2SearchAddress(s.semanticScholar, query)),
    fetchDirectJson(crossrefWorksAddress(s.crossref, query)),
  ]);
  if (mine !== newestSearch) return;

  showBadges(s2 !== null, crossref !== null);
  const merged = mergeSearchAnswers(s2, crossref);
  lastResults = merged;
  debugLog(`Found ${merged.length} results`, 'info');
  if (merged.length === 0) {
    byId('searchResults').replaceChildren(alertBox('danger', 'No data retrieved.', ''));
    return;
  }
  filterResults();
}

/** Redraws the cards and the chart from the last results, the year fields and the sort choice. */
export function filterResults(): void {
  const list = applyFilters(lastResults, {
    start: byId<HTMLInputElement>('filterStartYear').value,
    end: byId<HTMLInputElement>('filterEndYear').value,
    sort: byId<HTMLSelectElement>('filterSort').value,
  });
  const area = byId('searchResults');
  area.replaceChildren();
  if (list.length === 0) {
    area.append(alertBox('secondary', 'No results match filters.', ''));
    return;
  }
  shownResults = list;
  void renderTimeline(list);
  area.append(...list.map((p) => resultCard(p, CARD_ACTIONS)));
}

const CARD_ACTIONS = { save: savePaper, deepScan: deepScanPaper };

/** Lists the shown results of `year` alone, under a line that leads back to all of them. */
function showYear(year: number): void {
  const list = shownResults.filter((p) => p.year === year);
  const area = byId('searchResults');
  const head = make('div', 'year-only text-sec small');
  const all = make('button', 'btn btn-sm btn-link', 'Show all results');
  all.type = 'button';
  all.addEventListener('click', () => filterResults());
  head.append(`${list.length} ${list.length === 1 ? 'result' : 'results'} from ${year}`, all);
  area.replaceChildren(head, ...list.map((p) => resultCard(p, CARD_ACTIONS)));
}

/** Draws the year chart of `data`, replacing the previous one. */
export async function renderTimeline(data: readonly Candidate[]): Promise<void> {
  byId('timelineArea').classList.remove('hidden');
  const counts = yearCounts(data);
  const canvas = byId<HTMLCanvasElement>('timelineChart');
  canvas.setAttribute(
    'aria-label',
    `Papers per year: ${counts.length ? counts.map(([y, n]) => `${y} (${n})`).join(', ') : 'none'}`,
  );
  const request = ++timelineRequest;
  const { drawYearChart } = await import('./year-chart.ts');
  if (request !== timelineRequest) return;
  chart?.destroy();
  chart = drawYearChart(canvas, counts, showYear);
}

/** Connects the query row and the filter bar. */
export function wireGlobalSearch(): void {
  byId('btnSearch').addEventListener('click', () => void runGlobalSearch());
  byId('searchQuery').addEventListener('keydown', (e) => {
    // Enter that ends an input method's composition is not a search.
    if (e.key === 'Enter' && !e.isComposing) void runGlobalSearch();
  });
  byId('btnApplyFilters').addEventListener('click', () => filterResults());
}
