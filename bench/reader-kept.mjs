// Reader benchmark for kept files, in Chromium: a registered 300-page PDF
// opened again from the library after a restart (pdf.js not loaded yet), a
// zoom step redrawn, the whole document searched for a word, and memory after
// paging through all 300 pages. The host's kept files are played by a double
// in the tab's session storage. Prints figures; asserts nothing.
// The same figures in WebKit: `bash tests/webkit/run.sh bench/reader-kept.webkit.ts`.
//
//   node bench/reader-kept.mjs [--build] [--runs 5]
import { readFileSync } from 'node:fs';
import { PDFDocument, StandardFonts } from 'pdf-lib';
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
      const word = n === 217 && l === 20 ? ' zeugma' : '';
      page.drawText(`Line ${l + 1}: the quick brown fox jumps over the lazy dog, page ${n}.${word}`, {
        x: 50,
        y: 750 - l * 17,
        size: 11,
        font,
      });
    }
  }
  return Buffer.from(await doc.save());
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], max: s[s.length - 1], n: s.length };
};
const ms = (x) => `${x.toFixed(0)} ms`;
const mb = (x) => `${(x / 1024 / 1024).toFixed(0)} MB`;

// The host's kept files, as the end-to-end tests play them.
function keepingHost() {
  const key = (id) => `kept:${id}`;
  window.__HOST__ = {
    shell: { open: () => Promise.resolve() },
    attachments: {
      async put(data) {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        const id = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
        sessionStorage.setItem(key(id), data);
        return id;
      },
      async get(id) {
        const data = sessionStorage.getItem(key(id));
        if (data === null) throw 'the kept file is missing';
        return data;
      },
      async remove(id) {
        sessionStorage.removeItem(key(id));
      },
    },
  };
}

/** In the page: ms from `start()` until the text layer, emptied first, holds `text` again. */
const timeUntilText = (page, text, start) =>
  page.evaluate(
    ({ text, start }) =>
      new Promise((resolve) => {
        const layer = document.getElementById('pdfTextLayer');
        layer.replaceChildren();
        const t0 = performance.now();
        const mo = new MutationObserver(() => {
          if (layer.textContent.includes(text)) {
            mo.disconnect();
            resolve(performance.now() - t0);
          }
        });
        mo.observe(layer, { childList: true, subtree: true, characterData: true });
        document.querySelector(start).click();
      }),
    { text, start },
  );

const long = await textPdf(300);
console.log(`300-page text PDF: ${mb(long.length)}`);
const bench = await startBench(['--enable-precise-memory-info']);
const { origin, browser } = bench;
try {
  const opens = [];
  const zooms = [];
  const finds = [];
  let firstFound = 0;
  let memory = '';
  for (let r = 0; r < RUNS; r++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(keepingHost);
    await page.route('**/__bench-file', (route) => route.fulfill({ body: long }));
    await page.goto(`${origin}/page/home.html`);
    await page.locator('#nav-pdfreader').click();
    await page.evaluate(async () => {
      const blob = await (await fetch('/__bench-file')).blob();
      const dt = new DataTransfer();
      dt.items.add(new File([blob], 'long.pdf', { type: 'application/pdf' }));
      const input = document.getElementById('pdfFileInput');
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
    });
    await page.locator('#pdfTextLayer', { hasText: 'Page 1 of 300' }).waitFor();
    await page.getByText('Register PDF Metadata').click();
    await page.locator('#toastMsg', { hasText: 'PDF Registered' }).waitFor();

    // Started again: the kept file opened from the library, pdf.js not loaded yet.
    await page.reload();
    await page.locator('#nav-library').click();
    await page.locator('.lib-row', { hasText: 'long.pdf' }).click();
    await page.getByRole('button', { name: 'Open PDF' }).waitFor();
    await page.evaluate(() => document.querySelector('#libDetail button.btn-outline-info').setAttribute('id', 'benchOpen'));
    opens.push(await timeUntilText(page, 'Page 1 of 300', '#benchOpen'));

    for (const btn of ['#pdfZoomIn', '#pdfZoomOut']) zooms.push(await timeUntilText(page, 'Page 1 of 300', btn));

    const found = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const count = document.getElementById('pdfFindCount');
          const input = document.getElementById('pdfFindInput');
          let first = 0;
          const t0 = performance.now();
          const mo = new MutationObserver(() => {
            const t = count.textContent;
            if (!first && /^\d+ of/.test(t)) first = performance.now() - t0;
            if (/^\d+ of \d+$/.test(t) || t === 'No matches') {
              mo.disconnect();
              resolve({ all: performance.now() - t0, first, text: t });
            }
          });
          mo.observe(count, { childList: true, characterData: true, subtree: true });
          input.value = 'zeugma';
          input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
        }),
    );
    finds.push(found.all);
    firstFound = Math.max(firstFound, found.first);

    if (r === 0) {
      const cdp = await context.newCDPSession(page);
      const heap = async () => (await cdp.send('Runtime.getHeapUsage')).usedSize;
      const browserCdp = await browser.newBrowserCDPSession();
      const pss = async () => {
        let total = 0;
        for (const p of (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo) {
          if (p.type !== 'renderer') continue;
          try {
            total += Number(/Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${p.id}/smaps_rollup`, 'utf8'))[1]) * 1024;
          } catch {
            /* process gone */
          }
        }
        return total;
      };
      await page.locator('#pdfPageJump').fill('1');
      await page.locator('#pdfPageJump').press('Enter');
      await page.locator('#pdfPageInfo', { hasText: 'Page 1/300' }).waitFor();
      const base = { heap: await heap(), pss: await pss() };
      for (let n = 2; n <= 300; n++) await timeUntilText(page, `Page ${n} of 300`, '#pdfNext');
      await cdp.send('HeapProfiler.collectGarbage');
      const after = { heap: await heap(), pss: await pss() };
      memory = `after paging through 300 pages: page heap +${mb(after.heap - base.heap)}, renderer PSS +${mb(after.pss - base.pss)} (goal ≤ +100 MB)`;
    }
    await context.close();
  }
  const o = stats(opens);
  const z = stats(zooms);
  const f = stats(finds);
  console.log(
    `Kept 300-page PDF opened from the library after a restart → page 1 with its text layer: median ${ms(o.median)}, max ${ms(o.max)} (n=${o.n}); goal ≤ 1000 ms in WebKit`,
  );
  console.log(
    `Zoom step → visible page redrawn with its text layer: median ${ms(z.median)}, max ${ms(z.max)} (n=${z.n}); goal ≤ 150 ms`,
  );
  console.log(
    `Find a word in all 300 pages (first search, texts not yet read): median ${ms(f.median)}, max ${ms(f.max)} (n=${f.n}); first result after ≤ ${ms(firstFound)}; goal ≤ 2000 ms`,
  );
  console.log(`Memory ${memory}`);
} catch (err) {
  console.error('bench failed:', err);
} finally {
  await bench.close();
}
