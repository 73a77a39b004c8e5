// Library search benchmark: key release to list drawn, at 1,000 and 10,000
// Papers, for the list as built beside the from-scratch way first described
// (Fuse and Lunr built anew on every key release, every row drawn), given the
// list's own matching settings and the same key releases; it counts the key
// releases for which both give the same list. Two figures per key release:
// "work" runs to the new list laid out (script, style and layout), "painted"
// to the next frame painted, which moves in steps of the frame interval
// (16.7 ms at 60 Hz) and so hides differences below it.
// Prints figures; asserts nothing. Uses the page in build/page (run
// `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/library-search.mjs [--build] [--sizes 1000,10000]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('1000,10000');
// Typed one character at a time, each word from an empty box.
const WORDS = ['neural network', 'retrieval', 'یادگیری عصبی', 'kowalski', 'graph theory attention'];

const benchScript = await pageScript('library-search.page.ts');

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { median: q(0.5), p90: q(0.9), max: s[s.length - 1], n: s.length };
};
const ms = (x) => `${x.toFixed(1)} ms`;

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
    let t = Date.now();
    await page.evaluate(() => window.nav('library'));
    await page.waitForFunction((n) => document.getElementById('libStats')?.textContent === `Docs: ${n} | Ready`, n);
    const firstList = Date.now() - t;
    // The first key release waits for the indexes, built when the view was first shown.
    t = Date.now();
    const [first] = await page.evaluate(() => window.__bench.ours(['x']));
    const indexed = Date.now() - t;
    const ours = await page.evaluate((w) => window.__bench.ours(w), WORDS);
    const spec = await page.evaluate((w) => window.__bench.spec(w), WORDS);
    const same = await page.evaluate((w) => window.__bench.compare(w), WORDS);
    const long = [200, 1000, 10000].map((len) => ('neural retrieval graph ' + 'lorem ipsum dolor '.repeat(len)).slice(0, len));
    const pasted = await page.evaluate((t) => window.__bench.pasted(t), long);
    const kept = stats((await page.evaluate((w) => window.__bench.keptFuse(w), WORDS)).map((x) => x.laidOut));
    const o = stats(ours.map((x) => x.laidOut));
    const op = stats(ours.map((x) => x.painted));
    const s = stats(spec.map((x) => x.laidOut));
    const sp = stats(spec.map((x) => x.painted));
    const figures = (x) => `median ${ms(x.median)}, p90 ${ms(x.p90)}, max ${ms(x.max)}`;
    console.log(`\n${n} Papers, ${o.n} key releases each`);
    console.log(`  library view first drawn:                 ${firstList} ms`);
    console.log(`  first key release (waits for indexes):    ${indexed} ms (list drawn ${ms(first.laidOut)} after the key)`);
    console.log(`  work, key release → list laid out:`);
    console.log(`    ours                                    ${figures(o)}`);
    console.log(`    from scratch (Fuse + Lunr per release)  ${figures(s)}`);
    console.log(`    ratio (from scratch / ours, medians)    ${(s.median / o.median).toFixed(0)}x`);
    console.log(`  painted, key release → next frame painted (in steps of the frame interval, 16.7 ms):`);
    console.log(`    ours                                    ${figures(op)}`);
    console.log(`    from scratch                            ${figures(sp)}`);
    console.log(
      `  same list from both: ${same.same} of ${same.n} key releases` +
        (same.differ.length ? ` (differ: ${same.differ.map((q) => JSON.stringify(q)).join(', ')})` : ''),
    );
    console.log(`  list drawn in the box matches the list's search code: ${same.drawn} of ${same.n} key releases`);
    console.log(`  pasted queries of 200 / 1,000 / 10,000 characters, work: ${pasted.map((x) => ms(x.laidOut)).join(' / ')}`);
    console.log(
      `  Fuse with a kept index, matching alone:   median ${ms(kept.median)}, p90 ${ms(kept.p90)} over ${kept.n} key releases`,
    );
    console.log(`  ratio (kept Fuse matching alone / ours whole work, medians): ${(kept.median / o.median).toFixed(1)}x`);
    await context.close();
  }
} finally {
  await bench.close();
}
