// The reader's kept files in the real host: a PDF registered and highlighted,
// the app closed and started again, the PDF opened from the library at the
// page last read with its highlight and its width fit; a Persian word found.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { Origin } from 'selenium-webdriver';
import { startApp, allPapers, toastSays, eventually, openPaper, newProfile, By, type WebDriver } from './harness.ts';

const here = path.dirname(fileURLToPath(import.meta.url));

async function threePages(dir: string): Promise<string> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= 3; n++) {
    const page = doc.addPage([595, 842]);
    [`Page ${n} of 3`, `The quick brown fox jumps over the lazy dog on page ${n}.`].forEach((line, i) =>
      page.drawText(line, { x: 50, y: 782 - i * 24, size: 14, font }),
    );
  }
  const file = path.join(dir, 'three pages.pdf');
  writeFileSync(file, await doc.save());
  return file;
}

const paintedPixels = (driver: WebDriver) =>
  driver.executeScript<number>(
    `const c = document.getElementById('pdfOverlay');
     const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
     let n = 0;
     for (let i = 3; i < d.length; i += 4) if (d[i]) n++;
     return n;`,
  );

const pageInfo = (driver: WebDriver) =>
  driver.executeScript<string>(
    `return document.getElementById('pdfPageInfo').textContent + '|' + document.getElementById('pdfTextLayer').textContent;`,
  );

const storedStrokePages = (driver: WebDriver) =>
  driver.executeAsyncScript<number[]>(
    `const done = arguments[arguments.length - 1];
     const req = indexedDB.open('LumeoDravo_Reader');
     req.onsuccess = () => {
       const db = req.result;
       if (!db.objectStoreNames.contains('marks')) return done([]);
       const all = db.transaction('marks').objectStore('marks').getAll();
       all.onsuccess = () => done(all.result.map((r) => r.page));
     };
     req.onerror = () => done([]);`,
  );

/** The page's width against the reader area's, as "page/area". */
const widths = (driver: WebDriver) =>
  driver.executeScript<string>(
    `return document.getElementById('pdfCanvas').getBoundingClientRect().width + '/' + document.getElementById('pdfArea').clientWidth + '/' + document.getElementById('pdfScale').textContent;`,
  );
const storedScale = (driver: WebDriver) =>
  driver.executeAsyncScript<string>(
    `const done = arguments[arguments.length - 1];
     const req = indexedDB.open('LumeoDravo_Reader');
     req.onsuccess = () => {
       const all = req.result.transaction('places').objectStore('places').getAll();
       all.onsuccess = () => done(all.result.map((r) => r.page + ':' + r.scale).join());
     };
     req.onerror = () => done('');`,
  );
const fitsWidth = async (driver: WebDriver) => {
  const [c, a] = (await widths(driver)).split('/').map(Number);
  return c > a - 80 && c <= a;
};

test('Reader: a kept PDF reopened after a restart at its page with its highlight; a Persian word found', async () => {
  const profile = newProfile();
  let app = await startApp('reader-kept', profile);
  try {
    let { driver } = app;
    const file = await threePages(path.dirname(profile.home));
    await driver.findElement(By.css('#nav-pdfreader')).click();
    await driver.findElement(By.css('#pdfFileInput')).sendKeys(file);
    await eventually(
      'page 1 of 3',
      () => pageInfo(driver),
      (t) => t.startsWith('Page 1/3|') && t.includes('quick brown'),
    );
    await driver.findElement(By.css('#pdfNext')).click();
    await eventually(
      'page 2 of 3',
      () => pageInfo(driver),
      (t) => t.startsWith('Page 2/3|') && t.includes('page 2.'),
    );

    await driver.findElement(By.css('#pdfMetaBtn')).click();
    await toastSays(driver, 'PDF Registered');
    const [reg] = await allPapers(driver);
    const kept = path.join(profile.home, '.local/share/com.lumeo.dravo/attachments');
    assert.deepEqual(readdirSync(kept), [`${reg.keptFile}.pdf`]);

    await driver.findElement(By.css('#pdfPenBtn')).click();
    const overlay = await driver.findElement(By.css('#pdfOverlay'));
    const r = await overlay.getRect();
    const at = (x: number, y: number) => ({ origin: Origin.VIEWPORT, x: Math.round(r.x + x), y: Math.round(r.y + y) });
    await driver
      .actions({ async: true })
      .move(at(60, 70))
      .press()
      .move({ ...at(180, 72), duration: 100 })
      .move({ ...at(300, 70), duration: 100 })
      .release()
      .perform();
    await eventually(
      'the stroke stored',
      () => storedStrokePages(driver),
      (p) => p.join() === '2',
    );
    await driver.findElement(By.css('#pdfPenBtn')).click();
    await driver.findElement(By.css('#pdfFitWidth')).click();
    await eventually('the page fit to the width', () => fitsWidth(driver));
    await eventually(
      'the place stored',
      () => storedScale(driver),
      (s) => s === '2:width',
    );

    // Closed and started again.
    await app.quit();
    app = await startApp('reader-kept', profile);
    driver = app.driver;
    await driver.findElement(By.css('#nav-library')).click();
    await openPaper(driver, 'three pages.pdf');
    await driver.findElement(By.xpath("//button[normalize-space()='Open PDF']")).click();
    await eventually(
      'page 2 of 3 again',
      () => pageInfo(driver),
      (t) => t.startsWith('Page 2/3|') && t.includes('page 2.'),
    );
    await eventually(
      'its highlight drawn',
      () => paintedPixels(driver),
      (n) => n > 500,
    );
    await eventually(
      'still fit to the width',
      () => widths(driver),
      (w) => {
        const [c, a] = w.split('/').map(Number);
        return c > a - 80 && c <= a;
      },
    );

    // A Persian word, typed without its non-joiner, found as read.
    await driver.findElement(By.css('#pdfFileInput')).sendKeys(path.resolve(here, '../fixtures/pdf/persian by xetex.pdf'));
    await eventually(
      'the Persian page',
      () => pageInfo(driver),
      (t) => t.startsWith('Page 1/1|'),
    );
    await driver.findElement(By.css('#pdfFindInput')).sendKeys('کتابها');
    await eventually(
      'one match counted and marked',
      () =>
        driver.executeScript<string>(
          `return document.getElementById('pdfFindCount').textContent + '|' + document.querySelectorAll('#pdfFindLayer .find-mark').length;`,
        ),
      (t) => /^1 of 1\|[1-9]/.test(t),
    );
    assert.ok(existsSync(path.join(kept, `${reg.keptFile}.pdf`)));
  } finally {
    await app.quit();
  }
});
