// Library analytics: the citation chart on impactChart, the year chart, the
// top-50 toggle, an empty library, and quick visits leaving one chart.
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };
const seed = (page: Page, papers: Rec[]) => page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);

/** Whether the canvas has anything drawn on it. */
const painted = (page: Page, id: string) =>
  page.evaluate((id) => {
    const c = document.getElementById(id) as HTMLCanvasElement;
    if (!c.width || !c.height) return false;
    const px = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < px.length; i += 4) if (px[i] > 0) return true;
    return false;
  }, id);

test('both charts are drawn from the store; the top-50 toggle and an empty library', async ({ page, tid }) => {
  // Many chart redraws on a loaded machine.
  test.slow();
  await openApp(page, tid);
  await page.locator('#nav-analytics').click();
  await expect(page.locator('#analyticsEmpty')).toHaveText('No Papers yet.');
  expect(await painted(page, 'impactChart')).toBe(false);

  const papers: Rec[] = Array.from({ length: 60 }, (_, i) => ({
    id: `S2-${String(i).padStart(2, '0')}`,
    title: i === 0 ? 'AI' : `A long title number ${i} about graphs`,
    citations: i === 1 ? -5 : i === 2 ? undefined : i,
    year: 2000 + (i % 5),
    timestamp: i,
  }));
  await seed(page, papers);
  await expect(page.locator('#analyticsEmpty')).toBeHidden();
  await expect.poll(() => painted(page, 'impactChart')).toBe(true);
  await expect.poll(() => painted(page, 'yearsChart')).toBe(true);
  await expect(page.locator('#impactChart')).toHaveAttribute('aria-label', 'Citations per Paper: 60 bars');
  await expect(page.locator('#yearsChart')).toHaveAttribute(
    'aria-label',
    'Papers per year: 2000 (12), 2001 (12), 2002 (12), 2003 (12), 2004 (12)',
  );

  // The chart follows the card's width.
  const box = await page.locator('#impactChart').boundingBox();
  expect(box!.width).toBeGreaterThan(500);
  await page.setViewportSize({ width: 1000, height: 720 });
  await expect.poll(async () => (await page.locator('#impactChart').boundingBox())!.width).toBeLessThan(box!.width);

  await page.getByText('Top 50 by citations').click();
  await expect(page.locator('#impactChart')).toHaveAttribute('aria-label', 'Citations of the 50 most cited Papers: 50 bars');
  await expect.poll(() => painted(page, 'impactChart')).toBe(true);

  // Two quick visits leave one chart on the surface.
  await page.evaluate(() => {
    (window as any).nav('analytics');
    (window as any).nav('analytics');
  });
  await expect.poll(() => painted(page, 'impactChart')).toBe(true);

  await page.evaluate(async () => {
    const all = await (window as any).__lumeo.readAllPapers();
    await Promise.all(all.map((p: { id: string }) => (window as any).__lumeo.deletePaper(p.id)));
  });
  await expect(page.locator('#analyticsEmpty')).toHaveText('No Papers yet.');
  await expect.poll(() => painted(page, 'impactChart')).toBe(false);
});

test("the search view's year chart and the analytics chart are both drawn in one session", async ({ page, tid }) => {
  await openApp(page, tid);
  await page.locator('#searchQuery').fill('citation networks');
  await page.locator('#searchQuery').press('Enter');
  await expect.poll(() => painted(page, 'timelineChart'), { timeout: 10_000 }).toBe(true);
  await page.locator('#searchResults .result-card').first().getByRole('button', { name: 'Library' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Saved to Library!');
  await page.locator('#nav-analytics').click();
  await expect.poll(() => painted(page, 'impactChart')).toBe(true);
  await expect(page.locator('#impactChart')).toHaveAttribute('aria-label', 'Citations per Paper: 1 bar');
  await page.locator('#nav-search').click();
  expect(await painted(page, 'timelineChart')).toBe(true);
});

test('charts lead somewhere: a bar opens its Paper, a year lists its Papers, a chart saves as PNG, counts refresh', async ({
  page,
  tid,
}) => {
  test.slow();
  await openApp(page, tid, { noHost: true });
  await seed(page, [
    // Known to the lookup by its id (125 citations now) and by its DOI (0: its own count stays).
    { id: 'S2-364f41481d962e90a4fef1d545207aac3512ddee', title: 'Citation networks', citations: 120, year: 2020 },
    { id: 'CR-10.5555/cr.2013.001', title: 'Crossref paper', doi: '10.5555/cr.2013.001', citations: 3, year: 2013 },
    { id: 'SIM-abcdefghi', title: 'نقد ادبی', citations: 0, year: 2020 },
  ]);
  await page.locator('#nav-analytics').click();
  await expect.poll(() => painted(page, 'impactChart')).toBe(true);

  // Bars in the store's order (CR-, S2-, SIM-): the middle third of the chart is the second.
  const chart = page.locator('#impactChart');
  const box = (await chart.boundingBox())!;
  await chart.click({ position: { x: box.width * 0.55, y: box.height * 0.6 } });
  await expect(page.locator('#view-library')).toBeVisible();
  await expect(page.locator('#libDetail h3')).toHaveText('Citation networks');

  await page.locator('#nav-analytics').click();
  await expect.poll(() => painted(page, 'yearsChart')).toBe(true);
  const years = page.locator('#yearsChart');
  const yb = (await years.boundingBox())!;
  await years.click({ position: { x: yb.width * 0.8, y: yb.height * 0.6 } });
  await expect(page.locator('#yearPapers')).toContainText('2020: 2 Papers');
  await expect(page.locator('#yearPapers .year-paper')).toHaveText(['Citation networks', 'نقد ادبی']);

  const [png] = await Promise.all([page.waitForEvent('download'), page.locator('button[data-chart="impactChart"]').click()]);
  expect(png.suggestedFilename()).toBe('citations.png');
  const bytes = await (await import('node:fs/promises')).readFile((await png.path())!);
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  await expect(page.locator('#toastMsg')).toHaveText('Chart saved as citations.png');

  await page.getByRole('button', { name: 'Refresh citation counts' }).click();
  await expect(page.locator('#refreshProgress')).toBeVisible();
  await expect(page.locator('#toastMsg')).toHaveText(
    'Citation counts refreshed: 1 updated, 1 unchanged, 1 without an id or DOI',
    { timeout: 15_000 },
  );
  await expect(page.locator('#refreshProgress')).toBeHidden();
  const stored = await page.evaluate(() => (window as any).__lumeo.readAllPapers());
  expect(stored.map((p: Rec) => p.citations)).toEqual([3, 125, 0]);
});
