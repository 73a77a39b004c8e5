// The reader's kept files: a registered PDF reopened from the library after a
// restart at the page last read with its highlight, clippings that lead back
// to their page, find, fits, and files that are not PDFs.
import type { Page } from '@playwright/test';
import { test, expect, openApp, keptFiles } from './helpers.ts';
import { pdfFixtures, choose, shown, type PdfFixtures } from './pdf-fixtures.ts';

type Rec = Record<string, any> & { id: string };

test.describe.configure({ timeout: 90_000 });

let fx: PdfFixtures;
test.beforeAll(async ({ browser }) => {
  test.setTimeout(60_000);
  fx = await pdfFixtures(browser);
});

const toast = (page: Page) => page.locator('#toastMsg');
const papers = (page: Page): Promise<Rec[]> => page.evaluate(() => (window as any).__lumeo.readAllPapers());

async function reader(page: Page): Promise<void> {
  await page.locator('#nav-pdfreader').click();
  await expect(page.locator('#view-pdfreader')).toBeVisible();
}

function paintedPixels(page: Page): Promise<number> {
  return page.$eval('#pdfOverlay', (c: HTMLCanvasElement) => {
    const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i]) n++;
    return n;
  });
}

/** The pages of kept files that have strokes stored. */
function storedStrokePages(page: Page): Promise<number[]> {
  return page.evaluate(
    () =>
      new Promise<number[]>((resolve, reject) => {
        const req = indexedDB.open('LumeoDravo_Reader');
        req.onerror = () => reject(req.error);
        req.onsuccess = () => {
          const db = req.result;
          if (!db.objectStoreNames.contains('marks')) return resolve([]);
          const all = db.transaction('marks').objectStore('marks').getAll();
          all.onsuccess = () => resolve(all.result.map((r: { page: number }) => r.page));
        };
      }),
  );
}

async function stroke(page: Page): Promise<void> {
  const c = (await page.locator('#pdfOverlay').boundingBox())!;
  await page.mouse.move(c.x + 60, c.y + 70);
  await page.mouse.down();
  await page.mouse.move(c.x + 300, c.y + 70, { steps: 6 });
  await page.mouse.up();
}

async function openPaper(page: Page, title: string): Promise<void> {
  await page.locator('#nav-library').click();
  await page
    .locator('.lib-row')
    .filter({ has: page.getByText(title, { exact: true }) })
    .click();
  await expect(page.locator('#libDetail h3')).toHaveText(title);
}

test('a registered PDF is reopened after a restart at the page last read, highlight drawn; a clipping leads back to its page', async ({
  page,
  tid,
}) => {
  await openApp(page, tid, { keepsFiles: true });
  await reader(page);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);

  await page.getByText('Register PDF Metadata').click();
  await expect(toast(page)).toHaveText('PDF Registered');
  const [reg] = await papers(page);
  expect(reg.title).toBe('three pages.pdf');
  expect(reg.keptFile).toMatch(/^[0-9a-f]{64}$/);
  expect(await keptFiles(page)).toEqual([reg.keptFile]);
  // The same file again updates its Paper.
  await page.getByText('Register PDF Metadata').click();
  await expect(toast(page)).toHaveText('PDF Registered (updated)');
  expect((await papers(page)).map((p) => p.id)).toEqual([reg.id]);

  // A stroke on page 2 is stored; fit width is kept with the file.
  await page.getByText('Highlight Pen').click();
  await stroke(page);
  await expect.poll(() => storedStrokePages(page)).toEqual([2]);
  await page.getByText('Highlight Pen').click();
  await page.getByText('Fit Width').click();
  const area = (await page.locator('#pdfArea').boundingBox())!;
  await expect.poll(async () => (await page.locator('#pdfCanvas').boundingBox())!.width).toBeGreaterThan(area.width - 80);
  expect(await paintedPixels(page)).toBeGreaterThan(500);

  // Ctrl+Z with the pen on takes the stroke back; a new one is drawn.
  await page.getByText('Highlight Pen').click();
  await page.keyboard.press('Control+z');
  await expect.poll(() => storedStrokePages(page)).toEqual([]);
  expect(await paintedPixels(page)).toBe(0);
  await stroke(page);
  await expect.poll(() => storedStrokePages(page)).toEqual([2]);
  await page.getByText('Highlight Pen').click();

  // A clipping of page 2 records the kept file and its page.
  await page.evaluate(() => {
    const r = document.createRange();
    r.selectNodeContents(document.getElementById('pdfTextLayer')!);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(r);
  });
  await page.getByText('VazAduz Selection').click();
  await expect(toast(page)).toHaveText('Clipped!');
  const clip = (await papers(page)).find((p) => p.id.startsWith('CLIP-'))!;
  expect([clip.keptFile, clip.keptPage]).toEqual([reg.keptFile, 2]);

  // The next day: the app starts again.
  await page.reload();
  await expect(page.locator('#view-search')).toBeVisible();
  await openPaper(page, 'three pages.pdf');
  await page.getByRole('button', { name: 'Open PDF' }).click();
  await shown(page, 2, 3);
  await expect(page.locator('#pdfFileName')).toHaveText('three pages.pdf');
  await expect.poll(() => paintedPixels(page)).toBeGreaterThan(500);
  await expect.poll(async () => (await page.locator('#pdfCanvas').boundingBox())!.width).toBeGreaterThan(area.width - 80);
  // Page 1 has no strokes; back on page 2 they are drawn again.
  await page.locator('#pdfPrev').click();
  await shown(page, 1, 3);
  expect(await paintedPixels(page)).toBe(0);

  // The clipping leads back to its page.
  await openPaper(page, clip.title);
  await page.getByRole('button', { name: 'Show in PDF' }).click();
  await shown(page, 2, 3);

  // The file goes with its last Paper.
  page.on('dialog', (d) => void d.accept());
  await page.evaluate((id) => (window as any).__lumeo.deletePaper(id), reg.id);
  expect(await keptFiles(page)).toEqual([reg.keptFile]);
  await page.evaluate((id) => (window as any).__lumeo.deletePaper(id), clip.id);
  await expect.poll(() => keptFiles(page)).toEqual([]);
});

