// Writer benchmark on a 50-page draft (400 paragraphs, 300 citations), at
// 1,000 and 10,000 Papers, beside the forms first described. Prints figures;
// asserts nothing. Uses the page in build/page (run
// `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/writer.mjs [--build] [--sizes 1000,10000]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('1000,10000');

const benchScript = await pageScript('writer.page.ts');

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { median: q(0.5), p95: q(0.95), n: s.length };
};
const ms = (x) => `${x.toFixed(2)} ms`;
const line = (label, xs) => {
  const s = stats(xs);
  console.log(`  ${label.padEnd(44)} median ${ms(s.median)}, p95 ${ms(s.p95)} (n=${s.n})`);
  return s;
};
const ratio = (a, b) => `${(a.median / Math.max(b.median, 0.01)).toFixed(1)}x`;

const bench = await startBench();
const { origin, browser } = bench;
try {
  for (const n of sizes) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate((n) => window.__bench.seed(n), n);
    await page.evaluate(() => window.__bench.prepareDraft());
    console.log(`\n${n} Papers, 50-page draft`);
    const ok = line('key release → bibliography drawn, ours', await page.evaluate(() => window.__bench.oursKeyRelease(40)));
    const sk = line('  as first described', await page.evaluate(() => window.__bench.specKeyRelease(15)));
    console.log(`  ratio ${ratio(sk, ok)}`);
    const om = line('menu open → shown, ours', await page.evaluate(() => window.__bench.oursMenuOpen(15)));
    const sm = line(
      '  as first described (every Paper drawn)',
      await page.evaluate((n) => window.__bench.specMenuOpen(n > 5000 ? 3 : 8), n),
    );
    console.log(`  ratio ${ratio(sm, om)}`);
    const of = line('filter key release, ours', await page.evaluate(() => window.__bench.oursFilter()));
    const sf = line('  as first described (every match drawn)', await page.evaluate(() => window.__bench.specFilter()));
    console.log(`  ratio ${ratio(sf, of)}`);
    const ins = await page.evaluate(() => window.__bench.insertions(8));
    for (const [k, xs] of Object.entries(ins)) line(k, xs);
    const typed = await page.evaluate(() => window.__bench.typing(60));
    line('key → frame, 200 linked citations (saves on)', typed.keys);
    line('  draft HTML serialised for a save', typed.serialize);
    if (n === sizes[0]) {
      const u = await page.evaluate(() => window.__bench.unclosedScan());
      console.log(
        `  scan, Persian draft with 3,000 unclosed "(": ours ${ms(u.ours)}, plain expression ${ms(u.spec)} (${(u.spec / u.ours).toFixed(0)}x)`,
      );
    }
    await context.close();
  }
} finally {
  await bench.close();
}
