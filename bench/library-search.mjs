// Library search benchmark: key release to list drawn, at 1,000 and 10,000
// Papers, for the list as built beside the from-scratch way first described
// (Fuse and Lunr built anew on every key release, every row drawn).
// Prints figures; asserts nothing. Uses the page in build/page (run
// `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/library-search.mjs [--build] [--sizes 1000,10000]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('1000,10000');
// Typed one character at a time, each word from an empty box.
const WORDS = ['neural network', 'retrieval', 'یادگیری عصبی', 'kowalski', 'graph theory attention'];
// The from-scratch way takes seconds per key release at 10,000: time a few.
const SPEC_KEYS = { 1000: ['n', 'ne', 'neu', 'neur', 'neura', 'neural'], 10000: ['n', 'ne', 'neu'] };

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
    const spec = await page.evaluate((q) => window.__bench.spec(q), SPEC_KEYS[n] ?? SPEC_KEYS[1000]);
    const long = [200, 1000, 10000].map((len) => ('neural retrieval graph ' + 'lorem ipsum dolor '.repeat(len)).slice(0, len));
    const pasted = await page.evaluate((t) => window.__bench.pasted(t), long);
    const kept = stats((await page.evaluate((w) => window.__bench.keptFuse(w), WORDS)).map((x) => x.laidOut));
    const o = stats(ours.map((x) => x.laidOut));
    const op = stats(ours.map((x) => x.painted));
    const s = stats(spec.map((x) => x.laidOut));
    const sp = stats(spec.map((x) => x.painted));
    console.log(`\n${n} Papers`);
    console.log(`  library view first drawn:                 ${firstList} ms`);
    console.log(`  first key release (waits for indexes):    ${indexed} ms (list drawn ${ms(first.laidOut)} after the key)`);
    console.log(
      `  ours, key release to list laid out:       median ${ms(o.median)}, p90 ${ms(o.p90)}, max ${ms(o.max)} over ${o.n} key releases`,
    );
    console.log(`  ours, key release to next frame painted:  median ${ms(op.median)}, p90 ${ms(op.p90)}`);
    console.log(
      `  from scratch (Fuse + Lunr per release):   laid out median ${ms(s.median)}, p90 ${ms(s.p90)}; painted median ${ms(sp.median)} over ${s.n} key releases`,
    );
    console.log(
      `  pasted queries of 200 / 1,000 / 10,000 characters, to list laid out: ${pasted.map((x) => ms(x.laidOut)).join(' / ')}`,
    );
    console.log(
      `  Fuse with a kept index, matching alone:   median ${ms(kept.median)}, p90 ${ms(kept.p90)} over ${kept.n} key releases`,
    );
    console.log(`  ratio (from scratch / ours, laid-out medians): ${(s.median / o.median).toFixed(0)}x`);
    console.log(`  ratio (kept Fuse matching alone / ours whole key release, medians): ${(kept.median / o.median).toFixed(1)}x`);
    await context.close();
  }
} finally {
  await bench.close();
}
