// The PDF reader: opening files, paging, the pen, clipping and registering,
// failures that must leave the reader usable, and the pdf.js worker.
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';
import {
  COMMITTED,
  ENGLISH_LINE,
  PERSIAN_LINES,
  pdfFixtures,
  openReader,
  choose,
  shown,
  type PdfFixtures,
} from './pdf-fixtures.ts';

type Rec = Record<string, any> & { id: string };

// Drawing pages is CPU work; on a shared, loaded machine a test can take a while.
test.describe.configure({ timeout: 90_000 });

let fx: PdfFixtures;
test.beforeAll(async ({ browser }) => {
  test.setTimeout(60_000);
  fx = await pdfFixtures(browser);
});

const info = (page: Page) => page.locator('#pdfPageInfo');
const toast = (page: Page) => page.locator('#toastMsg');
const papers = (page: Page): Promise<Rec[]> => page.evaluate(() => (window as any).__lumeo.readAllPapers());

/** Selects all the text of the page's text layer. */
async function selectOnPage(page: Page): Promise<void> {
  await page.evaluate(() => {
    const layer = document.getElementById('pdfTextLayer')!;
    const r = document.createRange();
    r.selectNodeContents(layer);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(r);
  });
}

/** How many pixels of the overlay are painted. */
function paintedPixels(page: Page): Promise<number> {
  return page.$eval('#pdfOverlay', (c: HTMLCanvasElement) => {
    const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i]) n++;
    return n;
  });
}

async function box(page: Page, sel: string) {
  return (await page.locator(sel).boundingBox())!;
}

test('paging: edges, page jump, keys, a second file while on page 7, reopening the same file, state across views', async ({
  page,
  tid,
}) => {
  await openReader(page, tid);
  await expect(info(page)).toHaveText('Page 0/0');
  await expect(page.locator('#pdfFileName')).toHaveText('Untitled PDF');
  await page.locator('#pdfNext').click();
  await page.locator('#pdfPrev').click();
  await expect(info(page)).toHaveText('Page 0/0');

  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await expect(page.locator('#pdfFileName')).toHaveText('three pages.pdf');
  expect(await page.$eval('#pdfCanvas', (c: HTMLCanvasElement) => [c.width, c.height])).toEqual([
    Math.floor(595 * 1.2),
    Math.floor(842 * 1.2),
  ]);
  await page.locator('#pdfPrev').click();
  await shown(page, 1, 3);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);
  await page.keyboard.press('ArrowRight');
  await shown(page, 3, 3);
  await page.keyboard.press('PageDown');
  await page.locator('#pdfNext').click();
  await shown(page, 3, 3);
  await page.keyboard.press('PageUp');
  await shown(page, 2, 3);

  // Leaving the view and coming back keeps the document and the page.
  await page.locator('#nav-library').click();
  await page.keyboard.press('ArrowLeft');
  await page.locator('#nav-pdfreader').click();
  await shown(page, 2, 3);

  await choose(page, fx.long);
  await shown(page, 1, 300);
  await page.locator('#pdfPageJump').fill('۷');
  await page.locator('#pdfPageJump').press('Enter');
  await shown(page, 7, 300);
  await page.locator('#pdfPageJump').fill('301');
  await page.locator('#pdfPageJump').press('Enter');
  await expect(toast(page)).toHaveText('No such page: pages run from 1 to 300.');
  await shown(page, 7, 300);

  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);
  // Choosing the same file again reloads it.
  await choose(page, fx.threePages);
  await shown(page, 1, 3);

  await choose(page, fx.onePage);
  await shown(page, 1, 1);
  await page.locator('#pdfNext').click();
  await page.locator('#pdfPrev').click();
  await shown(page, 1, 1);
});

test('five quick "next" end on page 6 with its text layer, and no drawing fails', async ({ page, tid }) => {
  await openReader(page, tid);
  await choose(page, fx.long);
  await shown(page, 1, 300);
  for (let i = 0; i < 5; i++) await page.locator('#pdfNext').click({ delay: 0 });
  await shown(page, 6, 300);
  await expect(page.locator('#pdfTextLayer')).not.toContainText('Page 5 of');
  expect((await consoleLines(page)).filter((l) => /err/i.test(l.split(' ')[0]))).toEqual([]);
});

