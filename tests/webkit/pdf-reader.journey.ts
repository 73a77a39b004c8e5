// PDF reader: a file chosen, a line of its text selected with the pointer and clipped, the
// highlight pen drawing, and a snip going to the clipboard and the library.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { Origin } from 'selenium-webdriver';
import { startApp, allPapers, toastSays, eventually, clipboardImage, By, type WebDriver, type Profile } from './harness.ts';

const LINES = (n: number) => [
  `Page ${n} of 3`,
  `The quick brown fox jumps over the lazy dog on page ${n}.`,
  'Reading is a conversation.',
];

async function threePages(p: Profile): Promise<string> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= 3; n++) {
    const page = doc.addPage([595, 842]);
    LINES(n).forEach((line, i) => page.drawText(line, { x: 50, y: 782 - i * 24, size: 14, font }));
  }
  const file = path.join(path.dirname(p.home), 'three pages.pdf');
  writeFileSync(file, await doc.save());
  return file;
}

/** How many pixels of the pen's overlay are painted. */
const paintedPixels = (driver: WebDriver) =>
  driver.executeScript<number>(
    `const c = document.getElementById('pdfOverlay');
     const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
     let n = 0;
     for (let i = 3; i < d.length; i += 4) if (d[i]) n++;
     return n;`,
  );

/** Every notice shown from now on, in order (the notice area shows one at a time). */
async function recordNotices(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `const seen = (window.__notices = []);
     const el = document.getElementById('toastMsg');
     new MutationObserver(() => seen.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });`,
  );
}
const notices = (driver: WebDriver) => driver.executeScript<string[]>('return window.__notices;');

/** A press at `a`, moves and a release at `b`, in page coordinates, through WebDriver actions. */
async function pointerDrag(driver: WebDriver, a: { x: number; y: number }, b: { x: number; y: number }): Promise<void> {
  const at = (p: { x: number; y: number }) => ({ origin: Origin.VIEWPORT, x: Math.round(p.x), y: Math.round(p.y) });
  await driver
    .actions({ async: true })
    .move(at(a))
    .press()
    .move({ ...at({ x: a.x + 4, y: a.y }), duration: 30 })
    .move({ ...at({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }), duration: 150 })
    .move({ ...at(b), duration: 150 })
    .release()
    .perform();
}

