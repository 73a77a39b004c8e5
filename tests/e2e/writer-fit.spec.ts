// Split-Stream at the app's own 1280 × 800: the draft keeps a writable
// width, and the header and the toolbar each stay on one row.
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

/** How many distinct rows the visible children of `selector` sit on, and whether it overflows. */
function rows(page: Page, selector: string): Promise<{ rows: number; overflow: number }> {
  return page.locator(selector).evaluate((box) => {
    const tops = new Set<number>();
    for (const el of box.querySelectorAll<HTMLElement>(':scope > *, :scope > .writer-actions > *')) {
      if (el.classList.contains('writer-actions') || el.classList.contains('hidden')) continue;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      // Centres, not tops: a select and a button on one row differ by a pixel or two at the top.
      tops.add(Math.round((r.top + r.height / 2) / 8));
    }
    return { rows: tops.size, overflow: box.scrollWidth - box.clientWidth };
  });
}

test('Split-Stream at 1280×800: a wide draft column, the header and the toolbar on one row each', async ({ page, tid }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp(page, tid);
  await page.locator('#nav-writer').click();
  const main = page.locator('#view-writer .writer-main');
  const editor = page.locator('#view-writer [data-part="editor"]');
  await expect(editor).toBeFocused();
  const wide = (await main.boundingBox())!.width;

  await page.locator('#view-writer [data-act="split"]').click();
  await expect(page.locator('#view-writer [data-part="outline"]')).toBeVisible();
  await expect(page.locator('#view-writer [data-part="ref-pane"]')).toHaveClass(/\bopen\b/);
  // The Reference pane slides open; measure once it has come to rest.
  await expect
    .poll(async () => {
      const a = (await page.locator('#view-writer [data-part="ref-pane"]').boundingBox())!.width;
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      return a > 0 && a === (await page.locator('#view-writer [data-part="ref-pane"]').boundingBox())!.width;
    })
    .toBe(true);

  const box = (await editor.boundingBox())!;
  expect(box.width).toBeGreaterThanOrEqual(560);
  expect(box.width).toBeLessThan(wide);
  expect(box.x + box.width).toBeLessThanOrEqual(1280);

  expect(await rows(page, '#view-writer .writer-header')).toEqual({ rows: 1, overflow: 0 });
  expect(await rows(page, '#view-writer [data-part="toolbar"]')).toEqual({ rows: 1, overflow: 0 });
  // Narrow, the header's buttons keep their names in tooltips and for screen readers.
  const split = page.locator('#view-writer [data-act="split"]');
  expect((await split.boundingBox())!.width).toBeLessThan(40);
  await expect(split).toHaveAttribute('title', 'Split-Stream');
  await expect(split).toHaveAccessibleName(/Split-Stream/);
});
