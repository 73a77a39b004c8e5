// The PRISMA board: columns drawn from the store, moving Papers by drag and
// drop and by keyboard, drops that must change nothing, unsaved notes kept,
// scroll positions kept, and the PRISMA counts with their export.
import { readFile } from 'node:fs/promises';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

// Wide enough for all four columns: a drag that made the board scroll sideways would start on another card.
test.use({ viewport: { width: 1600, height: 900 } });

const seed = (page: Page, papers: Rec[]) => page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
const stored = (page: Page, id: string) =>
  page.evaluate((id) => (window as any).__lumeo.getPaper(id), id) as Promise<Rec | undefined>;
const column = (page: Page, status: string) => page.locator(`.kanban-col[data-status="${status}"]`);
const cardTitles = (page: Page, status: string) => column(page, status).locator('.kanban-card-title').allTextContents();
const counts = (page: Page) => page.locator('.kanban-count').allTextContents();

const LIBRARY: Rec[] = [
  { id: 'CR-1', title: 'Crossref paper', author: 'Hosseini', year: 2015, source: 'Crossref', status: 'reading', timestamp: 1 },
  { id: 'S2-a', title: 'Attention', author: 'Vaswani', year: 2017, source: 'Semantic Scholar', status: 'toread', timestamp: 2 },
  { id: 'S2-b', title: 'No status', author: 'Nobody', year: 2019, source: 'Semantic Scholar', timestamp: 3 },
  { id: 'S2-c', title: 'Empty status', status: '', timestamp: 4 },
  { id: 'S2-d', title: 'Archived', status: 'archived', source: 'Crossref', timestamp: 5 },
  { id: 'SNIP-1', title: 'A snip', source: 'Visual Vorazoz', status: 'analyzed', year: 2024, timestamp: 6 },
  { id: 'WAYBACK-1', title: 'Old page', source: 'Wayback', status: 'discarded', tags: 'excluded: duplicate', timestamp: 7 },
];

async function openBoard(page: Page): Promise<void> {
  await page.locator('#nav-kanban').click();
  await expect(page.locator('.kanban-col')).toHaveCount(4);
}

test('four columns in order with counts and cards; Papers with another status are named and set apart', async ({ page, tid }) => {
  await openApp(page, tid);
  await openBoard(page);
  expect(await counts(page)).toEqual(['0', '0', '0', '0']);
  await seed(page, LIBRARY);
  // The board follows the store while it is shown.
  await expect.poll(() => counts(page)).toEqual(['3', '1', '1', '1']);
  expect(await page.locator('.kanban-col .kanban-col-title').allTextContents()).toEqual([
    'To Read',
    'Reading',
    'Analyzed',
    'Discarded',
  ]);
  expect(await cardTitles(page, 'toread')).toEqual(['Attention', 'No status', 'Empty status']);
  const card = column(page, 'toread').locator('.kanban-card').first();
  await expect(card.locator('.kanban-card-author')).toHaveText('Vaswani');
  await expect(card.locator('.kanban-year')).toHaveText('2017');
  await expect(card.locator('.kanban-source')).toHaveText('Semantic');
  await expect(column(page, 'analyzed').locator('.kanban-source')).toHaveText('Visual V');
  await expect(column(page, 'toread').locator('.kanban-source').nth(2)).toHaveText('Unknown');
  await expect(page.locator('#prismaNotShown')).toHaveText('1 Paper with another status is under "Other status"');
  await expect(page.locator('#prismaCounts')).toHaveText(
    'Identified: 6 (Semantic Scholar 2 · Crossref 1 · Unknown 1 · Visual Vorazoz 1 · Wayback 1)Screened: 3Excluded: 1 (duplicate 1)Included: 1',
  );

  // A click opens the Paper in the library's detail panel.
  await card.click();
  await expect(page.locator('#view-library')).toBeVisible();
  await expect(page.locator('#libDetail h3')).toHaveText('Attention');
});

test('dragging a card to another column updates its status; a drop on "Discarded" offers a reason', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, LIBRARY);
  await openBoard(page);
  await expect.poll(() => counts(page)).toEqual(['3', '1', '1', '1']);

  await column(page, 'toread')
    .locator('.kanban-card', { hasText: 'Attention' })
    .dragTo(column(page, 'reading').locator('.kanban-col-header'));
  await expect(page.locator('#toastMsg')).toHaveText('Status Updated');
  await expect.poll(() => counts(page)).toEqual(['2', '2', '1', '1']);
  expect(await cardTitles(page, 'reading')).toEqual(['Crossref paper', 'Attention']);
  expect((await stored(page, 'S2-a'))!.status).toBe('reading');
  await expect(page.locator('.drop-target')).toHaveCount(0);

  await column(page, 'reading')
    .locator('.kanban-card', { hasText: 'Crossref paper' })
    .dragTo(column(page, 'discarded').locator('.kanban-col-body'));
  await expect.poll(() => counts(page)).toEqual(['2', '1', '1', '2']);
  const prompt = page.locator('#exclusionPrompt');
  await expect(prompt).toContainText('Why was Crossref paper excluded?');
  await prompt.getByRole('button', { name: 'wrong population' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Excluded: wrong population');
  await expect.poll(async () => (await stored(page, 'CR-1'))!.tags).toBe('excluded: wrong population');
  await expect(page.locator('#prismaCounts')).toContainText('Excluded: 2 (duplicate 1 · wrong population 1)');

  // Free text, replacing the earlier reason.
  await column(page, 'discarded').locator('.kanban-card', { hasText: 'Crossref paper' }).dragTo(column(page, 'discarded'));
  await prompt.getByRole('textbox', { name: 'Other reason' }).fill('sample, too small');
  await prompt.getByRole('textbox', { name: 'Other reason' }).press('Enter');
  await expect.poll(async () => (await stored(page, 'CR-1'))!.tags).toBe('excluded: sample too small');
  await expect(prompt).toBeHidden();

  // The detail panel shows the last Paper dropped.
  await page.locator('#nav-library').click();
  await expect(page.locator('#libDetail h3')).toHaveText('Crossref paper');
  await expect(page.locator('#libDetail .lib-tags-input')).toHaveValue('excluded: sample too small');

  // The keyboard moves a focused card: 1-4 send it to a column.
  await page.locator('#nav-kanban').click();
  await column(page, 'analyzed').locator('.kanban-card').first().focus();
  await page.keyboard.press('1');
  await expect.poll(async () => (await stored(page, 'SNIP-1'))!.status).toBe('toread');
  await expect(column(page, 'toread').locator('.kanban-card', { hasText: 'A snip' })).toBeFocused();
});