test('pen: on and off, a stroke paints, the next page clears it, a stroke released outside the page ends', async ({
  page,
  tid,
}) => {
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.getByText('Highlight Pen').click();
  await expect(toast(page)).toHaveText('Pen Active');
  const c = await box(page, '#pdfOverlay');
  await page.mouse.move(c.x + 100, c.y + 100);
  await page.mouse.down();
  await page.mouse.move(c.x + 200, c.y + 100, { steps: 5 });
  // Released outside the page: the stroke ends there.
  await page.mouse.move(c.x - 150, c.y + 100, { steps: 3 });
  await page.mouse.up();
  const painted = await paintedPixels(page);
  expect(painted).toBeGreaterThan(1000);
  // Back over the page with no button: nothing more is painted.
  await page.mouse.move(c.x + 100, c.y + 300, { steps: 5 });
  expect(await paintedPixels(page)).toBe(painted);
  // The pen's colour is yellow, multiplied over the page.
  const px = await page.$eval(
    '#pdfOverlay',
    (cv: HTMLCanvasElement, x: number) => [...cv.getContext('2d')!.getImageData(x, 100, 1, 1).data],
    150,
  );
  expect(px[0]).toBeGreaterThan(200);
  expect(px[2]).toBe(0);

  // While the pen is on, the text cannot be selected under it; the page turn clears the highlights.
  await page.keyboard.press('ArrowRight');
  await shown(page, 2, 3);
  expect(await paintedPixels(page)).toBe(0);

  // Visual Snip while the pen is on switches the pen off first.
  await page.getByText('Visual Snip').click();
  await expect(toast(page)).toHaveText('Visual Snip Active: Drag to capture.');
  await expect(page.locator('#pdfOverlay')).not.toHaveClass(/pen-on/);
  await expect(page.locator('#pdfWrapper')).toHaveClass(/snip-mode/);
  await page.getByText('Highlight Pen').click();
  await expect(toast(page)).toHaveText('Pen Active');
  await expect(page.locator('#pdfWrapper')).not.toHaveClass(/snip-mode/);
  await page.getByText('Highlight Pen').click();
  await expect(toast(page)).toHaveText('Pen Inactive');
});

test('clip and register: their first messages, the records, a file name with markup', async ({ page, tid }) => {
  await openReader(page, tid);
  await page.getByText('Register PDF Metadata').click();
  await expect(toast(page)).toHaveText('No PDF loaded.');
  await page.getByText('VazAduz Selection').click();
  await expect(toast(page)).toHaveText('Select text first.');
  expect(await papers(page)).toEqual([]);

  // Text selected elsewhere before any file: clipped under the start name.
  await page.evaluate(() => {
    const r = document.createRange();
    r.selectNodeContents(document.querySelector('#nav-library span')!);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(r);
  });
  await page.getByText('VazAduz Selection').click();
  await expect(toast(page)).toHaveText('Clipped!');
  const [early] = await papers(page);
  expect(early.title).toBe('Clip: Untitled PDF (Pg 1)');
  expect(early.abstract).toBe('Library...');

  const name = '<img src=x onerror=alert(1)> & notes.pdf';
  await choose(page, {
    name,
    mimeType: 'application/pdf',
    buffer: await import('node:fs').then((fs) => fs.readFileSync(fx.threePages)),
  });
  await shown(page, 1, 3);
  await expect(page.locator('#pdfFileName')).toHaveText(name);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);
  await selectOnPage(page);
  await page.getByText('VazAduz Selection').click();
  await expect(toast(page)).toHaveText('Clipped!');
  await page.getByText('Register PDF Metadata').click();
  await expect(toast(page)).toHaveText('PDF Registered');

  const all = await papers(page);
  const clip = all.find((p) => p.id.startsWith('CLIP-') && p.id !== early.id)!;
  const meta = all.find((p) => p.id.startsWith('PDFMETA-'))!;
  const text = 'Page 2 of 3\nThe quick brown fox jumps over the lazy dog on page 2.\nReading is a conversation with the author.';
  const year = new Date().getFullYear();
  expect(clip).toMatchObject({
    title: `Clip: ${name} (Pg 2)`,
    author: 'VazAduz',
    year,
    venue: 'Clip',
    abstract: `${text.slice(0, 100)}...`,
    status: 'toread',
    tags: 'clipping',
  });
  expect(clip.notes).toBe(
    `<blockquote>${text.split('\n').join('<br>')}</blockquote><br>Source: &#60;img src=x onerror=alert(1)&#62; &#38; notes.pdf`,
  );
  expect(meta).toMatchObject({
    title: name,
    author: 'Local PDF',
    year,
    venue: 'Local',
    abstract: 'Metadata only.',
    status: 'reading',
    notes: `File: &#60;img src=x onerror=alert(1)&#62; &#38; notes.pdf`,
  });

  // Shown in the library, the notes read as the text they came from; nothing of the name runs.
  const shownNotes = await page.evaluate((html) => {
    const d = document.createElement('div');
    d.innerHTML = html;
    return { text: d.textContent, imgs: d.querySelectorAll('img').length };
  }, meta.notes);
  expect(shownNotes).toEqual({ text: `File: ${name}`, imgs: 0 });
});

