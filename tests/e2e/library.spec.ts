// The library list and Dravo-Search, in the real page.
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

/** Titles of the drawn rows, top to bottom. */
function rowTitles(page: Page): Promise<string[]> {
  return page.$$eval('#libList .lib-row', (rows) =>
    rows
      .sort((a, b) => parseFloat((a as HTMLElement).style.top) - parseFloat((b as HTMLElement).style.top))
      .map((r) => r.querySelector('.lib-row-title')!.textContent!),
  );
}

async function search(page: Page, text: string): Promise<void> {
  const box = page.locator('#libSearch');
  await box.fill(text);
  await box.dispatchEvent('keyup');
}

const LIB: Rec[] = [
  {
    id: 'S2-1',
    title: 'Neural ranking for retrieval',
    author: 'Smith',
    year: 2021,
    tags: 'ml, ir',
    abstract: 'A study of neural rankers.',
    timestamp: 1000,
  },
  {
    id: 'S2-2',
    title: 'Graph theory (2nd ed.)',
    author: 'Chen',
    year: 2020,
    tags: 'HTML, graphs',
    abstract: 'Graphs.',
    timestamp: 2000,
  },
  {
    id: 'CR-3',
    title: 'Neural machine translation of Persian',
    author: 'Rahimi',
    year: 2022,
    tags: 'nlp',
    abstract: 'Translation.',
    timestamp: 3000,
  },
  {
    id: 'SIM-4',
    title: 'دیوان حافظ و یادگیری ماشین',
    author: 'محمدی',
    year: 2023,
    tags: 'ml',
    abstract: 'پژوهشی درباره شعر.',
    timestamp: 4000,
  },
  // Same timestamp as SIM-4: the greater id comes first.
  { id: 'SIM-5', title: 'Untagged neural note', year: 2024, abstract: 'Nothing about graphs.', timestamp: 4000 },
  // No timestamp: an archive can bring one; it is listed after the others, in id order.
  { id: 'S2-6', title: 'Neural ghost without timestamp', year: 2024, tags: 'ml' },
];

test('the list shows the library newest first, rows carry their Paper id, and an empty library says so', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 0 | Ready');
  await expect(page.locator('#libList')).toHaveText('No results found.');
  await expect(page.locator('#libSearch')).toHaveAttribute('placeholder', 'Dravo-Search (Title, Abstract, Notes, Tags)...');

  await seed(page, LIB);
  await page.locator('#nav-search').click();
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 6 | Ready');
  expect(await rowTitles(page)).toEqual([
    'Untagged neural note',
    'دیوان حافظ و یادگیری ماشین',
    'Neural machine translation of Persian',
    'Graph theory (2nd ed.)',
    'Neural ranking for retrieval',
    'Neural ghost without timestamp',
  ]);
  await expect(page.locator('.lib-row').first().locator('.lib-row-meta')).toHaveText(' • 2024');
  await expect(page.locator('.lib-row', { hasText: 'Graph theory' }).locator('.lib-row-meta')).toHaveText('Chen • 2020');
  await expect(page.locator('.lib-top-match')).toHaveCount(0);

  // A drag carries the Paper id as plain text and nothing else.
  const payload = await page.locator('.lib-row', { hasText: 'Graph theory' }).evaluate((row) => {
    const dt = new DataTransfer();
    row.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: dt }));
    return { types: [...dt.types], text: dt.getData('text/plain') };
  });
  expect(payload).toEqual({ types: ['text/plain'], text: 'S2-2' });
});

