// The close buttons of every dialog, pane and menu stand out from their
// background in both themes: measured on the drawn pixels, so whatever draws
// the cross (an icon's colour, a filtered image, an opacity) is what counts.
import type { Locator, Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

async function openWriter(page: Page): Promise<void> {
  await page.locator('#nav-writer').click();
  await expect(page.locator('#view-writer [data-part="editor"]')).toBeFocused();
}

/**
 * The contrast ratio (WCAG) between the most common colour of the element's
 * pixels (its background) and the pixel that differs most from it (the cross).
 */
async function closeContrast(page: Page, close: Locator): Promise<number> {
  const png = await close.screenshot({ animations: 'disabled' });
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(img.width, img.height);
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(img, 0, 0);
    const data = ctx.getImageData(0, 0, img.width, img.height).data;
    const lum = (i: number) => {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]].map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const counts = new Map<number, number>();
    let bg = 0;
    for (let i = 0; i < data.length; i += 4) {
      const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      const n = (counts.get(key) ?? 0) + 1;
      counts.set(key, n);
      if (n > (counts.get((data[bg] << 16) | (data[bg + 1] << 8) | data[bg + 2]) ?? 0)) bg = i;
    }
    const back = lum(bg);
    let best = 1;
    for (let i = 0; i < data.length; i += 4) {
      const l = lum(i);
      best = Math.max(best, (Math.max(l, back) + 0.05) / (Math.min(l, back) + 0.05));
    }
    return best;
  }, png.toString('base64'));
}

// [dialog, how to open it (its close button after the call)]
const DIALOGS: Array<[dialog: string, open: (page: Page) => Promise<Locator>]> = [
  [
    'Find Duplicates dialog',
    async (page) => {
      await seed(page, [
        { id: 'S2-1', title: 'Graph methods', year: 2020, timestamp: 2 },
        { id: 'CR-2', title: 'Graph Methods.', year: 2020, timestamp: 1 },
      ]);
      await page.locator('#nav-library').click();
      await page.getByRole('button', { name: 'Find Duplicates' }).click();
      await expect(page.locator('#dupModal .dup-group')).toBeVisible();
      return page.locator('#dupModal .modal-header button[aria-label="Close"]');
    },
  ],
  [
    'Deep Scan dialog',
    async (page) => {
      await page.locator('#searchQuery').fill('neural');
      await page.locator('#searchQuery').press('Enter');
      await page.locator('.result-card').first().getByRole('button', { name: 'Deep Scan' }).click();
      await expect(page.locator('#deepScanModal .deep-view')).toBeVisible();
      return page.locator('#deepScanModal .modal-header button[aria-label="Close"]');
    },
  ],
  [
    "writer's Reference pane",
    async (page) => {
      await openWriter(page);
      await page.locator('#view-writer [data-act="papers"]').click();
      return page.locator('#view-writer [data-act="ref-close"]');
    },
  ],
  [
    'quick citation menu',
    async (page) => {
      await openWriter(page);
      const box = (await page.locator('#view-writer [data-part="editor"]').boundingBox())!;
      await page.mouse.click(box.x + 40, box.y + 40, { button: 'right' });
      return page.locator('#view-writer [data-act="menu-close"]');
    },
  ],
  [
    'notice',
    async (page) => {
      await page.evaluate(() => (window as any).showToast('A notice'));
      return page.locator('#liveToast button[aria-label="Close"]');
    },
  ],
];

test.describe('close buttons stand out from their background', () => {
  for (const theme of ['dark theme', 'Manuscript Mode']) {
    for (const [dialog, open] of DIALOGS) {
      test(`${dialog}, ${theme}`, async ({ page, tid }) => {
        await openApp(page, tid);
        if (theme === 'Manuscript Mode') await page.locator('label[for="manuscriptSwitch"]').click();
        const close = await open(page);
        await expect(close).toBeVisible();
        // 3:1, the least for the parts of a control a user must see.
        expect(await closeContrast(page, close)).toBeGreaterThanOrEqual(3);
      });
    }
  }
});
