// Reference import and duplicate finding at 2,000 and 10,000 BibTeX entries,
// in Chromium. Prints, asserts nothing.
//
//   node bench/references.bench.mjs [--build] [sizes…]
//
// "import" runs from the file's choice in "Import References" to the final
// notice: reading, parsing, merging and the one-transaction write. "bulk
// write" is the store's own bulkUpsertPapers of the very Papers that import
// stored, into an empty library; the ratio is import / bulk write.
// "duplicates" runs from a press on "Find Duplicates" to the dialog's count
// over the imported library. "longest task" is the longest page-thread task
// over 50 ms during the work (0: none). Figures are medians, in milliseconds.
// On a loaded machine every figure stretches; compare the ratio within one run.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { ensurePage, startBench } from './harness.mjs';

const sizes = process.argv.slice(2).map(Number).filter(Boolean);
const SIZES = sizes.length ? sizes : [2000, 10000];
const RUNS = 3;
const tmp = await mkdtemp(path.join(os.tmpdir(), 'lumeo-refs-bench-'));
ensurePage();
const bench = await startBench();
const { origin, browser } = bench;

/** A BibTeX export of realistic shape: macros, accents, long abstracts, one in four Persian, one in twenty a second copy. */
function makeBib(n) {
  let seed = 7;
  const rand = (k) => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % k;
  const en = 'model data learning network analysis method results study effect system theory evidence'.split(' ');
  const fa = 'پژوهش داده تحلیل شبکه روش نتایج مطالعه اثر نظام نظریه شواهد ادبیات'.split(' ');
  const words = (list, len) => {
    let s = '';
    while (s.length < len) s += list[rand(list.length)] + ' ';
    return s.trim();
  };
  const months = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
  const out = ['@string{jcs = "Journal of Complex Systems"}', '@string{pr = {Physical Review}}', ''];
  for (let i = 0; i < n; i++) {
    const copy = i % 20 === 19;
    const j = copy ? i - 7 : i;
    seed = 1000 + j * 31;
    if (j % 4 === 0) {
      out.push(
        `@article{fa${i},\n  author = {رضایی, محمد and احمدی, زهرا},\n  title = {${words(fa, 70)} ${j}},\n  journal = {فصلنامه ${words(fa, 12)}},\n  year = {${1990 + rand(35)}},\n  abstract = {${words(fa, 1100)}},\n  keywords = {${words(fa, 20).replace(/ /g, ', ')}}\n}\n`,
      );
    } else {
      out.push(
        `@article{key${i},\n  author = {M{\\"u}ller, Hans and Garc{\\'\\i}a, Luis and Smith, John ${String.fromCharCode(65 + rand(26))}.},\n  title = {The {DNA} of ${words(en, 60)} \\& more ${j}},\n  journal = ${rand(2) ? 'jcs' : 'pr'},\n  year = ${1990 + rand(35)},\n  month = ${months[rand(12)]},\n  volume = {${rand(90)}},\n  pages = {${rand(100)}--${100 + rand(100)}},\n  doi = {${copy ? '10.1000/XYZ.' : '10.1000/xyz.'}${j}},\n  abstract = {${words(en, 1100)} at 50\\% with {\\em emphasis}.},\n  keywords = {${words(en, 20).replace(/ /g, ', ')}},\n  url = {https://example.org/${j}}\n}\n`,
      );
    }
  }
  return out.join('\n');
}

async function freshPage() {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    window.longTasks = () => {
      const seen = [];
      const po = new PerformanceObserver((list) => seen.push(...list.getEntries()));
      po.observe({ type: 'longtask' });
      return () => {
        seen.push(...po.takeRecords());
        po.disconnect();
        window.__longest = seen.reduce((a, e) => (!a || e.duration > a.duration ? e : a), null);
        return Math.round(Math.max(0, ...seen.map((e) => e.duration)));
      };
    };
    // The import phase a task started in, by the marks the import sets.
    window.phaseOf = (entry) => {
      if (!entry) return '-';
      const at = (name) => performance.getEntriesByName(name).at(-1)?.startTime ?? Infinity;
      if (entry.startTime < at('refs-import:parsed')) return 'parse';
      if (entry.startTime < at('refs-import:planned')) return 'merge';
      if (entry.startTime < at('refs-import:written')) return 'write';
      return 'after';
    };
  });
  const page = await context.newPage();
  await page.goto(`${origin}/page/home.html`);
  await page.waitForFunction(() => !!window.__lumeo);
  await page.evaluate(() => window.__lumeo.countPapers());
  return { context, page };
}