test('search terms, fuzzy and full-text hits, badges and highlights', async ({ page, tid }) => {
  await openApp(page, tid);
  // The Paper without a timestamp is left out here: its place in the list is the first test's matter.
  await seed(
    page,
    LIB.filter((p) => p.id !== 'S2-6'),
  );
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 5 | Ready');

  const cases: Array<[query: string, titles: string[], marks: string[]]> = [
    // Filters alone: newest first, no badges; "ml" also keeps the tag "HTML".
    ['tag:ml', ['دیوان حافظ و یادگیری ماشین', 'Graph theory (2nd ed.)', 'Neural ranking for retrieval'], []],
    ['TAG:ML', ['دیوان حافظ و یادگیری ماشین', 'Graph theory (2nd ed.)', 'Neural ranking for retrieval'], []],
    ['year:>2022', ['Untagged neural note', 'دیوان حافظ و یادگیری ماشین'], []],
    // Only the search word is highlighted, never the filter terms.
    ['tag:ml year:>2020 neural', ['Neural ranking for retrieval'], ['Neural']],
    // "tag: ml" with a blank is no filter: its words find the Papers tagged "ml" (not "HTML").
    ['tag: ml', ['دیوان حافظ و یادگیری ماشین', 'Neural ranking for retrieval'], []],
    // A Persian tag is no filter term either: the text is searched as it is.
    ['tag:یادگیری', ['دیوان حافظ و یادگیری ماشین'], []],
    ['یادگیری', ['دیوان حافظ و یادگیری ماشین'], ['یادگیری']],
    // Pattern characters are matched as they are.
    ['(2nd ed.)', ['Graph theory (2nd ed.)'], ['(2nd ed.)']],
    // Best score first (a hit in title and abstract beats one in the title alone); two letters mark nothing.
    ['ne', ['Neural ranking for retrieval', 'Untagged neural note', 'Neural machine translation of Persian'], []],
    ['qqqqqqqq zzzz', [], []],
  ];
  for (const [query, titles, marks] of cases) {
    await search(page, query);
    await expect.poll(() => rowTitles(page), { message: `titles for "${query}"` }).toEqual(titles);
    expect(await page.$$eval('.lib-row mark', (ms) => ms.map((m) => m.textContent)), `marks for "${query}"`).toEqual(marks);
    if (!titles.length) await expect(page.locator('#libList')).toHaveText('No results found.');
  }
  // The statistics count the library, not the hits.
  await expect(page.locator('#libStats')).toHaveText('Docs: 5 | Ready');

  // A whole title is a near-perfect fuzzy hit: "Top Match", listed first.
  await search(page, 'graph theory (2nd ed.)');
  await expect(page.locator('.lib-row').first()).toContainText('Top Match');
  // Hits of the full-text index alone never get the badge.
  await search(page, 'tag: ml');
  await expect.poll(() => rowTitles(page)).toHaveLength(2);
  await expect(page.locator('.lib-top-match')).toHaveCount(0);

  // Typing quickly: the list ends with the answer to the whole word, whatever order the searches finish in.
  await page.locator('#libSearch').fill('');
  await page.locator('#libSearch').pressSequentially('persian', { delay: 5 });
  await expect.poll(() => rowTitles(page)).toEqual(['Neural machine translation of Persian']);
  await expect(page.locator('.lib-row mark')).toHaveText('Persian');
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual([]);
});

test('a large library is drawn in view only, yet every row is reached by scrolling', async ({ page, tid }) => {
  await openApp(page, tid);
  const many: Rec[] = Array.from({ length: 3000 }, (_, i) => ({
    id: `S2-${String(i).padStart(5, '0')}`,
    title: `Paper number ${i}`,
    author: 'Batch',
    year: 2000 + (i % 25),
    abstract: `Abstract ${i} on retrieval and graphs.`,
    timestamp: 10_000 + i,
  }));
  await seed(page, many);
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 3000 | Ready');
  expect(await page.locator('.lib-row').count()).toBeLessThan(100);
  await expect(page.locator('.lib-row').first()).toContainText('Paper number 2999');
  await page.locator('#libList').evaluate((l) => (l.scrollTop = l.scrollHeight));
  await expect(page.locator('.lib-row-title', { hasText: /^Paper number 0$/ })).toBeVisible();
  await search(page, 'paper number 1234');
  await expect(page.locator('.lib-row').first()).toContainText('Paper number 1234');
  await expect(page.locator('.lib-row').first()).toContainText('Top Match');
  await expect(page.locator('.lib-row mark').first()).toHaveText('Paper number 1234');
});

