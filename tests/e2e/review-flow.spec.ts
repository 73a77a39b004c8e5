// A systematic review on the board: the PRISMA 2020 diagram drawn from what
// was imported, merged and decided, its counts leading to their Papers and
// its export opened as an SVG document.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

test.use({ viewport: { width: 1600, height: 900 } });

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/references');
const BIB = path.join(FIXTURES, 'exported library with accents and a broken entry.bib');
const RIS = path.join(FIXTURES, 'database export with several authors.ris');

function store<T = unknown>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(({ op, args }) => (window as any).__lumeo[op](...args), { op, args }) as Promise<T>;
}

async function importFile(page: Page, file: string, notice: string): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Import References').click()]);
  await chooser.setFiles(file);
  await expect(page.locator('#toastMsg')).toHaveText(notice);
}

const countLine = (page: Page, key: string) => page.locator(`#prismaFigure [data-count="${key}"]`);

test('the PRISMA 2020 diagram counts two imports, a merge and the decisions, and lists the Papers of a count', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  test.slow();
  await importFile(page, BIB, 'Imported 5, merged 0 duplicates, skipped 1');
  await importFile(page, RIS, 'Imported 2, merged 1 duplicates, skipped 0');
  // One saved search result besides the files; then decisions, one exclusion after reading.
  await store(page, 'bulkUpsertPapers', [{ id: 'S2-x', title: 'A saved result', source: 'Semantic Scholar', status: 'toread' }]);
  const papers = await store<Rec[]>(page, 'readAllPapers');
  const fromFiles = papers.filter((p) => p.id !== 'S2-x').map((p) => p.id);
  const [a, b, c] = fromFiles;
  await store(page, 'updatePaperFields', a, { status: 'reading' });
  await store(page, 'updatePaperFields', a, { status: 'discarded', tags: 'excluded: wrong outcome' });
  await store(page, 'updatePaperFields', b, { status: 'analyzed' });
  await store(page, 'updatePaperFields', c, { status: 'discarded', tags: 'excluded: wrong population' });

  await page.locator('#nav-kanban').click();
  await page.getByRole('button', { name: 'PRISMA 2020 Diagram' }).click();
  await expect(page.locator('#prismaModal')).toBeVisible();
  const total = papers.length;
  const fig = page.locator('#prismaFigure');
  await expect(countLine(page, 'identified:0')).toHaveText('exported library with accents and a broken … (n = 5)');
  await expect(countLine(page, 'identified:1')).toHaveText('database export with several authors.ris (n = 3)');
  await expect(fig).toContainText('Semantic Scholar (n = 1)');
  // The files' duplicate of each other was merged at import; the numbers add up to the library.
  const n = async (key: string) => Number(/n = (\d+)/.exec((await countLine(page, key).textContent()) ?? '')?.[1]);
  expect(total).toBe(8);
  await expect(countLine(page, 'identifiedTotal')).toHaveText('Total records (n = 9)');
  await expect(countLine(page, 'duplicates')).toHaveText('Duplicate records removed (n = 1)');
  expect((await n('identifiedTotal')) - (await n('duplicates')) - (await n('removedOther'))).toBe(total);
  await expect(countLine(page, 'screened')).toHaveText('Records screened (n = 3)');
  await expect(countLine(page, 'excludedScreening')).toHaveText('Records excluded (n = 1)');
  await expect(countLine(page, 'sought')).toHaveText('Reports sought for retrieval (n = 2)');
  await expect(countLine(page, 'notRetrieved')).toHaveText('Reports not retrieved (n = ?)');
  await expect(countLine(page, 'reportsExcluded')).toHaveText('Reports excluded (n = 1)');
  await expect(fig).toContainText('wrong outcome (n = 1)');
  await expect(countLine(page, 'included')).toHaveText('Studies included in review (n = 1)');

  // A count lists its Papers; a Paper opens in the library.
  await countLine(page, 'included').click();
  const included = papers.find((p) => p.id === b)!;
  await expect(page.locator('#prismaList .prisma-paper')).toHaveText([String(included.title)]);
  await page.locator('#prismaList .prisma-paper').click();
  await expect(page.locator('#view-library')).toBeVisible();
  await expect(page.locator('#libDetail h3')).toHaveText(String(included.title));

  // The export is a real SVG document with the same numbers.
  await page.locator('#nav-kanban').click();
  await page.getByRole('button', { name: 'PRISMA 2020 Diagram' }).click();
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export SVG' }).click()]);
  expect(download.suggestedFilename()).toBe('PRISMA_2020_flow.svg');
  // Saved under its name, so the browser opens it by its type, as a user's would.
  const file = test.info().outputPath(download.suggestedFilename());
  await download.saveAs(file);
  const viewer = await page.context().newPage();
  await viewer.goto(pathToFileURL(file).href);
  const doc = await viewer.evaluate(() => ({
    root: document.documentElement.localName,
    ns: document.documentElement.namespaceURI,
    errors: document.getElementsByTagName('parsererror').length,
    text: document.documentElement.textContent,
  }));
  expect(doc).toMatchObject({ root: 'svg', ns: 'http://www.w3.org/2000/svg', errors: 0 });
  expect(doc.text).toContain('Studies included in review (n = 1)');
  expect(doc.text).toContain('Reports not retrieved (n = ?)');
  await viewer.close();

  const [png] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export PNG' }).click()]);
  expect(png.suggestedFilename()).toBe('PRISMA_2020_flow.png');
  await expect(page.locator('#toastMsg')).toHaveText('PRISMA diagram exported to PRISMA_2020_flow.png');
});

