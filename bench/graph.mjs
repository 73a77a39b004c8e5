// Graph benchmark, in Chromium through Playwright, on two seeded corpora
// (search results over 1990–2025; a working library with Persian results,
// PDFs, clips and snips) at 500, 1,000 and 2,000 Papers:
//   - link building: every pair compared (as first described) beside the
//     build from buckets, with the two link lists checked identical;
//   - frame work: motion plus drawing, one stroke per link beside links
//     batched into paths, with the largest difference of positions after all frames
//     and the share of differing pixels;
//   - the running view's frame rate.
// Prints figures; asserts nothing. Chromium here is headless with software
// drawing: the real engine's (WebKitGTK) figures come from its own suite.
//
//   node bench/graph.mjs [--build] [--sizes 500,1000,2000] [--frames 30] [--only links|frames|strokes|live]
import { arg, pageScript, sizesArg, startBench } from './harness.mjs';

const sizes = sizesArg('500,1000,2000');
const frameCount = Number(arg('--frames') ?? 30);
const only = arg('--only');
const part = (name) => !only || only === name;
const corpora = [
  ['search', 'search results 1990–2025'],
  ['working', 'working library'],
];

const benchScript = await pageScript('graph.page.ts');
const ms = (x) => `${x.toFixed(1)} ms`;
const pct = (x) => `${(x * 100).toFixed(2)} %`;

const bench = await startBench();
const { origin, browser } = bench;
async function freshPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`${origin}/page/home.html`);
  await page.addScriptTag({ content: benchScript });
  return { context, page };
}

try {
  if (part('links')) {
    console.log('Link building (one task each; as first described: every pair compared)');
    const { context, page } = await freshPage();
    for (const [corpus, label] of corpora) {
      for (const n of sizes) {
        const r = await page.evaluate(([c, n]) => window.__bench.links(c, n), [corpus, n]);
        console.log(
          `  ${label.padEnd(26)} ${String(n).padStart(5)} Papers, ${String(r.links).padStart(6)} links ` +
            `(Author ${r.rels.Author}, Year ${r.rels.Year}, WikiLink ${r.rels.WikiLink}): ` +
            `pairwise ${ms(r.pairwiseMs)}, buckets ${ms(r.oursMs)} (max ${ms(r.oursMaxMs)}), ` +
            `ratio ${(r.pairwiseMs / r.oursMs).toFixed(0)}x, identical lists: ${r.identical ? 'yes' : 'NO'}`,
        );
      }
    }
    await context.close();
  }

  if (part('frames')) {
    console.log(
      `\nFrame work (median of ${frameCount} frames; motion + drawing, drawing flushed by a pixel read; from a fresh layout and after 300 frames of motion)`,
    );
    const { context, page } = await freshPage();
    const size = await page.evaluate(async () => {
      window.nav('nexus');
      await new Promise((r) => setTimeout(r, 300));
      const a = document.getElementById('nexusArea');
      return { width: a.clientWidth, height: a.clientHeight };
    });
    console.log(`  surface ${size.width} x ${size.height} px`);
    for (const [corpus, label] of corpora) {
      for (const n of sizes) {
        for (const settle of [0, 300]) {
          const r = await page.evaluate(
            ([c, n, f, w, h, s]) => window.__bench.frames(c, n, f, w, h, s),
            [corpus, n, frameCount, size.width, size.height, settle],
          );
          console.log(
            `  ${label.padEnd(26)} ${String(n).padStart(5)} nodes, ${String(r.links).padStart(6)} links, ${settle ? 'settled' : 'fresh  '}: ` +
              `as described ${ms(r.plain.frame)} (motion ${ms(r.plain.physics)}, drawing ${ms(r.plain.draw)}); ` +
              `ours ${ms(r.ours.frame)} (motion ${ms(r.ours.physics)}, drawing ${ms(r.ours.draw)}); ` +
              `drawing ratio ${(r.plain.draw / r.ours.draw).toFixed(1)}x, frame ratio ${(r.plain.frame / r.ours.frame).toFixed(1)}x; ` +
              `largest position difference ${r.positionDiff.toExponential(1)} px; pixels differing ${pct(r.pixelsDiffer)} (by more than 16 levels ${pct(r.pixelsDifferMuch)})`,
          );
        }
      }
    }
    await context.close();
  }

  if (part('strokes')) {
    console.log(
      '\nLinks alone on a settled layout, best of 5 interleaved runs (steadier on a loaded machine): a stroke per link vs batches of 1,024',
    );
    const { context, page } = await freshPage();
    for (const [corpus, label] of corpora) {
      for (const n of sizes) {
        const r = await page.evaluate(([c, n]) => window.__bench.linkMethods(c, n, 5, 970, 688), [corpus, n]);
        console.log(
          `  ${label.padEnd(26)} ${String(n).padStart(5)} nodes, ${String(r.links).padStart(6)} plain links: ` +
            `a stroke each ${ms(r.best.each)}, batched ${ms(r.best.batched)}, ratio ${(r.best.each / r.best.batched).toFixed(1)}x; ` +
            `pixels differing ${pct(r.differ)} (by more than 16 levels ${pct(r.differMuch)})`,
        );
      }
    }
    await context.close();
  }

  if (part('live')) console.log('\nThe running graph view (frame rate over 3 s, headless Chromium)');
  for (const [corpus, label] of part('live') ? corpora : []) {
    for (const n of sizes) {
      const { context, page } = await freshPage();
      await page.evaluate(([c, n]) => window.__bench.seed(c, n), [corpus, n]);
      const t0 = Date.now();
      await page.evaluate(() => window.nav('nexus'));
      await page.waitForFunction(() => {
        const c = document.querySelector('#view-nexus canvas');
        return (
          c &&
          c.width > 0 &&
          c
            .getContext('2d')
            .getImageData(0, 0, c.width, c.height)
            .data.some((v) => v !== 0)
        );
      });
      const shownMs = Date.now() - t0;
      const r = await page.evaluate(() => window.__bench.liveFrames(3000));
      console.log(
        `  ${label.padEnd(26)} ${String(n).padStart(5)} nodes: first frame ${shownMs} ms after entering (100 ms of it the entry delay); ` +
          `${r.fps.toFixed(1)} fps, frame interval median ${ms(r.medianMs)}, p90 ${ms(r.p90Ms)}, max ${ms(r.maxMs)}`,
      );
      await context.close();
    }
  }
} finally {
  await bench.close();
}
