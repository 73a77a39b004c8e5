// PDF reader benchmark, in Chromium: open → page 1 drawn with its text layer
// for a 300-page text PDF (cold, including the first load of pdf.js), page
// turn times, pdf.js workers alive after several opens, and the renderer
// process's memory while flipping through 40 scanned pages.
// Prints figures; asserts nothing. Uses the page in build/page (run
// `node scripts/build-page.mjs` first, or pass --build).
//
//   node bench/pdf-reader.mjs [--build] [--runs 5] [--only memory] [--save DIR (writes the two PDFs and stops)]
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import path from 'node:path';
import { PDFDocument, StandardFonts, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState } from 'pdf-lib';
import { arg, ensurePage, startBench } from './harness.mjs';

const RUNS = Number(arg('--runs') ?? 5);

ensurePage();

async function textPdf(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= pages; n++) {
    const page = doc.addPage([595, 842]);
    page.drawText(`Page ${n} of ${pages}`, { x: 50, y: 780, size: 14, font });
    for (let l = 0; l < 40; l++) {
      page.drawText(`Line ${l + 1}: the quick brown fox jumps over the lazy dog, page ${n}.`, {
        x: 50,
        y: 750 - l * 17,
        size: 11,
        font,
      });
    }
  }
  return Buffer.from(await doc.save());
}

/** Pages that are each one grey image of a 200 dpi Letter scan, different per page. */
async function scannedPdf(pages, w = 1700, h = 2200) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const raw = Buffer.alloc(w * h);
  for (let n = 1; n <= pages; n++) {
    let seed = n * 7919;
    for (let i = 0; i < raw.length; i++) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      raw[i] = 200 + (seed & 0x37);
    }
    const ref = doc.context.register(
      doc.context.stream(deflateSync(raw, { level: 1 }), {
        Type: 'XObject',
        Subtype: 'Image',
        Width: w,
        Height: h,
        ColorSpace: 'DeviceGray',
        BitsPerComponent: 8,
        Filter: 'FlateDecode',
      }),
    );
    const page = doc.addPage([612, 792]);
    const name = page.node.newXObject('Scan', ref);
    page.pushOperators(
      pushGraphicsState(),
      concatTransformationMatrix(612, 0, 0, 792, 0, 0),
      drawObject(name),
      popGraphicsState(),
    );
    page.drawText(`Page ${n} of ${pages}`, { x: 40, y: 760, size: 12, font });
  }
  return Buffer.from(await doc.save());
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { median: q(0.5), p90: q(0.9), max: s[s.length - 1], n: s.length };
};
const ms = (x) => `${x.toFixed(0)} ms`;
const mb = (x) => `${(x / 1024 / 1024).toFixed(0)} MB`;
const dmb = (x) => `${x < 0 ? '−' : '+'}${mb(Math.abs(x))}`;

console.log('Making fixtures…');
const long = await textPdf(300);
const scans = await scannedPdf(40);
console.log(`300-page text PDF: ${mb(long.length)}; 40 scanned pages: ${mb(scans.length)}`);
if (arg('--save')) {
  writeFileSync(path.join(arg('--save'), 'bench 300 pages.pdf'), long);
  writeFileSync(path.join(arg('--save'), 'bench 40 scans.pdf'), scans);
  process.exit(0);
}

const bench = await startBench(['--enable-precise-memory-info', '--js-flags=--expose-gc']);
const { origin, browser } = bench;

async function freshReader() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('crash', () => console.error('page crashed'));
  page.on('console', (m) => m.type() === 'error' && console.error('console:', m.text()));
  await page.goto(`${origin}/page/home.html`);
  await page.locator('#nav-pdfreader').click();
  // Times from the file's arrival to the text layer holding `text`.
  await page.evaluate(() => {
    window.__bench = { mark: 0, wait: null };
    // The clock starts when the file arrives; the old text layer is dropped so only the new one counts.
    document.getElementById('pdfFileInput').addEventListener(
      'change',
      () => {
        window.__bench.mark = performance.now();
        document.getElementById('pdfTextLayer').replaceChildren();
      },
      true,
    );
  });
  return { context, page };
}

/** Resolves with ms from the mark (or now) until the text layer contains `text`. */
function untilText(page, text, fromNow) {
  return page.evaluate(
    ({ text, fromNow }) =>
      new Promise((resolve) => {
        const layer = document.getElementById('pdfTextLayer');
        const start = fromNow ? performance.now() : null;
        if (!fromNow) window.__bench.mark = 0;
        const done = () => (fromNow || window.__bench.mark > 0) && layer.textContent.includes(text);
        const elapsed = () => performance.now() - (start ?? window.__bench.mark);
        if (done()) return resolve(elapsed());
        const mo = new MutationObserver(() => {
          if (done()) {
            mo.disconnect();
            resolve(elapsed());
          }
        });
        mo.observe(layer, { childList: true, subtree: true, characterData: true });
      }),
    { text, fromNow },
  );
}