test('a library with long abstracts shows its first rows early, and they stay when the whole result is drawn', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  // Abstracts of about 1,000 characters: enough long text for the early draw.
  const filler = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ';
  const many: Rec[] = Array.from({ length: 3000 }, (_, i) => ({
    id: `S2-${String(i).padStart(5, '0')}`,
    title: i % 7 === 0 ? `Neural retrieval study ${i}` : `Paper number ${i}`,
    author: i % 11 === 0 ? 'Neuralis' : 'Batch',
    abstract: filler.repeat(11) + (i % 5 === 0 ? 'neural retrieval' : 'graphs'),
    timestamp: 10_000 + i,
  }));
  await seed(page, many);
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 3000 | Ready');
  // Every drawing of the list while it changes: its rows' ids and whether it was busy.
  await page.evaluate(() => {
    const list = document.getElementById('libList')!;
    const w = window as unknown as { draws: Array<{ busy: boolean; ids: string[] }> };
    w.draws = [];
    new MutationObserver(() => {
      const ids = [...list.querySelectorAll<HTMLElement>('.lib-row')]
        .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
        .map((r) => r.dataset.id!);
      w.draws.push({ busy: list.getAttribute('aria-busy') === 'true', ids });
    }).observe(list, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
  });
  await search(page, 'neural retr');
  // Until the list has been busy and is drawn whole (it is not busy either before the first rows come).
  const drawnWhole = () =>
    page.evaluate(() => {
      const { draws } = window as unknown as { draws: Array<{ busy: boolean; ids: string[] }> };
      return draws.some((d) => d.busy) && !draws[draws.length - 1].busy;
    });
  await expect.poll(drawnWhole, { message: 'the first rows were drawn before the whole result' }).toBe(true);
  await expect(page.locator('#libList')).not.toHaveAttribute('aria-busy', 'true');
  await expect(page.locator('.lib-row').first()).toContainText('Neural retrieval study');
  const draws = await page.evaluate(() => (window as unknown as { draws: Array<{ busy: boolean; ids: string[] }> }).draws);
  const early = draws.find((d) => d.busy && d.ids.length);
  const last = draws[draws.length - 1];
  expect(early, 'the first rows were drawn before the whole result').toBeTruthy();
  expect(last.busy).toBe(false);
  expect(last.ids.slice(0, early!.ids.length)).toEqual(early!.ids);
});

test('a row with many authors cuts the authors and keeps the year in view, left to right and right to left', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  const many = (names: string[], sep: string) => Array.from({ length: 12 }, (_, i) => names[i % names.length]).join(sep);
  const cases: Array<[name: string, author: string, year: string, direction: string]> = [
    ['English authors', many(['Smith, John', 'Doe, Jane', 'Brown, Alice'], '; '), '2019', 'ltr'],
    ['Persian authors and year', many(['محمدی، علی', 'رضایی، مریم', 'کریمی، حسن'], ' و '), '۱۳۹۹', 'rtl'],
    ['Persian authors with a Latin year', many(['محمدی، علی', 'رضایی، مریم'], ' و '), '2021', 'rtl'],
  ];
  await seed(
    page,
    cases.map(([name, author, year], i) => ({ id: `SIM-${i}`, title: name, author, year, timestamp: i })),
  );
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText(`Docs: ${cases.length} | Ready`);
  for (const [name, author, year, direction] of cases) {
    const meta = page.locator('.lib-row', { hasText: name }).locator('.lib-row-meta');
    await expect(meta, name).toHaveText(`${author} • ${year}`);
    // Where the year's characters are drawn, against the line's box.
    const seen = await meta.evaluate((line, year) => {
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      const range = document.createRange();
      for (let n = walker.nextNode() as Text | null; n; n = walker.nextNode() as Text | null) {
        const at = n.data.lastIndexOf(year);
        if (at < 0) continue;
        range.setStart(n, at);
        range.setEnd(n, at + year.length);
      }
      const y = range.getBoundingClientRect();
      const box = line.getBoundingClientRect();
      return {
        yearInView: y.width > 0 && y.left >= box.left - 0.5 && y.right <= box.right + 0.5,
        cut: line.scrollWidth > line.clientWidth || [...line.querySelectorAll('*')].some((e) => e.scrollWidth > e.clientWidth),
        direction: getComputedStyle(line).direction,
      };
    }, year);
    expect(seen, name).toEqual({ yearInView: true, cut: true, direction });
  }
});