test('attach a PDF to a Paper; a missing kept file and a non-PDF say so and change nothing', async ({ page, tid }) => {
  await openApp(page, tid, { keepsFiles: true });
  await page.evaluate(() => (window as any).__lumeo.savePaper({ id: 'S2-a', title: 'A study', author: 'Ada' }));
  await openPaper(page, 'A study');
  const chooseFile = async (file: string) => {
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'Attach PDF…' }).click(),
    ]);
    await chooser.setFiles(file);
  };
  await chooseFile(fx.notPdf);
  await expect(toast(page)).toHaveText('This file is not a readable PDF.');
  expect((await papers(page))[0].keptFile).toBeUndefined();
  await chooseFile(fx.onePage);
  await expect(toast(page)).toHaveText('PDF attached');
  await page.getByRole('button', { name: 'Open PDF' }).click();
  await shown(page, 1, 1);

  // Not a PDF in the reader: a clear notice, the open file stays.
  await choose(page, fx.notPdf);
  await expect(toast(page)).toHaveText('This file is not a readable PDF.');
  await shown(page, 1, 1);

  // The kept file gone from the folder: a clear error, the Paper stays as it is.
  await page.evaluate(() => sessionStorage.clear());
  await openPaper(page, 'A study');
  await page.getByRole('button', { name: 'Open PDF' }).click();
  await expect(toast(page)).toHaveText('The PDF kept with this Paper is missing from the attachments folder.');
  expect((await papers(page))[0].keptFile).toMatch(/^[0-9a-f]{64}$/);
});

test('find a Persian word as read, with its count and marks; zoom and fit page', async ({ page, tid }) => {
  await openApp(page, tid);
  await reader(page);
  await choose(page, fx.persianChromium);
  await expect(page.locator('#pdfPageInfo')).toHaveText('Page 1/1');
  await page.keyboard.press('Control+f');
  await expect(page.locator('#pdfFindInput')).toBeFocused();
  // Typed without the non-joiner and with an Arabic kaf: found as the library search finds it.
  await page.keyboard.type('كتابها');
  await expect(page.locator('#pdfFindCount')).toHaveText('1 of 1');
  await expect(page.locator('#pdfFindLayer .find-mark.current')).not.toHaveCount(0);
  await page.locator('#pdfFindInput').fill('2023');
  await expect(page.locator('#pdfFindCount')).toHaveText('1 of 1');
  await page.locator('#pdfFindInput').fill('absent');
  await expect(page.locator('#pdfFindCount')).toHaveText('No matches');
  await expect(page.locator('#pdfFindLayer .find-mark')).toHaveCount(0);

  await expect(page.locator('#pdfScale')).toHaveText('120%');
  await page.getByRole('button', { name: 'Zoom in' }).click();
  await expect(page.locator('#pdfScale')).toHaveText('133%');
  await page.locator('#pdfArea').hover();
  await page.keyboard.press('Control+-');
  await page.keyboard.press('Control+-');
  await expect(page.locator('#pdfScale')).toHaveText('110%');
  await page.getByText('Fit Page').click();
  const area = (await page.locator('#pdfArea').boundingBox())!;
  await expect.poll(async () => (await page.locator('#pdfCanvas').boundingBox())!.height).toBeLessThanOrEqual(area.height);
});

test('find across 300 pages counts as it goes and steps between pages', async ({ page, tid }) => {
  await openApp(page, tid);
  await reader(page);
  await choose(page, fx.long);
  await shown(page, 1, 300);
  await page.locator('#pdfFindInput').fill('page 150.');
  await expect(page.locator('#pdfFindCount')).toHaveText('1 of 1');
  await shown(page, 150, 300, 'Page 150 of 300');
  await page.locator('#pdfFindInput').fill('Reading is a conversation');
  // The nearest match comes first: the one on the page shown.
  await expect(page.locator('#pdfFindCount')).toHaveText('150 of 300');
  await page.locator('#pdfFindInput').press('Enter');
  await expect(page.locator('#pdfFindCount')).toHaveText('151 of 300');
  await shown(page, 151, 300, 'Page 151 of 300');
  await page.getByText('Outline').first().click();
  await page.locator('#pdfThumbsTab').click();
  await expect(page.locator('#pdfThumbs .reader-thumb')).toHaveCount(300);
  await page.locator('#pdfThumbs .reader-thumb').nth(4).click();
  await shown(page, 5, 300, 'Page 5 of 300');
});
