import { test } from 'node:test';
import assert from 'node:assert/strict';
import { citationSeries, barLabel, citationValue, topCited, papersPerYear } from './analytics-series.ts';
import type { Paper } from '../workspace/index.ts';

test('bar labels: the first 20 characters and "..." always', () => {
  const cases: Array<[unknown, string]> = [
    ['AI', 'AI...'],
    ['Attention Is All You Need', 'Attention Is All You...'],
    ['exactly twenty chars', 'exactly twenty chars...'],
    [undefined, '...'],
    ['', '...'],
    ['یادگیری عمیق برای پردازش زبان فارسی', 'یادگیری عمیق برای پر...'],
    ['𝐀'.repeat(25), `${'𝐀'.repeat(20)}...`],
    [2021, '2021...'],
  ];
  for (const [title, expected] of cases) assert.equal(barLabel(title), expected, String(title));
});

test('a citation count counts only as a finite number of at least 0', () => {
  const cases: Array<[unknown, number]> = [
    [12, 12],
    [0, 0],
    [2.5, 2.5],
    [undefined, 0],
    [null, 0],
    [-3, 0],
    [NaN, 0],
    [Infinity, 0],
    ['40', 0],
  ];
  for (const [v, expected] of cases) assert.equal(citationValue(v), expected, String(v));
});

test('one bar per Paper in the order given; equal labels stay separate bars', () => {
  const papers: Paper[] = [
    { id: 'a', title: 'Graph neural networks for citation analysis', citations: 5 },
    { id: 'b', title: 'Graph neural networks for text', citations: -1 },
    { id: 'c' },
  ];
  assert.deepEqual(citationSeries(papers), {
    labels: ['Graph neural network...', 'Graph neural network...', '...'],
    values: [5, 0, 0],
    titles: ['Graph neural networks for citation analysis', 'Graph neural networks for text', ''],
  });
  assert.deepEqual(citationSeries([]), { labels: [], values: [], titles: [] });
});

test('top cited and papers per year', () => {
  const papers: Paper[] = [
    { id: 'a', citations: 3, year: 2020 },
    { id: 'b', citations: 9, year: 2019 },
    { id: 'c', citations: 3, year: 2020 },
    { id: 'd', year: 0 },
    { id: 'e', citations: Number.NaN },
  ];
  assert.deepEqual(
    topCited(papers, 3).map((p) => p.id),
    ['b', 'a', 'c'],
  );
  assert.deepEqual(
    topCited(papers, 50).map((p) => p.id),
    ['b', 'a', 'c', 'd', 'e'],
  );
  assert.deepEqual(papersPerYear(papers), [
    [2019, 1],
    [2020, 2],
  ]);
});
