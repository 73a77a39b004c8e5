// Global Search against the fake services: the typical request, service
// failures, filters and sorts, overlapping searches and hostile answers.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { test, expect, openApp, setScenario, requestsOf, consoleLines, opened, watchAnswersRead } from './helpers.ts';

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'services');
const fixture = (rel: string) => JSON.parse(readFileSync(path.join(FIXTURES, rel), 'utf8'));

async function search(page: Page, query: string): Promise<void> {
  await page.locator('#searchQuery').fill(query);
  await page.locator('#searchQuery').press('Enter');
  await expect(page.locator('.search-waiting')).toHaveCount(0, { timeout: 10_000 });
}

const titles = (page: Page) => page.locator('#searchResults .result-title').allTextContents();
const badges = (page: Page) =>
  page.$$eval('#apiStatusBar .api-status', (els) =>
    els.map((e) => `${e.classList.contains('api-ok') ? 'ok' : 'err'}: ${e.textContent!.trim()}`),
  );
const chartLabel = (page: Page) => page.locator('#timelineChart').getAttribute('aria-label');

test('a search draws 30 cards in merged order, badges and chart; PDF opens outside, Library stores the candidate', async ({
  page,
  tid,
}) => {
  const pageRequests: string[] = [];
  page.on('request', (r) => pageRequests.push(r.url()));
  await openApp(page, tid);
  await expect(page.locator('#apiStatusBar')).toBeHidden();
  await expect(page.locator('#timelineArea')).toBeHidden();

  await search(page, 'citation networks');
  const s2 = fixture('s2/search.json').data as Array<{ title: string | null; abstract: string | null }>;
  const cr = fixture('crossref/works.json').message.items as Array<{ title?: string[] }>;
  expect(await titles(page)).toEqual([...s2.map((e) => e.title ?? 'Untitled'), ...cr.map((i) => i.title?.[0] ?? 'Untitled')]);
  expect(await badges(page)).toEqual(['ok: Semantic Scholar', 'ok: Crossref']);
  expect((await consoleLines(page)).slice(-2)).toEqual([
    'INFO: Searching Global Index: citation networks',
    'INFO: Found 30 results',
  ]);

  // The chart leaves out the 1895 paper and the one without a year.
  await expect(page.locator('#timelineArea')).toBeVisible();
  expect(await chartLabel(page)).toBe(
    'Papers per year: 2010 (1), 2011 (1), 2012 (1), 2014 (1), 2015 (2), 2016 (2), 2017 (2), 2018 (2), 2019 (4), 2020 (5), 2021 (3), 2022 (2), 2023 (2)',
  );
  await expect
    .poll(() =>
      page.evaluate(() => {
        const c = document.getElementById('timelineChart') as HTMLCanvasElement;
        const px = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
        for (let i = 3; i < px.length; i += 4) if (px[i] > 0) return true;
        return false;
      }),
    )
    .toBe(true);

  const cards = page.locator('#searchResults .result-card');
  const card = (i: number) => cards.nth(i);
  await expect(card(0).locator('.result-source')).toHaveText('Semantic Scholar');
  await expect(card(0)).toHaveClass(/src-s2/);
  await expect(card(15).locator('.result-source')).toHaveText('Crossref');
  await expect(card(15)).toHaveClass(/src-other/);
  await expect(card(2).locator('.result-meta')).toHaveText('Unknown • 2019 • arXiv.org');
  await expect(card(2).locator('.result-abstract')).toHaveText('No abstract available.');
  // Crossref shows the year its record was created (2015), not the year of publication (2013).
  await expect(card(15).locator('.result-meta')).toHaveText('Hosseini • 2015 • Learned Publishing');
  await expect(card(15).locator('.result-count')).toHaveText('77');

  // PDF links only where an open-access PDF is listed.
  await expect(page.locator('#searchResults .result-pdf')).toHaveCount(5);
  await expect(card(1).locator('.result-pdf')).toHaveCount(0);
  await expect(card(0).locator('.result-pdf')).toHaveAttribute('target', '_blank');
  await card(0).getByRole('link', { name: 'PDF' }).click();
  await expect.poll(() => opened(page)).toEqual(['https://arxiv.example/pdf/2001.01234.pdf']);
  expect(page.url()).toMatch(/\/page\/home\.html$/);

  await card(0).getByRole('button', { name: 'Library' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Saved to Library!');
  // A saved result is marked, here and on any card of the same DOI.
  await expect(card(0).locator('.in-library-mark')).toHaveText('In library');
  await expect(card(0).getByRole('button', { name: 'Library' })).toBeHidden();
  await expect(card(1).locator('.in-library-mark')).toBeHidden();
  await card(15).getByRole('button', { name: 'Library' }).click();
  await expect.poll(async () => (await page.evaluate(() => (window as any).__lumeo.readAllPapers())).length).toBe(2);
  const stored = await page.evaluate(() => (window as any).__lumeo.readAllPapers());
  const [crPaper, s2Paper] = stored; // ascending id: "CR-" before "S2-"
  expect(typeof s2Paper.timestamp).toBe('number');
  expect({ ...s2Paper, timestamp: 0 }).toEqual({
    id: 'S2-364f41481d962e90a4fef1d545207aac3512ddee',
    paperId: '364f41481d962e90a4fef1d545207aac3512ddee',
    title: 'Citation Networks in Persian Scholarly Publishing',
    author: 'Leila Rahimi',
    year: 2020,
    venue: 'Scientometrics',
    abstract: s2[0].abstract,
    citations: 120,
    pdf: 'https://arxiv.example/pdf/2001.01234.pdf',
    source: 'Semantic Scholar',
    doi: '10.5555/s2.2020.001',
    status: 'toread',
    tags: '',
    notes: '',
    timestamp: 0,
  });
  expect(crPaper).toMatchObject({
    id: 'CR-10.5555/cr.2013.001',
    author: 'Hosseini',
    year: 2015,
    pdf: null,
    doi: '10.5555/cr.2013.001',
    volume: '26',
    issue: '4',
    pages: '245-252',
    abstract: 'Abstract not typically provided by Crossref API.',
    status: 'toread',
  });

  // Semantic Scholar went through relay 1 only; Crossref was asked directly.
  const got = await requestsOf(tid);
  const s2Req = got.filter((r) => r.service === 's2').map((r) => Object.fromEntries(new URLSearchParams(r.search)));
  expect(s2Req).toEqual([
    {
      query: 'citation networks',
      limit: '15',
      fields: 'title,authors,year,venue,abstract,citationCount,openAccessPdf,externalIds,url,journal',
    },
  ]);
  const crReq = got
    .filter((r) => r.service === 'crossref')
    .map((r) => [r.path, Object.fromEntries(new URLSearchParams(r.search))]);
  expect(crReq).toEqual([['/works', { query: 'citation networks', rows: '15', sort: 'relevance' }]]);
  expect(got.filter((r) => r.service === 'relay2')).toEqual([]);
  expect(pageRequests.filter((u) => u.includes(`/t/${tid}/s2`))).toEqual([]);
});

test('service failures set the badges and leave only info lines in the console', async ({ page, tid }) => {
  await openApp(page, tid);
  const CASES: Array<[what: string, scenario: Record<string, unknown>, badges: string[], cards: number | string]> = [
    [
      'Semantic Scholar refused by both relays',
      { relay1: 'html', relay2: 500 },
      ['err: Semantic Scholar (Limit)', 'ok: Crossref'],
      15,
    ],
    ['Crossref down', { relay1: 'pass', relay2: 'pass', crossref: 'fail' }, ['ok: Semantic Scholar', 'err: Crossref'], 15],
    ['Crossref answering broken JSON', { crossref: 'badjson' }, ['ok: Semantic Scholar', 'err: Crossref'], 15],
    [
      'both answering without results',
      { s2Search: 'search-none', crossref: 'works-empty' },
      ['ok: Semantic Scholar', 'ok: Crossref'],
      'No data retrieved.',
    ],
    [
      'both failing',
      { relay1: 500, relay2: 'down', crossref: 'down' },
      ['err: Semantic Scholar (Limit)', 'err: Crossref'],
      'No data retrieved.',
    ],
  ];
  for (const [i, [what, scenario, expected, cards]] of CASES.entries()) {
    await setScenario(tid, scenario);
    await search(page, `case ${i}`);
    expect(await badges(page), what).toEqual(expected);
    if (typeof cards === 'number') {
      await expect(page.locator('#searchResults .result-card'), what).toHaveCount(cards);
    } else {
      await expect(page.locator('#searchResults .alert-danger'), what).toHaveText(cards);
      await expect(page.locator('#timelineArea'), what).toBeHidden();
    }
  }
  await expect(page.locator('#apiStatusBar .api-err').first()).toHaveCSS('color', 'rgb(239, 68, 68)');
  const lines = (await consoleLines(page)).filter((l) => !l.startsWith('SYS'));
  expect(
    lines.every((l) => l.startsWith('INFO: ')),
    lines.join('\n'),
  ).toBe(true);
  expect(lines).toHaveLength(CASES.length * 2);
  await expect(page.locator('#debugConsole')).toBeHidden();
});

test('filters: inclusive bounds, year 0, stable sorts, empty outcomes and the chart kept', async ({ page, tid }) => {
  await openApp(page, tid, { scenario: { s2Search: 'search-filters', crossref: 'works-filters' } });
  const apply = () => page.getByRole('button', { name: 'Apply Filters' }).click();
  const setFilters = async (start: string, end: string, sort: string) => {
    await page.locator('#filterStartYear').fill(start);
    await page.locator('#filterEndYear').fill(end);
    await page.locator('#filterSort').selectOption(sort);
    await apply();
  };

  // Nothing searched yet.
  await page.getByRole('button', { name: 'Search' }).click();
  expect(await consoleLines(page)).toHaveLength(2);
  await expect(page.locator('#searchResults')).toBeEmpty();
  await apply();
  await expect(page.locator('#searchResults .alert-secondary')).toHaveText('No results match filters.');
  await expect(page.locator('#timelineArea')).toBeHidden();

  await search(page, 'filters');
  const A = 'Year Twenty Twenty',
    B = 'Year Twenty Twenty-One',
    C = 'Year Unknown',
    D = 'Year Eighteen Ninety-Nine';
  const E = 'Created Twenty Twenty',
    F = 'Created Twenty Nineteen',
    G = 'Created Twenty Twenty-Two';
  expect(await titles(page)).toEqual([A, B, C, D, E, F, G]);
  // The 1899 card is drawn but its year is not charted.
  expect(await chartLabel(page)).toBe('Papers per year: 2019 (1), 2020 (2), 2021 (1), 2022 (1)');

  const CASES: Array<[start: string, end: string, sort: string, expected: string[]]> = [
    ['2020', '2020', 'rel', [A, E]],
    ['1', '', 'rel', [A, B, D, E, F, G]],
    ['', '', 'cited', [B, E, A, F, C, D, G]],
    ['', '', 'new', [G, B, A, E, F, D, C]],
  ];
  for (const [start, end, sort, expected] of CASES) {
    await setFilters(start, end, sort);
    expect(await titles(page), `${start}–${end} by ${sort}`).toEqual(expected);
  }
  const before = await chartLabel(page);
  await setFilters('2022', '2019', 'rel');
  await expect(page.locator('#searchResults .alert-secondary')).toHaveText('No results match filters.');
  await expect(page.locator('#searchResults .result-card')).toHaveCount(0);
  await expect(page.locator('#timelineArea')).toBeVisible();
  expect(await chartLabel(page)).toBe(before);
});

test('overlapping searches: the newest one started is shown, even when an older one finishes later', async ({ page, tid }) => {
  await openApp(page, tid, {
    scenario: {
      delayByQuery: { slow: 2500 },
      s2SearchByQuery: { slow: 'search-filters', fast: 'search-none' },
      crossrefByQuery: { slow: 'works-empty', fast: 'works-filters' },
    },
  });
  const answersRead = await watchAnswersRead(page);
  await page.locator('#searchQuery').fill('slow');
  await page.locator('#searchQuery').press('Enter');
  await page.locator('#searchQuery').fill('fast');
  await page.locator('#searchQuery').press('Enter');
  await expect(page.locator('#searchResults .result-card')).toHaveCount(3);
  expect(await titles(page)).toEqual(['Created Twenty Twenty', 'Created Twenty Nineteen', 'Created Twenty Twenty-Two']);
  // The slow search's answers arrive (both services asked), are read and change nothing.
  await expect
    .poll(async () => (await requestsOf(tid)).filter((r) => r.search.includes('slow')).length, { timeout: 10_000 })
    .toBeGreaterThanOrEqual(2);
  await expect.poll(() => answersRead('slow'), { timeout: 10_000 }).toBe(2);
  expect(await titles(page)).toEqual(['Created Twenty Twenty', 'Created Twenty Nineteen', 'Created Twenty Twenty-Two']);
  // The filters work on the newest search's results.
  await page.locator('#filterSort').selectOption('new');
  await page.getByRole('button', { name: 'Apply Filters' }).click();
  expect(await titles(page)).toEqual(['Created Twenty Twenty-Two', 'Created Twenty Twenty', 'Created Twenty Nineteen']);
  expect((await consoleLines(page)).filter((l) => l.startsWith('INFO'))).toEqual([
    'INFO: Searching Global Index: slow',
    'INFO: Searching Global Index: fast',
    'INFO: Found 3 results',
  ]);
});

test('markup in service answers is shown as text and runs nothing; a javascript: PDF is not offered', async ({ page, tid }) => {
  const dialogs: string[] = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  await openApp(page, tid, { scenario: { s2Search: 'search-hostile', crossref: 'works-empty' } });
  await search(page, 'hostile');
  const card = page.locator('#searchResults .result-card').first();
  await expect(card.locator('.result-title')).toHaveText('<img src=x onerror="window.__pwned=1"> Hostile Title');
  await expect(card.locator('.result-meta')).toHaveText('<script>window.__pwned=3</script> • 2020 • <b>Bold Venue</b>');
  await expect(card.locator('.result-abstract')).toHaveText('<svg onload="window.__pwned=4"></svg> abstract');
  await expect(card.locator('.result-pdf')).toHaveCount(0);

  await card.getByRole('button', { name: 'Deep Scan' }).click();
  const body = page.locator('#deepScanBody');
  await expect(body.locator('.deep-abstract')).toContainText('<img src=x onerror="window.__pwned=1"> scanned abstract');
  await expect(body.locator('.deep-facts')).toContainText('Authors: <img src=y onerror="window.__pwned=5">');
  await expect(body.locator('.badge.bg-secondary')).toHaveText('<i>Italic Venue</i>');

  await page.getByRole('button', { name: 'Add Enriched to Library' }).click();
  await expect.poll(async () => (await page.evaluate(() => (window as any).__lumeo.readAllPapers())).length).toBe(1);
  const [paper] = await page.evaluate(() => (window as any).__lumeo.readAllPapers());
  expect(paper.title).toBe('<img src=x onerror="window.__pwned=1"> Hostile Title');

  expect(
    await page
      .locator(
        '#searchResults img, #searchResults svg, #searchResults script, #searchResults b, #deepScanModal img, #deepScanModal i:not(.bi)',
      )
      .count(),
  ).toBe(0);
  expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
  expect(dialogs).toEqual([]);
});

test('a click on a year of the timeline lists the results of that year; "Show all results" brings the rest back', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await search(page, 'citation networks');
  await expect(page.locator('#searchResults .result-card')).toHaveCount(30);
  // The chart's label names its years in order; the last bar is the newest year.
  const years = [...((await chartLabel(page)) ?? '').matchAll(/(\d{4}) \((\d+)\)/g)].map((m) => [m[1], Number(m[2])] as const);
  const [year, n] = years[years.length - 1];
  const chart = page.locator('#timelineChart');
  const box = (await chart.boundingBox())!;
  await chart.click({ position: { x: box.width - box.width / years.length / 2, y: box.height - 3 } });
  await expect(page.locator('.year-only')).toContainText(`${n} ${n === 1 ? 'result' : 'results'} from ${year}`);
  await expect(page.locator('#searchResults .result-card')).toHaveCount(n);
  await page.getByRole('button', { name: 'Show all results' }).click();
  await expect(page.locator('#searchResults .result-card')).toHaveCount(30);
});