test('a failing save keeps "Error saving: …" and no success notice follows', async ({ page, tid }) => {
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.evaluate(() => {
    const fail = () => {
      throw new DOMException('The disk is full', 'QuotaExceededError');
    };
    IDBObjectStore.prototype.put = fail as any;
    IDBObjectStore.prototype.add = fail as any;
  });
  const failures = async () => (await consoleLines(page)).filter((l) => l === 'ERR: The disk is full').length;
  for (const [i, [button, success]] of [
    ['Register PDF Metadata', 'PDF Registered'],
    ['VazAduz Selection', 'Clipped!'],
  ].entries()) {
    await selectOnPage(page);
    await page.getByText(button).click();
    // The failure is logged after its notice and is the save's last step: once it is there, a success notice would be too.
    await expect.poll(failures).toBe(i + 1);
    await expect(toast(page)).toContainText('Error saving: ');
    await expect(toast(page)).not.toHaveText(success);
  }
});

test('failures: a non-PDF, a protected file, a broken page; the reader stays usable', async ({ page, tid }) => {
  await openReader(page, tid);
  await choose(page, fx.threePages);
  await shown(page, 1, 3);
  await page.locator('#pdfNext').click();
  await shown(page, 2, 3);

  // Not a PDF: a clear notice, the reason in the console; the document, page and name stay.
  await choose(page, fx.notPdf);
  await expect(toast(page)).toHaveText('This file is not a readable PDF.');
  await expect
    .poll(async () => (await consoleLines(page)).some((l) => l.includes('notes, not a pdf.pdf did not open')))
    .toBe(true);
  await expect(page.locator('#pdfFileName')).toHaveText('three pages.pdf');
  await shown(page, 2, 3);
  await page.getByText('Register PDF Metadata').click();
  await expect(toast(page)).toHaveText('PDF Registered');
  expect((await papers(page))[0].title).toBe('three pages.pdf');

  // Protected: the engine's prompt asks; a wrong password asks again; cancel leaves the open file.
  const answers = ['wrong', null];
  const asked: string[] = [];
  page.on('dialog', (d) => {
    asked.push(d.message());
    const a = answers.shift();
    void (a === null || a === undefined ? d.dismiss() : d.accept(a));
  });
  await choose(page, fx.password);
  await expect(toast(page)).toHaveText('PDF not opened: a password is needed.');
  expect(asked).toEqual([
    '"protected (password lumeo).pdf" is protected. Password:',
    'Wrong password for "protected (password lumeo).pdf". Try again:',
  ]);
  await shown(page, 2, 3);
  answers.push('lumeo');
  await choose(page, fx.password);
  await shown(page, 1, 1, 'This file is protected');

  // A broken page 2: reported, and the reader goes on to page 3.
  await choose(page, fx.brokenPage2);
  await shown(page, 1, 3);
  await page.locator('#pdfNext').click();
  await expect(info(page)).toHaveText('Page 2/3');
  await expect.poll(async () => (await consoleLines(page)).some((l) => l.includes('Page 2 could not be drawn'))).toBe(true);
  await page.locator('#pdfNext').click();
  await shown(page, 3, 3);
  await page.locator('#pdfPrev').click();
  await page.locator('#pdfPrev').click();
  await shown(page, 1, 3);
});

test('one real pdf.js worker serves every file, and work of a replaced file logs nothing', async ({ page, tid }) => {
  await openReader(page, tid);
  for (const f of [fx.threePages, fx.long, fx.onePage]) {
    await choose(page, f);
    await expect(page.locator('#pdfFileName')).toHaveText(path.basename(f));
  }
  await shown(page, 1, 1);
  const workers = page.workers().map((w) => w.url());
  expect(workers).toHaveLength(1);
  expect(workers[0]).toMatch(/\/page\/pdfjs\/pdf\.worker\.min\.mjs$/);
  // The worker is pdf.js's own, answering on its thread rather than a fallback on the page's.
  expect(await page.workers()[0].evaluate(() => typeof (globalThis as any).pdfjsWorker === 'object')).toBe(true);
  expect((await consoleLines(page)).filter((l) => /^err/i.test(l))).toEqual([]);
});

