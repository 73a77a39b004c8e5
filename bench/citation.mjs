// Citation list and Skeleton benchmark, at 1,000 and 10,000 Papers: entering
// the citation view and switching style until rows are laid out and until
// they are painted, printed apart (beside the
// form first described, every row drawn on each drawing), "Copy" of every
// row, "Compile Draft" onto a 50-page draft (beside rewriting the draft's
// HTML) and drawing a Skeleton of 50 sections × 20 Papers. Prints figures;
// asserts nothing. Uses the page in build/page (run
// `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/citation.mjs [--build] [--sizes 1000,10000]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('1000,10000');

const benchScript = await pageScript('citation.page.ts');

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { median: q(0.5), p95: q(0.95), n: s.length };
};
const ms = (x) => `${x.toFixed(2)} ms`;
const line = (label, xs) => {
  const s = stats(xs);
  console.log(`  ${label.padEnd(48)} median ${ms(s.median)}, p95 ${ms(s.p95)} (n=${s.n})`);
  return s;
};
const ratio = (a, b) => `${(a.median / Math.max(b.median, 0.01)).toFixed(1)}x`;

const bench = await startBench();
const { origin, browser } = bench;
try {
  for (const n of sizes) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate((n) => window.__bench.seed(n), n);
    console.log(`\n${n} Papers`);
    const enter = await page.evaluate(() => window.__bench.oursEnter(8));
    const sw = await page.evaluate(() => window.__bench.oursSwitch(8));
    const spec = await page.evaluate((n) => window.__bench.specDraw(n > 5000 ? 4 : 8), n);
    // "work" runs until the new rows are laid out; "painted" until the next frame, which moves
    // in steps of the frame interval (16.7 ms at 60 Hz) and hides differences below it.
    for (const key of ['work', 'painted']) {
      const label = key === 'work' ? 'rows laid out' : 'next frame painted';
      if (key === 'painted') console.log('  (painted figures move in steps of the frame interval, 16.7 ms)');
      const oe = line(
        `enter the view → ${label}, ours`,
        enter.map((t) => t[key]),
      );
      const os = line(
        `style button → ${label}, ours`,
        sw.map((t) => t[key]),
      );
      const sd = line(
        '  as first described (every row drawn)',
        spec.map((t) => t[key]),
      );
      console.log(`  ratio (${key}): entering ${ratio(sd, oe)}, switching ${ratio(sd, os)}`);
    }
    const c = await page.evaluate(() => window.__bench.copyAll(8));
    line(`Copy of ${n} ticked: the click's own work`, c.click);
    line('  until the clipboard has it', c.done);
    if (n === sizes[0]) {
      const k = await page.evaluate(() => window.__bench.compile(10));
      const ko = line('Compile Draft onto a 50-page draft, ours', k.ours);
      const ks = line('  draft rewritten as HTML', k.spec);
      console.log(`  ratio ${ratio(ks, ko)}`);
      const s = await page.evaluate(() => window.__bench.skeleton50(10));
      line('Skeleton of 50 × 20 drawn', s.draw);
      line('  until painted', s.painted);
    }
    await context.close();
  }
} finally {
  await bench.close();
}
