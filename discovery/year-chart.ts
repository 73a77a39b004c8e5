// The search view's year histogram. Loaded on first use only, so Chart.js
// stays out of the start-up bundle.

import { Chart, BarController, BarElement, CategoryScale, LinearScale, Tooltip } from 'chart.js';

Chart.register(BarController, BarElement, CategoryScale, LinearScale, Tooltip);

export type YearChart = Chart<'bar', number[], string>;

/** Draws one bar per year on `canvas`, filling its area; no legend, no axes. A click on a bar hands its year to `onYear`. */
export function drawYearChart(
  canvas: HTMLCanvasElement,
  counts: ReadonlyArray<[number, number]>,
  onYear?: (year: number) => void,
): YearChart {
  return new Chart(canvas, {
    type: 'bar',
    data: {
      labels: counts.map(([year]) => String(year)),
      datasets: [{ label: 'Papers', data: counts.map(([, n]) => n), backgroundColor: '#f59e0b', borderRadius: 3 }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      onClick: (_e, items) => {
        if (items.length && onYear) onYear(counts[items[0].index][0]);
      },
      onHover: (e, items) => {
        const target = e.native?.target;
        if (target instanceof HTMLElement) target.style.cursor = items.length ? 'pointer' : '';
      },
      plugins: { legend: { display: false }, tooltip: { enabled: true } },
      scales: {
        x: { display: false, grid: { display: false } },
        y: { display: false, beginAtZero: true, grid: { display: false } },
      },
    },
  });
}
