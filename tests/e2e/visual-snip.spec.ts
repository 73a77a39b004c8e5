// The visual snip: a dragged region of the page goes to the clipboard as PNG
// and into the library as an image Paper.
import type { Page } from '@playwright/test';
import { test, expect, ORIGIN } from './helpers.ts';
import { pdfFixtures, openReader, choose, shown, type PdfFixtures } from './pdf-fixtures.ts';

type Rec = Record<string, any> & { id: string };

// Drawing pages is CPU work; on a shared, loaded machine a test can take a while.
test.describe.configure({ timeout: 90_000 });

let fx: PdfFixtures;
test.beforeAll(async ({ browser }) => {
  test.setTimeout(60_000);
  fx = await pdfFixtures(browser);
});

const toast = (page: Page) => page.locator('#toastMsg');
const snips = async (page: Page): Promise<Rec[]> =>
  ((await page.evaluate(() => (window as any).__lumeo.readAllPapers())) as Rec[]).filter((p) => p.id.startsWith('SNIP-'));

/** Records every notice shown, in order. */
async function recordNotices(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: string[] = ((window as any).__notices = []);
    const el = document.getElementById('toastMsg')!;
    new MutationObserver(() => seen.push(el.textContent ?? '')).observe(el, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
}
const notices = (page: Page): Promise<string[]> => page.evaluate(() => (window as any).__notices);

/** Drags on the page from (x1, y1) to (x2, y2), in pixels from the page wrapper's corner. */
async function drag(page: Page, x1: number, y1: number, x2: number, y2: number): Promise<void> {
  const w = (await page.locator('#pdfWrapper').boundingBox())!;
  await page.mouse.move(w.x + x1, w.y + y1);
  await page.mouse.down();
  await page.mouse.move(w.x + (x1 + x2) / 2, w.y + (y1 + y2) / 2, { steps: 3 });
  await page.mouse.move(w.x + x2, w.y + y2, { steps: 3 });
  await page.mouse.up();
}

/** The stored snip's image: its size and whether its pixels equal the page canvas's region at (x, y). */
function snipImage(page: Page, notes: string, x: number, y: number) {
  return page.evaluate(
    async ({ notes, x, y }) => {
      const src = /src="([^"]+)"/.exec(notes)![1];
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d')!;
      ctx.drawImage(img, 0, 0);
      const got = ctx.getImageData(0, 0, c.width, c.height).data;
      const page = document.getElementById('pdfCanvas') as HTMLCanvasElement;
      const want = page.getContext('2d')!.getImageData(x, y, c.width, c.height).data;
      let differ = 0;
      let dark = 0;
      let opaque = 0;
      for (let i = 0; i < got.length; i += 4) {
        if (Math.abs(got[i] - want[i]) > 2 || Math.abs(got[i + 2] - want[i + 2]) > 2) differ++;
        if (got[i + 3] && got[i] < 128) dark++;
        if (got[i + 3]) opaque++;
      }
      return { width: img.width, height: img.height, differ, dark, opaque, style: /style="([^"]*)"/.exec(notes)![1] };
    },
    { notes, x, y },
  );
}

test('a snip goes to the clipboard and the library; pen highlights are left out; snip mode ends', async ({ page, tid }) => {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ORIGIN });
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  // A highlight over the region that must not appear in the snip.
  await page.getByText('Highlight Pen').click();
  await drag(page, 60, 80, 200, 80);
  await page.getByText('Visual Snip').click();
  await expect(toast(page)).toHaveText('Visual Snip Active: Drag to capture.');
  await recordNotices(page);

  // The drag starts on a text-layer span: positions are still the wrapper's.
  await drag(page, 50, 50, 250, 150);
  // The copy and the save answer in either order; each shows its notice.
  await expect.poll(() => notices(page)).toContain('Visual Note Saved to Library!');
  await expect.poll(() => notices(page)).toContain('Snip Copied to Clipboard!');
  await expect(page.locator('#pdfWrapper')).not.toHaveClass(/snip-mode/);
  await expect(page.locator('#snipBox')).toBeHidden();

  const [snip] = await snips(page);
  expect(snip).toMatchObject({
    title: 'Visual Snip: three pages.pdf (Pg 1)',
    author: 'Visual Vorazoz',
    year: new Date().getFullYear(),
    venue: 'Visual Asset',
    abstract: 'Visual extraction from PDF.',
    source: 'Visual Vorazoz',
    status: 'analyzed',
    tags: 'visual, snippet',
  });
  const img = await snipImage(page, snip.notes, 50, 50);
  expect(img).toMatchObject({ width: 200, height: 100, differ: 0, style: 'max-width:100%; border:1px solid #444;' });
  expect(img.dark).toBeGreaterThan(50);

  const clip = await page.evaluate(async () => {
    const [item] = await navigator.clipboard.read();
    const blob = await item.getType('image/png');
    const bmp = await createImageBitmap(blob);
    return { types: item.types, width: bmp.width, height: bmp.height };
  });
  expect(clip).toEqual({ types: ['image/png'], width: 200, height: 100 });

  // After a snip, a drag selects text again.
  await drag(page, 62, 66, 300, 66);
  expect(await page.evaluate(() => getSelection()!.toString())).toContain('Page 1');
});

