// The kept-file reader figures in the real engine (see bench/reader-kept.mjs
// for Chromium): a registered 300-page PDF opened from the library after a
// restart, a zoom step, a whole-document find, and the web process's memory
// after paging through all 300 pages. Prints figures; asserts nothing.
//
//   WEBKIT_PORT=4887 bash tests/webkit/run.sh bench/reader-kept.webkit.ts     (after make host-tests)
import { test } from 'node:test';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startApp, newProfile, openPaper, eventually, toastSays, By, type WebDriver } from '../tests/webkit/harness.ts';

async function textPdf(file: string, pages: number): Promise<void> {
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
  writeFileSync(file, await doc.save());
}

/** Ms from clicking `selector` until the text layer, emptied first, holds `text`. */
const timeUntilText = (driver: WebDriver, text: string, selector: string) =>
  driver.executeAsyncScript<number>(
    `const [text, selector, done] = arguments;
     const layer = document.getElementById('pdfTextLayer');
     layer.replaceChildren();
     const t0 = performance.now();
     const mo = new MutationObserver(() => {
       if (layer.textContent.includes(text)) { mo.disconnect(); done(performance.now() - t0); }
     });
     mo.observe(layer, { childList: true, subtree: true, characterData: true });
     document.querySelector(selector).click();`,
    text,
    selector,
  );

/** PSS of the host's web processes, in bytes. */
function webPss(hostPid: number): number {
  let total = 0;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== hostPid || !/WebKitWebProces/.test(stat)) continue;
      total += Number(/Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))![1]) * 1024;
    } catch {
      /* process gone */
    }
  }
  return total;
}

const ms = (x: number) => `${x.toFixed(0)} ms`;
const mb = (x: number) => `${(x / 1024 / 1024).toFixed(0)} MB`;

test('kept-file reader figures in WebKit', { timeout: 400_000 }, async () => {
  const profile = newProfile();
  const file = path.join(path.dirname(profile.home), 'long.pdf');
  await textPdf(file, 300);
  let app = await startApp('reader-kept-bench', profile);
  try {
    await app.driver.findElement(By.css('#nav-pdfreader')).click();
    await app.driver.findElement(By.css('#pdfFileInput')).sendKeys(file);
    await eventually(
      'page 1',
      () => app.driver.findElement(By.css('#pdfTextLayer')).getAttribute('textContent'),
      (t) => !!t?.includes('Page 1 of 300'),
    );
    await app.driver.findElement(By.css('#pdfMetaBtn')).click();
    await toastSays(app.driver, 'PDF Registered');
    await app.quit();

    app = await startApp('reader-kept-bench', profile);
    const { driver } = app;
    await driver.findElement(By.css('#nav-library')).click();
    await openPaper(driver, 'long.pdf');
    await driver.executeScript(`document.querySelector('#libDetail button.btn-outline-info').id = 'benchOpen';`);
    const open = await timeUntilText(driver, 'Page 1 of 300', '#benchOpen');
    const zooms: number[] = [];
    for (const b of ['#pdfZoomIn', '#pdfZoomOut', '#pdfZoomIn', '#pdfZoomOut'])
      zooms.push(await timeUntilText(driver, 'Page 1 of 300', b));
    const find = await driver.executeAsyncScript<{ all: number; first: number; text: string }>(
      `const done = arguments[arguments.length - 1];
       const count = document.getElementById('pdfFindCount');
       const input = document.getElementById('pdfFindInput');
       let first = 0;
       const t0 = performance.now();
       const mo = new MutationObserver(() => {
         const t = count.textContent;
         if (!first && /^\\d+ of/.test(t)) first = performance.now() - t0;
         if (/^\\d+ of \\d+$/.test(t) || t === 'No matches') { mo.disconnect(); done({ all: performance.now() - t0, first, text: t }); }
       });
       mo.observe(count, { childList: true, characterData: true, subtree: true });
       input.value = 'zeugma';
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    );
    const hostPid = app.hostPid()!;
    await driver.executeScript(`document.getElementById('pdfPageJump').value = '1';`);
    await driver.findElement(By.css('#pdfPageJump')).sendKeys('\uE007');
    const base = webPss(hostPid);
    for (let n = 2; n <= 300; n++) await timeUntilText(driver, `Page ${n} of 300`, '#pdfNext');
    const after = webPss(hostPid);
    const sorted = [...zooms].sort((a, b) => a - b);
    console.log(
      `WebKit: kept 300-page PDF opened from the library after a restart → page 1 with its text layer: ${ms(open)} (goal ≤ 1000 ms)`,
    );
    console.log(
      `WebKit: zoom step → page redrawn with its text layer: median ${ms(sorted[2])}, max ${ms(sorted[3])} (goal ≤ 150 ms)`,
    );
    console.log(
      `WebKit: find a word in 300 pages: ${ms(find.all)} ("${find.text}"; first result after ${ms(find.first)}) (goal ≤ 2000 ms)`,
    );
    console.log(
      `WebKit: web process PSS at page 1 ${mb(base)}, after 300 pages ${mb(after)} (${after >= base ? '+' : '−'}${mb(Math.abs(after - base))}; goal ≤ +100 MB)`,
    );
  } finally {
    await app.quit();
  }
});