async function dropText(page: Page, status: string, text: string | null, withFile = false): Promise<void> {
  await page.evaluate(
    ({ status, text, withFile }) => {
      const dt = new DataTransfer();
      if (text !== null) dt.setData('text/plain', text);
      if (withFile) dt.items.add(new File(['x'], 'notes.txt', { type: 'text/plain' }));
      const target = document.querySelector(`.kanban-col[data-status="${status}"] .kanban-col-body`)!;
      for (const type of ['dragenter', 'dragover', 'drop'])
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    },
    { status, text, withFile },
  );
}

test('foreign drops change nothing and say nothing; unsaved notes and scroll positions survive a drop', async ({ page, tid }) => {
  await openApp(page, tid);
  const many: Rec[] = Array.from({ length: 120 }, (_, i) => ({
    id: `S2-${String(i).padStart(3, '0')}`,
    title: `Paper ${i}`,
    status: 'toread',
  }));
  await seed(page, [...LIBRARY, ...many]);

  // Unsaved notes in the detail panel.
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: 'A snip' }).click();
  const editor = page.locator('#richNote-SNIP-1');
  await editor.click();
  await page.keyboard.press('End');
  await page.keyboard.type(' unsaved thought');

  await openBoard(page);
  await expect.poll(() => counts(page)).toEqual(['123', '1', '1', '1']);
  const notices: string[] = [];
  await page.exposeFunction('__noteToast', (t: string) => notices.push(t));
  await page.evaluate(() => {
    const t = document.getElementById('toastMsg')!;
    new MutationObserver(() => (window as any).__noteToast(t.textContent)).observe(t, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
  await dropText(page, 'reading', 'text from another application');
  await dropText(page, 'reading', 'S2-a', true);
  await dropText(page, 'reading', null, true);
  expect(await counts(page)).toEqual(['123', '1', '1', '1']);
  expect((await stored(page, 'S2-a'))!.status).toBe('toread');

  // Scrolled down, the "To Read" column keeps its place when another drop redraws the board.
  const body = column(page, 'toread').locator('.kanban-col-body');
  await body.evaluate((el) => (el.scrollTop = 3000));
  await expect(column(page, 'toread').locator('.kanban-card', { hasText: 'Paper 40' })).toBeVisible();
  await dropText(page, 'discarded', 'CR-1');
  await expect.poll(() => counts(page)).toEqual(['123', '0', '1', '2']);
  expect(await body.evaluate((el) => el.scrollTop)).toBe(3000);
  expect((await stored(page, 'CR-1'))!.status).toBe('discarded');
  // The foreign drops were handled before this move, which followed them: theirs would be the first notices.
  expect(notices).toEqual(['Status Updated']);
  // Only the cards in view are in the document.
  expect(await column(page, 'toread').locator('.kanban-card').count()).toBeLessThan(40);

  await page.locator('#nav-library').click();
  await expect(page.locator('#libDetail h3')).toHaveText('A snip');
  await expect(page.locator('#richNote-SNIP-1')).toHaveText('Start analysis... unsaved thought');
});

test('"Export PRISMA counts" downloads the counts as CSV; a failed download says so', async ({ page, tid }) => {
  await openApp(page, tid, { noHost: true });
  await seed(page, LIBRARY);
  await openBoard(page);
  await expect.poll(() => counts(page)).toEqual(['3', '1', '1', '1']);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export PRISMA counts' }).click(),
  ]);
  expect(download.suggestedFilename()).toBe('PRISMA_counts.csv');
  expect(await readFile((await download.path())!, 'utf8')).toBe(
    [
      'Stage,Detail,Count',
      'Identified,Semantic Scholar,2',
      'Identified,Crossref,1',
      'Identified,Unknown,1',
      'Identified,Visual Vorazoz,1',
      'Identified,Wayback,1',
      'Identified,Total,6',
      'Screened,,3',
      'Excluded,duplicate,1',
      'Excluded,Total,1',
      'Included,,1',
      'Not shown (another status),,1',
      '',
    ].join('\r\n'),
  );
  await expect(page.locator('#toastMsg')).toHaveText('PRISMA counts exported to PRISMA_counts.csv');
});

test("inside the host, the export reports the host's outcome", async ({ page, tid }) => {
  await openApp(page, tid);
  await page.evaluate(() => ((window as any).__HOST__.reportsDownloads = true));
  await openBoard(page);
  await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export PRISMA counts' }).click()]);
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent('lumeo-download', {
        detail: { suggested: 'PRISMA_counts.csv', ok: false, error: 'No space left on device' },
      }),
    ),
  );
  await expect(page.locator('#toastMsg')).toHaveText('Export failed: No space left on device');
});