async function importOnce(file) {
  const { context, page } = await freshPage();
  await page.evaluate(() => {
    document.getElementById('refsFileInput').addEventListener(
      'change',
      () => {
        window.__t0 = performance.now();
        window.__stop = window.longTasks();
      },
      { capture: true },
    );
    new MutationObserver(() => {
      const text = document.getElementById('toastMsg').textContent;
      // Parsing takes the progress to 70 %, the write the rest.
      const pct = /^Importing… (\d+)%/.exec(text);
      if (pct && Number(pct[1]) >= 70 && window.__parsed === undefined) window.__parsed = performance.now() - window.__t0;
      if (/^(Imported \d|Import failed)/.test(text) && window.__ms === undefined) {
        window.__ms = performance.now() - window.__t0;
        window.__stall = window.__stop();
        window.__phase = window.phaseOf(window.__longest);
        window.__notice = text;
      }
    }).observe(document.getElementById('toastMsg'), { childList: true, subtree: true, characterData: true });
  });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Import References').click()]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__ms !== undefined, null, { timeout: 600_000 });
  const r = await page.evaluate(() => ({
    ms: window.__ms,
    parsed: window.__parsed ?? 0,
    stall: window.__stall,
    phase: window.__phase,
    notice: window.__notice,
  }));
  return { ...r, context, page };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (ms) => `${Math.round(ms)} ms`;

for (const n of SIZES) {
  const file = path.join(tmp, `library-${n}.bib`);
  await writeFile(file, makeBib(n));
  const imports = [];
  let papers = null;
  let dup = null;
  for (let i = 0; i < RUNS; i++) {
    const r = await importOnce(file);
    imports.push(r);
    if (i === RUNS - 1) {
      papers = await r.page.evaluate(() => window.__lumeo.readAllPapers());
      // Find Duplicates over the imported library, after a merge of nothing (the import merged its copies).
      await r.page.getByText('Library', { exact: true }).click();
      dup = await r.page.evaluate(async () => {
        const stop = window.longTasks();
        const t0 = performance.now();
        document.getElementById('findDupsBtn').click();
        await new Promise((res) => {
          const el = () => document.getElementById('dupCount');
          const check = () => (el() && el().textContent ? res() : requestAnimationFrame(check));
          check();
        });
        return { ms: performance.now() - t0, stall: stop(), count: document.getElementById('dupCount').textContent };
      });
      // And over a library that still holds its copies: every copy stored under its own id.
      const doubled = papers.concat(papers.slice(0, Math.floor(n / 20)).map((p) => ({ ...p, id: `X-${p.id}` })));
      await r.page.evaluate((list) => window.__lumeo.bulkUpsertPapers(list), doubled.slice(papers.length));
      dup.withCopies = await r.page.evaluate(async () => {
        document.querySelector('#dupModal .btn-close').click();
        await new Promise((res) => setTimeout(res, 400));
        const t0 = performance.now();
        document.getElementById('dupCount').textContent = '';
        document.getElementById('findDupsBtn').click();
        await new Promise((res) => {
          const check = () => (document.getElementById('dupCount').textContent ? res() : requestAnimationFrame(check));
          check();
        });
        return { ms: performance.now() - t0, count: document.getElementById('dupCount').textContent };
      });
    }
    await r.context.close();
  }
  const bulks = [];
  for (let i = 0; i < RUNS; i++) {
    const { context, page } = await freshPage();
    bulks.push(
      await page.evaluate(async (list) => {
        const stop = window.longTasks();
        const t = performance.now();
        await window.__lumeo.bulkUpsertPapers(list);
        return { ms: performance.now() - t, stall: stop() };
      }, papers),
    );
    await context.close();
  }
  const imp = median(imports.map((r) => r.ms));
  const bulk = median(bulks.map((b) => b.ms));
  console.log(`\n${n} BibTeX entries (${imports[0].notice})`);
  console.log(
    `  import            ${f(imp)}   longest task ${median(imports.map((r) => r.stall))} ms (in ${imports.map((r) => r.phase).join(', ')})`,
  );
  console.log(`    of which parsing ${f(median(imports.map((r) => r.parsed)))}`);
  console.log(
    `  bulk write        ${f(bulk)}   longest task ${median(bulks.map((b) => b.stall))} ms   (${papers.length} Papers)`,
  );
  console.log(`  import/bulk write ${(imp / bulk).toFixed(2)}`);
  console.log(`  find duplicates   ${f(dup.ms)}   longest task ${dup.stall} ms   (${dup.count})`);
  console.log(`  with ${Math.floor(n / 20)} copies    ${f(dup.withCopies.ms)}   (${dup.withCopies.count})`);
}

await bench.close();
await rm(tmp, { recursive: true, force: true });
