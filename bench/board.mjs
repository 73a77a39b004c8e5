// PRISMA board and analytics benchmark at 1,000 and 10,000 Papers: board
// entry, a drop until the card shows in its new column, long tasks during a
// drag gesture, and the analytics chart until visible, each beside the form
// first described (every drop rebuilds all columns and cards; the chart with
// the chart library's defaults). Prints figures; asserts nothing. Uses the
// page in build/page (run `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/board.mjs [--build] [--sizes 1000,10000]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('1000,10000');

const benchScript = await pageScript('board.page.ts');
const ms = (x) => `${x.toFixed(0)} ms`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Long tasks while the mouse drags a card across the columns and back. */
async function dragGesture(page) {
  const from = await page.locator('.kanban-col[data-status="toread"] .kanban-card').first().boundingBox();
  const to = await page.locator('.kanban-col[data-status="discarded"]').boundingBox();
  await page.evaluate(() => {
    window.__lt = [];
    window.__po = new PerformanceObserver((l) => l.getEntries().forEach((e) => window.__lt.push(e.duration)));
    window.__po.observe({ type: 'longtask' });
  });
  const t0 = Date.now();
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  for (let i = 1; i <= 30; i++) await page.mouse.move(from.x + 20 + ((to.x + 40 - from.x) * i) / 30, from.y + 20 + (i % 5) * 30);
  for (let i = 30; i >= 0; i--) await page.mouse.move(from.x + 20 + ((to.x + 40 - from.x) * i) / 30, from.y + 200);
  // Released outside every column: nothing is dropped.
  await page.mouse.move(5, 5);
  await page.mouse.up();
  const took = Date.now() - t0;
  await page.waitForTimeout(100);
  const lt = await page.evaluate(() => {
    window.__po.disconnect();
    return window.__lt;
  });
  return { took, count: lt.length, longest: lt.length ? Math.max(...lt) : 0 };
}

const bench = await startBench();
const { origin, browser } = bench;
try {
  for (const n of sizes) {
    const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate((n) => window.__bench.seed(n), n);
    // Warm the store's mirror as any earlier view would have.
    await page.evaluate(() => window.__lumeo.readAllPapers());

    const entry = await page.evaluate((n) => window.__bench.boardEntry(n), n);
    const drops = [];
    for (let i = 0; i < 5; i++) drops.push(await page.evaluate(() => window.__bench.drop()));
    const drag = await dragGesture(page);

    const rebuild = await page.evaluate(() => window.__bench.fullRebuild());
    const elements = await page.evaluate(() => document.getElementsByTagName('*').length);
    const fullDrops = [];
    for (let i = 0; i < 2; i++) fullDrops.push(await page.evaluate(() => window.__bench.fullDrop()));
    const fullDrag = await dragGesture(page);

    // A fresh page for the charts, so the rebuilt board's 10,000 cards do not weigh on them.
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate(() => window.__lumeo.readAllPapers());
    const chart = await page.evaluate(() => window.__bench.analyticsEntry());
    const chartAgain = await page.evaluate(() => window.__bench.analyticsEntry());
    const chartDefaults = await page.evaluate(() => window.__bench.analyticsDefaults());

    console.log(`\n${n} Papers`);
    console.log(
      `  board entry (nav to drawn and laid out, incl. 50 ms entry delay): ${ms(entry.ms)}; elements in page ${entry.elements}`,
    );
    console.log(
      `  as first described, one full rebuild of every card:               ${ms(rebuild)}; elements in page ${elements}`,
    );
    console.log(
      `  drop to card shown in its new column: median ${ms(median(drops))} over ${drops.length} (max ${ms(Math.max(...drops))})`,
    );
    console.log(
      `  as first described, drop with full rebuild: median ${ms(median(fullDrops))}; ratio ${(median(fullDrops) / median(drops)).toFixed(0)}x`,
    );
    console.log(`  drag gesture: ${drag.count} long tasks, longest ${ms(drag.longest)} (gesture ${drag.took} ms)`);
    console.log(
      `  as first described, same gesture over every card: ${fullDrag.count} long tasks, longest ${ms(fullDrag.longest)} (gesture ${fullDrag.took} ms)`,
    );
    console.log(
      `  analytics chart visible, first visit (loads the chart library): ${ms(chart.ms)}; ${chart.longTasks} long tasks, longest ${ms(chart.longest)}`,
    );
    console.log(
      `  analytics chart visible, next visit: ${ms(chartAgain.ms)}; ${chartAgain.longTasks} long tasks, longest ${ms(chartAgain.longest)}`,
    );
    console.log(
      `  as first described (library defaults): visible ${ms(chartDefaults.ms)}; ${chartDefaults.longTasks} long tasks, longest ${ms(chartDefaults.longest)}; ratio ${(chartDefaults.ms / chart.ms).toFixed(1)}x`,
    );
    await context.close();
  }
} finally {
  await bench.close();
}
