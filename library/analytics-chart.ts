// The analytics charts. Loaded on first use only, so Chart.js stays out of
// the start-up bundle.

import {
  Chart,
  BarController,
  BarElement,
  CategoryScale,
  LinearScale,
  Tooltip,
  Legend,
  type ChartEvent,
  type ActiveElement,
} from 'chart.js';
import type { Series } from './analytics-series.ts';

// The legend shows each chart's series label ("Citations").
Chart.register(BarController, BarElement, CategoryScale, LinearScale, Tooltip, Legend);

/** Above this many bars nothing is animated: each frame would redraw them all. */
const ANIMATE_UP_TO = 500;

/** Called with the index of the bar clicked. */
export type OnBar = (index: number) => void;

// A click on a bar (or in its column) hands its index on; the pointer shows that bars can be clicked.
function barClicks(onBar: OnBar | undefined) {
  if (!onBar) return {};
  return {
    onClick: (_e: ChartEvent, items: ActiveElement[]) => {
      if (items.length) onBar(items[0].index);
    },
    onHover: (e: ChartEvent, items: ActiveElement[]) => {
      const target = e.native?.target;
      if (target instanceof HTMLElement) target.style.cursor = items.length ? 'pointer' : '';
    },
    interaction: { mode: 'index' as const, intersect: false },
  };
}

/** Removes whatever chart is drawn on `canvas`. */
export function clearChart(canvas: HTMLCanvasElement): void {
  Chart.getChart(canvas)?.destroy();
}

/** One bar per Paper: its citations, labelled by the start of its title; the tooltip names the whole title. */
export function drawCitationChart(canvas: HTMLCanvasElement, s: Series, onBar?: OnBar): Chart {
  clearChart(canvas);
  return new Chart(canvas, {
    type: 'bar',
    // Points are handed over already parsed (x is the bar's index): parsing bare values
    // looks each label up in the whole label list, which is quadratic in the number of bars.
    data: {
      labels: s.labels,
      datasets: [{ label: 'Citations', data: s.values.map((y, x) => ({ x, y })), backgroundColor: '#f59e0b' }],
    },
    options: {
      responsive: true,
      ...barClicks(onBar),
      parsing: false,
      normalized: true,
      animation: s.values.length > ANIMATE_UP_TO ? false : undefined,
      plugins: {
        tooltip: {
          callbacks: { title: (items) => (items.length ? s.titles[items[0].dataIndex] || s.labels[items[0].dataIndex] : '') },
        },
      },
      scales: {
        // Tick widths are measured on a sample only: measuring 10,000 labels holds the page still.
        x: { ticks: { color: '#a1a1aa', autoSkip: true, sampleSize: 50, maxRotation: 60 }, grid: { display: false } },
        y: { beginAtZero: true, ticks: { color: '#a1a1aa' }, grid: { color: 'rgba(161, 161, 170, 0.15)' } },
      },
    },
  });
}

/** Papers per year. */
export function drawYearsChart(canvas: HTMLCanvasElement, counts: ReadonlyArray<[number, number]>, onBar?: OnBar): Chart {
  clearChart(canvas);
  return new Chart(canvas, {
    type: 'bar',
    data: {
      labels: counts.map(([y]) => String(y)),
      datasets: [{ label: 'Papers', data: counts.map(([, n]) => n), backgroundColor: '#10b981' }],
    },
    options: {
      responsive: true,
      ...barClicks(onBar),
      aspectRatio: 3,
      scales: {
        x: { ticks: { color: '#a1a1aa', autoSkip: true, sampleSize: 50 }, grid: { display: false } },
        y: { beginAtZero: true, ticks: { color: '#a1a1aa', precision: 0 }, grid: { color: 'rgba(161, 161, 170, 0.15)' } },
      },
    },
  });
}

/** The chart on `canvas` as a PNG, on `background` (a canvas is transparent; a report page is not). */
export function chartPng(canvas: HTMLCanvasElement, background: string): Promise<Blob> {
  const out = document.createElement('canvas');
  out.width = canvas.width;
  out.height = canvas.height;
  const ctx = out.getContext('2d');
  if (!ctx) return Promise.reject(new Error('no drawing surface'));
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, out.width, out.height);
  ctx.drawImage(canvas, 0, 0);
  return new Promise((resolve, reject) =>
    out.toBlob((b) => (b ? resolve(b) : reject(new Error('the image could not be encoded'))), 'image/png'),
  );
}
