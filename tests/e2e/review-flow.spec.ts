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