test('PDF reader: open, select and clip, the pen, a snip to the clipboard', async () => {
  const app = await startApp('pdf-reader');
  const { driver } = app;
  try {
    const file = await threePages(app.profile);
    await driver.findElement(By.css('#nav-pdfreader')).click();
    await driver.findElement(By.css('#pdfFileInput')).sendKeys(file);
    await eventually(
      'page 1 of 3 with its text layer',
      () =>
        driver.executeScript<string>(
          `return document.getElementById('pdfPageInfo').textContent + '|' + document.getElementById('pdfTextLayer').textContent;`,
        ),
      (t) => t.startsWith('Page 1/3|') && t.includes('The quick brown fox'),
    );
    // The toolbar clips a long name with an ellipsis and shows it whole as the element's tip.
    const name = await driver.findElement(By.css('#pdfFileName'));
    assert.equal(await name.getAttribute('textContent'), 'three pages.pdf');
    assert.equal(await name.getAttribute('title'), 'three pages.pdf');

    // The second line selected with the pointer, from its first letter to just past its end (over
    // the page's empty space, as a user's drag usually ends).
    const line = await driver.executeScript<{ left: number; right: number; y: number }>(
      `const s = [...document.querySelectorAll('#pdfTextLayer span')].find((e) => e.textContent.startsWith('The quick'));
       const r = s.getBoundingClientRect();
       return { left: r.left, right: r.right, y: r.top + r.height / 2 };`,
    );
    await pointerDrag(driver, { x: line.left + 1, y: line.y }, { x: line.right + 20, y: line.y });
    const selected = await driver.executeScript<string>('return getSelection().toString();');
    assert.match(selected, /^The quick brown fox jumps over the lazy dog on page 1\.\s*$/);
    await driver.findElement(By.css('#pdfClipBtn')).click();
    await toastSays(driver, 'Clipped!');
    const clip = await eventually('the clipping stored', async () =>
      (await allPapers(driver)).find((p) => String(p.id).startsWith('CLIP-')),
    );
    assert.equal(clip!.title, 'Clip: three pages.pdf (Pg 1)');
    assert.match(
      String(clip!.notes),
      /^<blockquote>The quick brown fox jumps over the lazy dog on page 1\.(<br>)?<\/blockquote>/,
    );

    // The pen: a stroke across the page paints yellow on the overlay.
    await driver.findElement(By.css('#pdfPenBtn')).click();
    await toastSays(driver, 'Pen Active');
    const page = await driver.executeScript<{ left: number; top: number }>(
      `const r = document.getElementById('pdfOverlay').getBoundingClientRect(); return { left: r.left, top: r.top };`,
    );
    assert.equal(await paintedPixels(driver), 0);
    await pointerDrag(driver, { x: page.left + 100, y: page.top + 200 }, { x: page.left + 300, y: page.top + 200 });
    const painted = await eventually(
      'the stroke painted',
      () => paintedPixels(driver),
      (n) => n > 1000,
    );
    const px = await driver.executeScript<number[]>(
      `return [...document.getElementById('pdfOverlay').getContext('2d').getImageData(200, 200, 1, 1).data];`,
    );
    assert.ok(px[0] > 200 && px[2] === 0 && px[3] > 0, `a yellow pixel under the stroke: ${px}`);

    // A snip while the pen is on: the pen goes off; the region reaches the clipboard and the library.
    await driver.findElement(By.css('#pdfSnipBtn')).click();
    await toastSays(driver, 'Visual Snip Active: Drag to capture.');
    assert.ok(!((await driver.findElement(By.css('#pdfOverlay')).getAttribute('class')) ?? '').includes('pen-on'));
    await recordNotices(driver);
    const wrapper = await driver.executeScript<{ left: number; top: number }>(
      `const r = document.getElementById('pdfWrapper').getBoundingClientRect(); return { left: r.left, top: r.top };`,
    );
    await pointerDrag(driver, { x: wrapper.left + 50, y: wrapper.top + 50 }, { x: wrapper.left + 250, y: wrapper.top + 150 });
    await eventually(
      'both notices of the snip',
      () => notices(driver),
      (n) => n.includes('Visual Note Saved to Library!') && n.includes('Snip Copied to Clipboard!'),
    );
    assert.ok(!((await driver.findElement(By.css('#pdfWrapper')).getAttribute('class')) ?? '').includes('snip-mode'));
    const snip = (await allPapers(driver)).find((p) => String(p.id).startsWith('SNIP-'));
    assert.equal(snip!.title, 'Visual Snip: three pages.pdf (Pg 1)');
    assert.match(String(snip!.notes), /src="data:image\/png;base64,/);
    // What another program pastes: the 200 × 100 region as an image.
    assert.deepEqual(clipboardImage(), { width: 200, height: 100 });
    // The pen stroke stays on the overlay; the snip left it alone.
    assert.equal(await paintedPixels(driver), painted);
  } finally {
    await app.quit();
  }
});

/** The line the committed Chromium-printed file ends with. */
const ENGLISH_LINE = 'Reading is a conversation with the author.';

/** The lines the committed Persian files print (tests/fixtures/pdf/), in logical order. */
const PERSIAN_LINES = [
  'فارسی',
  'می‌خواهم کتاب‌ها را بخوانم',
  'سلام، کلاس فلسفه لازم است',
  'سال ۱۴۰۲ برابر با 2023 است',
  'مقاله‌ی PDF جدید',
];

test('PDF reader: a drag over Persian lines clips from where it was pressed to where it was released', async () => {
  const app = await startApp('pdf-reader-persian');
  const { driver } = app;
  try {
    await driver.findElement(By.css('#nav-pdfreader')).click();
    // [file, press: line and end, release: line and end, the lines clipped]
    const drags: Array<[string, [number, 'left' | 'right'], [number, 'left' | 'right'], string[]]> = [
      ['persian and english by chromium.pdf', [0, 'right'], [5, 'right'], [...PERSIAN_LINES, ENGLISH_LINE]],
      ['persian and english by chromium.pdf', [1, 'right'], [2, 'left'], PERSIAN_LINES.slice(1, 3)],
      ['persian by xetex.pdf', [0, 'right'], [4, 'left'], PERSIAN_LINES],
      ['persian by xetex.pdf', [1, 'right'], [2, 'left'], PERSIAN_LINES.slice(1, 3)],
      ['persian by an office suite.pdf', [0, 'right'], [4, 'left'], PERSIAN_LINES],
      ['persian by an office suite.pdf', [2, 'right'], [3, 'left'], PERSIAN_LINES.slice(2, 4)],
    ];
    let open = '';
    for (const [name, from, to, expected] of drags) {
      if (open !== name) {
        await driver.findElement(By.css('#pdfFileInput')).sendKeys(path.resolve('tests/fixtures/pdf', name));
        await eventually(
          `${name} shown with its text layer`,
          () =>
            driver.executeScript<string>(
              `return document.getElementById('pdfFileName').textContent + '|' + document.getElementById('pdfTextLayer').textContent;`,
            ),
          (t) => t.startsWith(`${name}|`) && t.includes('PDF'),
        );
        open = name;
      }
      // The layer may be drawn again as the reader settles its scale: its lines are read once all are there.
      const lines = await eventually(
        `${name}: the text layer's lines`,
        () =>
          driver.executeScript<Array<{ left: number; right: number; y: number }>>(
            `const lines = [];
         for (const s of document.querySelectorAll('#pdfTextLayer span')) {
           const r = s.getBoundingClientRect();
           if (!s.textContent.trim() || s.querySelector('span') || !r.width) continue;
           const l = lines.find((l) => Math.min(l.bottom, r.bottom) - Math.max(l.top, r.top) > r.height / 2);
           if (l) Object.assign(l, { left: Math.min(l.left, r.left), right: Math.max(l.right, r.right) });
           else lines.push({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
         }
         return lines.sort((a, b) => a.top - b.top).map((l) => ({ left: l.left, right: l.right, y: (l.top + l.bottom) / 2 }));`,
          ),
        (l) => l.length > Math.max(from[0], to[0]),
      );
      const at = ([n, end]: [number, 'left' | 'right']) => ({
        x: end === 'left' ? lines[n].left + 2 : lines[n].right - 2,
        y: lines[n].y,
      });
      await driver.executeScript('getSelection().removeAllRanges();');
      const before = new Set((await allPapers(driver)).map((p) => String(p.id)));
      await pointerDrag(driver, at(from), at(to));
      await driver.findElement(By.css('#pdfClipBtn')).click();
      const clip = await eventually('the clipping stored', async () =>
        (await allPapers(driver)).find((p) => !before.has(String(p.id))),
      );
      const text = String(clip!.notes)
        .replace(/^<blockquote>/, '')
        .replace(/<\/blockquote>.*$/, '');
      assert.deepEqual(text.split('<br>'), expected, `${name}: dragged from line ${from} to line ${to}`);
    }
  } finally {
    await app.quit();
  }
});