const column = (page: Page, status: string) => page.locator(`[data-status="${status}"]`);
const titles = (page: Page, status: string) => column(page, status).locator('.kanban-card-title').allTextContents();
const stat = async (page: Page, id: string) => (await store<Rec>(page, 'getPaper', id)).status;

const SCREEN: Rec[] = [
  { id: 'p1', title: 'Graph networks', author: 'Zhang', year: 2019, tags: 'gnn', timestamp: 5 },
  { id: 'p2', title: 'Attention', author: 'Vaswani', year: 2017, timestamp: 4 },
  { id: 'p3', title: 'شبكه‌های اجتماعی', author: 'کریمی', year: 2021, timestamp: 3 },
  { id: 'p4', title: 'Bayesian graphs', author: 'Ahmadi', year: 2015, tags: 'gnn', timestamp: 2 },
  { id: 'p5', title: 'Old survey', author: 'Brown', year: 1999, status: 'reading', timestamp: 1 },
  { id: 'p6', title: 'Put aside', status: 'archived', timestamp: 6 },
];

test('screening at scale: filter, sort, several cards moved together, undo, and Papers of another status brought in', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', SCREEN);
  await page.locator('#nav-kanban').click();
  await expect.poll(() => titles(page, 'toread')).toEqual(['Graph networks', 'Attention', 'شبكه‌های اجتماعی', 'Bayesian graphs']);

  // The library search's syntax, Persian folded (Arabic kaf typed as Persian keheh).
  await page.locator('#boardFilter').fill('شبکه');
  await expect.poll(() => titles(page, 'toread')).toEqual(['شبكه‌های اجتماعی']);
  await page.locator('#boardFilter').fill('tag:gnn year:>2016');
  await expect.poll(() => titles(page, 'toread')).toEqual(['Graph networks']);
  await expect(page.locator('#boardFilterCount')).toHaveText('1 of 6 shown');
  await page.locator('#boardFilter').fill('');
  await page.locator('#boardSort').selectOption({ label: 'Title' });
  await expect.poll(() => titles(page, 'toread')).toEqual(['Attention', 'Bayesian graphs', 'Graph networks', 'شبكه‌های اجتماعی']);
  await page.locator('#boardSort').selectOption({ label: 'Year' });
  await expect.poll(() => titles(page, 'toread')).toEqual(['شبكه‌های اجتماعی', 'Graph networks', 'Attention', 'Bayesian graphs']);

  // Ctrl and Shift clicks select; a drag of one selected card moves them all.
  const card = (t: string) => page.locator('.kanban-card', { hasText: t });
  await card('شبكه').click({ modifiers: ['Control'] });
  await card('Attention').click({ modifiers: ['Shift'] });
  await expect(page.locator('.kanban-card.selected')).toHaveCount(3);
  await expect(page.locator('#boardSelection')).toContainText('3 selected');
  await card('Graph networks').dragTo(column(page, 'analyzed').locator('.kanban-col-body'));
  await expect(page.locator('#toastMsg')).toHaveText('3 Papers moved to Analyzed');
  await expect.poll(() => titles(page, 'analyzed')).toEqual(['شبكه‌های اجتماعی', 'Graph networks', 'Attention']);
  expect(await stat(page, 'p1')).toBe('analyzed');

  // Undo from the notice puts all three back.
  await page.locator('#liveToast').getByRole('button', { name: 'Undo' }).click();
  await expect.poll(() => titles(page, 'analyzed')).toEqual([]);
  await expect(page.locator('#toastMsg')).toHaveText('Move of 3 Papers undone');
  expect(await stat(page, 'p2')).toBe(undefined);

  // "Select all in column", then a key moves the selection; Ctrl+Z undoes it.
  await page.getByRole('button', { name: 'Select all in To Read' }).click();
  await expect(page.locator('.kanban-card.selected')).toHaveCount(4);
  await card('Bayesian').focus();
  await page.keyboard.press('4');
  await expect.poll(() => titles(page, 'discarded')).toHaveLength(4);
  await expect(page.locator('#exclusionPrompt')).toContainText('Why were 4 Papers excluded?');
  await page.locator('#exclusionPrompt').getByRole('button', { name: 'wrong outcome' }).click();
  await expect.poll(async () => (await store<Rec>(page, 'getPaper', 'p4')).tags).toBe('gnn, excluded: wrong outcome');
  await page.locator('#kanbanBoard').press('Control+z');
  await expect.poll(() => titles(page, 'toread')).toHaveLength(4);
  expect(await store<Rec>(page, 'getPaper', 'p4')).toMatchObject({ tags: 'gnn' });

  // Papers with another status wait, collapsed, under "Other status" and can be brought onto the board.
  const other = column(page, 'other');
  await expect(other).toHaveClass(/collapsed/);
  await expect(other.locator('.kanban-other-count')).toHaveText('1');
  await other.getByRole('button', { name: 'Show Papers with another status' }).click();
  await expect(other.locator('.kanban-card')).toHaveText(/Put aside/);
  await other.locator('.kanban-card').dragTo(column(page, 'reading').locator('.kanban-col-body'));
  await expect.poll(() => stat(page, 'p6')).toBe('reading');
  await expect(other.locator('.kanban-other-count')).toHaveText('0');
});