test('a wide page stays reachable; a huge page is drawn smaller with a warning', async ({ page, tid }) => {
  await openReader(page, tid);
  await choose(page, fx.wide);
  await shown(page, 1, 1);
  const area = await box(page, '#pdfArea');
  const wrapper = await box(page, '#pdfWrapper');
  expect(wrapper.width).toBeGreaterThan(area.width);
  expect(wrapper.x).toBeGreaterThanOrEqual(area.x);
  await page.$eval('#pdfArea', (a) => (a.scrollLeft = a.scrollWidth));
  expect(await page.$eval('#pdfArea', (a) => a.scrollLeft)).toBeGreaterThan(0);

  await choose(page, fx.huge);
  await expect(page.locator('#pdfFileName')).toHaveText('huge page.pdf', { timeout: 20_000 });
  // Sixteen million pixels take a while to draw on a loaded machine.
  await expect(page.locator('#pdfTextLayer')).toContainText('Page 1 of 1', { timeout: 20_000 });
  const [w, h] = await page.$eval('#pdfCanvas', (c: HTMLCanvasElement) => [c.width, c.height]);
  expect(w * h).toBeLessThanOrEqual(4096 * 4096);
  expect(w).toBeGreaterThan(3000);
  expect((await consoleLines(page)).some((l) => /^warn/i.test(l) && l.includes('Page 1 is too large to draw at full size'))).toBe(
    true,
  );
  // Drawn: the first line's glyphs darken the top-left of the page.
  const dark = await page.$eval('#pdfCanvas', (c: HTMLCanvasElement) => {
    const d = c.getContext('2d')!.getImageData(0, 0, 400, 120).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 3] && d[i] < 128) n++;
    return n;
  });
  expect(dark).toBeGreaterThan(0);
});