test('regions: any drag direction, too small ignored, 5 × 5 kept, released outside the page', async ({ page, tid }) => {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ORIGIN });
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  const snip = page.getByText('Visual Snip');

  await snip.click();
  await drag(page, 40, 40, 180, 110);
  await expect.poll(async () => (await snips(page)).length).toBe(1);
  await expect(page.locator('#pdfWrapper')).not.toHaveClass(/snip-mode/);
  await snip.click();
  await drag(page, 180, 110, 40, 40);
  await expect.poll(async () => (await snips(page)).length).toBe(2);
  const [a, b] = await snips(page);
  expect(/src="([^"]+)"/.exec(a.notes)![1]).toBe(/src="([^"]+)"/.exec(b.notes)![1]);

  // A plain click and a 4 × 200 band capture nothing; snip mode stays on.
  await snip.click();
  const w = (await page.locator('#pdfWrapper').boundingBox())!;
  await page.mouse.click(w.x + 100, w.y + 100);
  await drag(page, 100, 100, 104, 300);
  await expect(page.locator('#pdfWrapper')).toHaveClass(/snip-mode/);
  await drag(page, 100, 100, 105, 105);
  // Snip mode ends once this snip is stored, after anything the click or the band could have stored.
  await expect(page.locator('#pdfWrapper')).not.toHaveClass(/snip-mode/);
  expect(await snips(page)).toHaveLength(3);
  const small = (await snips(page))[2];
  expect(await snipImage(page, small.notes, 100, 100)).toMatchObject({ width: 5, height: 5, differ: 0 });

  // Released outside the page (over the toolbar): the band ends there; off-page parts stay transparent.
  await snip.click();
  const bar = (await page.locator('#pdfToolbar').boundingBox())!;
  await page.mouse.move(w.x + 20, w.y + 60);
  await page.mouse.down();
  await page.mouse.move(w.x + 120, bar.y + bar.height / 2, { steps: 4 });
  await page.mouse.up();
  await expect.poll(async () => (await snips(page)).length).toBe(4);
  const out = (await snips(page))[3];
  const image = await snipImage(page, out.notes, 20, 0);
  expect(image.width).toBe(100);
  expect(image.height).toBeGreaterThan(60);
  expect(image.opaque).toBeLessThan(image.width * image.height);
  // Moving over the page afterwards draws no band.
  await page.mouse.move(w.x + 200, w.y + 200, { steps: 3 });
  await expect(page.locator('#snipBox')).toBeHidden();
});

test('without a clipboard the snip is still stored; before any file it is blank under "Untitled PDF"', async ({ page, tid }) => {
  await openReader(page, tid);
  await page.evaluate(() => delete (window as any).ClipboardItem);
  await recordNotices(page);
  await page.getByText('Visual Snip').click();
  await drag(page, 10, 10, 110, 60);
  await expect(toast(page)).toHaveText('Visual Note Saved to Library!');
  expect(await notices(page)).toEqual([
    'Visual Snip Active: Drag to capture.',
    'Clipboard Error (HTTPS required?)',
    'Saved to Library!',
    'Visual Note Saved to Library!',
  ]);
  const [s] = await snips(page);
  expect(s.title).toBe('Visual Snip: Untitled PDF (Pg 1)');
  expect(await snipImage(page, s.notes, 10, 10)).toMatchObject({ width: 100, height: 50, opaque: 0 });
});

test('a failing save keeps "Error saving: …" and still ends snip mode', async ({ page, tid }) => {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: ORIGIN });
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.evaluate(() => {
    const fail = () => {
      throw new DOMException('The disk is full', 'QuotaExceededError');
    };
    IDBObjectStore.prototype.put = fail as any;
    IDBObjectStore.prototype.add = fail as any;
  });
  await recordNotices(page);
  await page.getByText('Visual Snip').click();
  await drag(page, 40, 40, 140, 90);
  await expect.poll(() => notices(page)).toContainEqual(expect.stringContaining('Error saving: '));
  // Snip mode ends once the save has answered, just before a success notice would be shown.
  await expect(page.locator('#pdfWrapper')).not.toHaveClass(/snip-mode/);
  expect(await notices(page)).not.toContain('Visual Note Saved to Library!');
});