// The file is handed to the page before the clock starts: the test driver's own
// transfer of a large file to the chooser takes seconds and is no part of opening.
const files = new Map();
async function choose(page, name, buffer) {
  files.set(name, buffer);
  if (!page.__routed) {
    page.__routed = true;
    await page.route('**/__bench-file/**', (route) =>
      route.fulfill({ body: files.get(decodeURIComponent(route.request().url().split('/').pop())) }),
    );
  }
  await page.evaluate(async (name) => {
    const blob = await (await fetch(`/__bench-file/${encodeURIComponent(name)}`)).blob();
    const dt = new DataTransfer();
    dt.items.add(new File([blob], name, { type: 'application/pdf' }));
    const input = document.getElementById('pdfFileInput');
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
  }, name);
}

const only = arg('--only');
let t;
try {
  if (only !== 'memory') {
    // 1. Cold open, each in a fresh context (pdf.js not yet loaded).
    const cold = [];
    for (let r = 0; r < RUNS; r++) {
      const { context, page } = await freshReader();
      const t = untilText(page, 'Page 1 of 300', false);
      await choose(page, 'long.pdf', long);
      cold.push(await t);
      if (r === 0) {
        const res = await page.evaluate(() =>
          performance
            .getEntriesByType('resource')
            .filter((e) => /pdf|chunk/.test(e.name))
            .map((e) => `${e.name.split('/').pop()} ${e.startTime.toFixed(0)}→${e.responseEnd.toFixed(0)} ms`),
        );
        console.log('First cold open, resources:', res.join('; '));
      }
      await context.close();
    }
    const c = stats(cold);
    console.log(
      `\nOpen → page 1 drawn with its text layer, 300 pages, cold (first pdf.js load): median ${ms(c.median)}, max ${ms(c.max)} (n=${c.n}); goal ≤ 1000 ms; as written, measured in the issue: ~460 ms`,
    );

    // 2. Page turns in one document, warm.
    const { context, page } = await freshReader();
    t = untilText(page, 'Page 1 of 300', false);
    await choose(page, 'long.pdf', long);
    const warm = await t;
    const turns = [];
    for (let n = 2; n <= 41; n++) {
      const wait = untilText(page, `Page ${n} of 300`, true);
      await page.locator('#pdfNext').click();
      turns.push(await wait);
    }
    const tt = stats(turns);
    console.log(`Warm open (pdf.js loaded): ${ms(warm)}`);
    console.log(
      `Page turn → drawn with text layer: median ${ms(tt.median)}, p90 ${ms(tt.p90)}, max ${ms(tt.max)} (n=${tt.n}); goal median ≤ 100 ms`,
    );

    // 3. Workers alive after five opens.
    for (let i = 0; i < 4; i++) {
      t = untilText(page, 'Page 1 of 300', false);
      await choose(page, `again-${i}.pdf`, long);
      await t;
    }
    console.log(`pdf.js workers alive after 5 opens: ${page.workers().length} (goal ≤ 1; as written, measured in the issue: 5)`);
    await context.close();
  }

  // 4. Memory: flipping through 40 scanned pages.
  const fresh = await freshReader();
  const cdp = await browser.newBrowserCDPSession();
  const pageCdp = await fresh.context.newCDPSession(fresh.page);
  const rendererPids = async () =>
    (await cdp.send('SystemInfo.getProcessInfo')).processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  const pss = async () => {
    let total = 0;
    for (const pid of await rendererPids()) {
      try {
        const m = /Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
        total += Number(m[1]) * 1024;
      } catch {
        /* process gone */
      }
    }
    return total;
  };
  const heap = async () => (await pageCdp.send('Runtime.getHeapUsage')).usedSize;
  const settle = async () => {
    await pageCdp.send('HeapProfiler.collectGarbage');
    await fresh.page.waitForTimeout(1500);
  };
  t = untilText(fresh.page, 'Page 1 of 40', false);
  await choose(fresh.page, 'scans.pdf', scans);
  const scanOpen = await t;
  await settle();
  const base = { pss: await pss(), heap: await heap() };
  const scanTurns = [];
  for (let n = 2; n <= 40; n++) {
    const wait = untilText(fresh.page, `Page ${n} of 40`, true);
    await fresh.page.locator('#pdfNext').click();
    scanTurns.push(await wait);
  }
  const after = { pss: await pss(), heap: await heap() };
  await settle();
  const settled = { pss: await pss(), heap: await heap() };
  const st = stats(scanTurns);
  console.log(
    `\nScanned pages (1700×2200 grey each): open ${ms(scanOpen)}; page turn median ${ms(st.median)}, max ${ms(st.max)}`,
  );
  console.log(
    `Renderer processes' PSS: at page 1 ${mb(base.pss)}; after 40 pages ${dmb(after.pss - base.pss)}; after GC ${dmb(settled.pss - base.pss)} (as written, measured in the issue: +340–460 MB, released only in part)`,
  );
  console.log(
    `Page JS heap: at page 1 ${mb(base.heap)}; after 40 pages ${dmb(after.heap - base.heap)}; after GC ${dmb(settled.heap - base.heap)}`,
  );
  await fresh.context.close();
} catch (err) {
  console.error('bench failed:', err);
} finally {
  await bench.close();
}
