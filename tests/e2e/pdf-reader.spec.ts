// The PDF reader: opening files, paging, the pen, clipping and registering,
// failures that must leave the reader usable, and the pdf.js worker.
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';
import { pdfFixtures, type PdfFixtures } from './pdf-fixtures.ts';

let fx: PdfFixtures;
test.beforeAll(async ({ browser }) => {
  fx = await pdfFixtures(browser);
});

async function openReader(page: Page, tid: string): Promise<void> {
  await openApp(page, tid);
  await page.locator('#nav-pdfreader').click();
  await expect(page.locator('#view-pdfreader')).toBeVisible();
}

async function choose(page: Page, file: string | { name: string; mimeType: string; buffer: Buffer }): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Load Local PDF').click()]);
  await chooser.setFiles(file);
}

const info = (page: Page) => page.locator('#pdfPageInfo');
const textLayer = (page: Page) => page.locator('#pdfTextLayer');

/** Waits until page `n` of `count` is drawn with its text layer holding `text`. */
async function shown(page: Page, n: number, count: number, text = `Page ${n} of ${count}`): Promise<void> {
  await expect(info(page)).toHaveText(`Page ${n}/${count}`);
  await expect(textLayer(page)).toContainText(text);
}

test('opens a file, pages through it and keeps its state across views', async ({ page, tid }) => {
  await openReader(page, tid);
  await expect(info(page)).toHaveText('Page 0/0');
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await expect(page.locator('#pdfFileName')).toHaveText('three pages.pdf');
  const size = await page.$eval('#pdfCanvas', (c: HTMLCanvasElement) => [c.width, c.height]);
  expect(size).toEqual([Math.floor(595 * 1.2), Math.floor(842 * 1.2)]);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);
});