test('keyboard screening at 1280 px: arrows walk the cards, the focus stays in the column left and on screen, E reuses the reason', async ({
  page,
  tid,
}) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', SCREEN.slice(0, 5));
  await page.locator('#nav-kanban').click();
  await expect.poll(() => titles(page, 'toread')).toHaveLength(4);
  const focusedTitle = () => page.evaluate(() => document.activeElement?.querySelector('.kanban-card-title')?.textContent);
  const onScreen = () =>
    page.evaluate(() => {
      const r = document.activeElement!.getBoundingClientRect();
      return r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight;
    });

  await page.locator('.kanban-card', { hasText: 'Graph networks' }).focus();
  await expect(page.locator('#boardDetail')).toContainText('Zhang');
  await page.keyboard.press('ArrowDown');
  expect(await focusedTitle()).toBe('Attention');
  await expect(page.locator('#boardDetail')).toContainText('Vaswani');
  await page.keyboard.press('ArrowRight');
  expect(await focusedTitle()).toBe('Old survey');
  await page.keyboard.press('ArrowLeft');
  expect(await focusedTitle()).toBe('Graph networks');
  await page.keyboard.press('ArrowDown');

  // 4 discards "Attention"; the focus goes on to the next card of "To Read".
  await page.keyboard.press('4');
  await expect.poll(() => titles(page, 'discarded')).toEqual(['Attention']);
  await expect.poll(focusedTitle).toBe('شبكه‌های اجتماعی');
  expect(await onScreen()).toBe(true);
  await page.locator('#exclusionPrompt').getByRole('button', { name: 'wrong population' }).click();
  await expect.poll(async () => (await store<Rec>(page, 'getPaper', 'p2')).tags).toBe('excluded: wrong population');

  // E excludes with that reason at once, and the focus moves on again.
  await page.locator('.kanban-card', { hasText: 'شبكه' }).focus();
  await page.keyboard.press('e');
  await expect.poll(async () => (await store<Rec>(page, 'getPaper', 'p3')).tags).toBe('excluded: wrong population');
  await expect(page.locator('#exclusionPrompt')).toBeHidden();
  await expect.poll(focusedTitle).toBe('Bayesian graphs');
  await page.keyboard.press('3');
  await expect.poll(() => stat(page, 'p4')).toBe('analyzed');
  // The last card of the column left: the focus goes to the one before it.
  await expect.poll(focusedTitle).toBe('Graph networks');
  expect(await onScreen()).toBe(true);
});