/** Page 1's lines as pdftotext reads them. */
function pdftotextLines(file: string): string[] {
  return execFileSync('pdftotext', ['-f', '1', '-l', '1', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).split('\n');
}

/**
 * A line folded to what pdftotext and the clipping must agree on: ordinary
 * letters in order, without direction marks, non-joiners (pdftotext drops
 * some) or blanks (pdftotext moves them across a change of direction), and
 * "ال" and "لا" alike, since pdftotext reverses an office suite's lam-alef
 * ligature. The clipping's own blanks, non-joiners and ligature order are
 * checked against the source lines.
 */
function folded(lines: string[]): string[] {
  return lines
    .map((l) =>
      l
        .normalize('NFKC')
        .replace(/[\u200c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '')
        .replace(/ال/g, 'لا')
        .replace(/\s+/g, ''),
    )
    .filter(Boolean);
}

test('Persian clippings read in logical order with ordinary letters', async ({ page, tid }) => {
  await openReader(page, tid);
  const files = [fx.persianChromium, ...['an office suite', 'xetex'].map((p) => path.join(COMMITTED, `persian by ${p}.pdf`))];
  const equal: Record<string, number> = {};
  for (const f of files) {
    // Every file prints the same lines, so the previous file's text layer is marked to tell the new one from it.
    await page.$$eval('#pdfTextLayer > :not(.endOfContent)', (els) => els.forEach((el) => el.setAttribute('data-previous', '')));
    await choose(page, f);
    await expect(page.locator('#pdfFileName')).toHaveText(path.basename(f));
    await expect(page.locator('#pdfTextLayer [data-previous]')).toHaveCount(0);
    await expect(page.locator('#pdfTextLayer')).toContainText('PDF');
    await selectOnPage(page);
    // The notice still says "Clipped!" from the previous file; cleared, it can only show this clip's.
    await toast(page).evaluate((el) => (el.textContent = ''));
    await page.getByText('VazAduz Selection').click();
    await expect(toast(page)).toHaveText('Clipped!');
    const title = `Clip: ${path.basename(f)} (Pg 1)`;
    const clip = (await papers(page)).find((p) => p.title === title);
    expect(clip, `the clip of ${path.basename(f)} is stored`).toBeDefined();
    const lines = clip!.notes
      .replace(/^<blockquote>/, '')
      .replace(/<\/blockquote>.*$/, '')
      .split('<br>');
    equal[path.basename(f)] = PERSIAN_LINES.filter((l, i) => lines[i] === l).length;
    // Every line of the page, in pdftotext's order and with its words.
    expect(folded(lines), path.basename(f)).toEqual(folded(pdftotextLines(f)));
    if (f === fx.persianChromium) expect(lines[PERSIAN_LINES.length]).toBe(ENGLISH_LINE);
  }
  console.log('Persian lines clipped equal to the source (of 5):', JSON.stringify(equal));
  expect(equal).toEqual({ 'persian by chromium.pdf': 5, 'persian by an office suite.pdf': 5, 'persian by xetex.pdf': 5 });
});

/** The text layer's lines, top first: their left and right ends and middle height, in page pixels. */
function layerLines(page: Page): Promise<Array<{ left: number; right: number; y: number }>> {
  return page.$$eval('#pdfTextLayer span', (spans) => {
    const lines: Array<{ left: number; right: number; top: number; bottom: number }> = [];
    for (const span of spans) {
      const r = span.getBoundingClientRect();
      if (!span.textContent?.trim() || span.querySelector('span') || !r.width) continue;
      const line = lines.find((l) => Math.min(l.bottom, r.bottom) - Math.max(l.top, r.top) > r.height / 2);
      if (line) Object.assign(line, { left: Math.min(line.left, r.left), right: Math.max(line.right, r.right) });
      else lines.push({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
    }
    return lines.sort((a, b) => a.top - b.top).map((l) => ({ left: l.left, right: l.right, y: (l.top + l.bottom) / 2 }));
  });
}

test('a drag over right-to-left and mixed lines clips from where it was pressed to where it was released', async ({
  page,
  tid,
}) => {
  await openReader(page, tid);
  // [file, press: line and end, release: line and end, the lines clipped]
  const drags: Array<[string, [number, 'left' | 'right'], [number, 'left' | 'right'], string[]]> = [
    ['chromium', [0, 'right'], [5, 'right'], [...PERSIAN_LINES, ENGLISH_LINE]],
    ['chromium', [1, 'right'], [2, 'left'], PERSIAN_LINES.slice(1, 3)],
    ['an office suite', [0, 'right'], [4, 'left'], PERSIAN_LINES],
    ['an office suite', [1, 'right'], [2, 'left'], PERSIAN_LINES.slice(1, 3)],
    ['xetex', [0, 'right'], [4, 'left'], PERSIAN_LINES],
    ['xetex', [2, 'right'], [3, 'left'], PERSIAN_LINES.slice(2, 4)],
  ];
  let open = '';
  for (const [producer, from, to, expected] of drags) {
    const file = producer === 'chromium' ? fx.persianChromium : path.join(COMMITTED, `persian by ${producer}.pdf`);
    if (open !== file) {
      await page.$$eval('#pdfTextLayer > :not(.endOfContent)', (els) =>
        els.forEach((el) => el.setAttribute('data-previous', '')),
      );
      await choose(page, file);
      await expect(page.locator('#pdfTextLayer [data-previous]')).toHaveCount(0);
      await expect(page.locator('#pdfTextLayer')).toContainText('PDF');
      open = file;
    }
    const lines = await layerLines(page);
    // Just inside the line's end, on its first or last letter.
    const at = ([n, end]: [number, 'left' | 'right']) =>
      [end === 'left' ? lines[n].left + 2 : lines[n].right - 2, lines[n].y] as const;
    // A press inside the previous selection would drag that selection instead.
    await page.evaluate(() => getSelection()!.removeAllRanges());
    const before = new Set((await papers(page)).map((p) => p.id));
    await page.mouse.move(...at(from));
    await page.mouse.down();
    await page.mouse.move(...at(to), { steps: 10 });
    await page.mouse.up();
    await toast(page).evaluate((el) => (el.textContent = ''));
    await page.getByText('VazAduz Selection').click();
    await expect(toast(page)).toHaveText('Clipped!');
    const clip = (await papers(page)).find((p) => !before.has(p.id))!;
    const text = clip.notes.replace(/^<blockquote>/, '').replace(/<\/blockquote>.*$/, '');
    expect(text.split('<br>'), `${producer}: dragged from line ${from} to line ${to}`).toEqual(expected);
  }
});
