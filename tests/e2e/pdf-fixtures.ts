// PDF files for the reader's tests, made on first use in a temporary folder.
// Files that need a tool absent at run time (an encrypted file, other Persian
// producers) are committed under tests/fixtures/pdf/.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, type Browser, type Page } from '@playwright/test';
import { openApp } from './helpers.ts';
import { PDFDocument, PDFName, StandardFonts } from 'pdf-lib';

const here = path.dirname(fileURLToPath(import.meta.url));
export const COMMITTED = path.resolve(here, '../fixtures/pdf');
const root = path.resolve(here, '../..');
const dir = path.join(os.tmpdir(), `lumeo-pdf-fixtures-${process.pid}`);

/** The Persian lines every Persian fixture holds, one per line, in logical order. */
export const PERSIAN_LINES = [
  'فارسی',
  'می‌خواهم کتاب‌ها را بخوانم',
  'سلام، کلاس فلسفه لازم است',
  'سال ۱۴۰۲ برابر با 2023 است',
  'مقاله‌ی PDF جدید',
];

/** The English line the Chromium-printed Persian fixture ends with. */
export const ENGLISH_LINE = 'Reading is a conversation with the author.';

/** A text page's lines: what the three-page and long files print on page `n`. */
export function textLines(n: number, count: number): string[] {
  return [
    `Page ${n} of ${count}`,
    `The quick brown fox jumps over the lazy dog on page ${n}.`,
    'Reading is a conversation with the author.',
  ];
}

async function textPdf(pages: number, size: [number, number] = [595, 842]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= pages; n++) {
    const page = doc.addPage(size);
    textLines(n, pages).forEach((line, i) => page.drawText(line, { x: 50, y: size[1] - 60 - i * 24, size: 14, font }));
  }
  return doc.save();
}

/**
 * Three pages whose second one is a page-tree node holding a number instead of
 * a page: the count stays 3 and only getting page 2 fails.
 */
async function brokenSecondPage(): Promise<Uint8Array> {
  const doc = await PDFDocument.load(await textPdf(3));
  const root = doc.catalog.Pages();
  const ctx = doc.context;
  const node = ctx.obj({
    Type: 'Pages',
    Kids: [ctx.register(ctx.obj(42))],
    Count: 1,
    Parent: doc.catalog.get(PDFName.of('Pages')),
  });
  root.Kids().set(1, ctx.register(node));
  return doc.save();
}

async function persianByChromium(browser: Browser): Promise<Uint8Array> {
  const files = path.join(root, 'node_modules/@fontsource/vazirmatn/files');
  const face = async (subset: string, range: string) =>
    `@font-face{font-family:V;src:url(data:font/woff2;base64,${(await readFile(path.join(files, `vazirmatn-${subset}-400-normal.woff2`))).toString('base64')}) format('woff2');unicode-range:${range}}`;
  const css =
    (await face('arabic', 'U+0600-06FF,U+0750-077F,U+200C-200E,U+2010-2011,U+204F,U+2E41,U+FB50-FDFF,U+FE70-FEFC')) +
    (await face('latin', 'U+0000-00FF'));
  const page = await browser.newPage();
  try {
    // An English line after the Persian ones makes the page a mixed one.
    const body = PERSIAN_LINES.map((l) => `<p>${l}</p>`).join('') + `<p dir="ltr">${ENGLISH_LINE}</p>`;
    await page.setContent(
      `<html dir="rtl"><style>${css} body{font:24px V;margin:40px} p{margin:0 0 18px}</style><body>${body}</body></html>`,
    );
    await page.evaluate(() => document.fonts.ready);
    return await page.pdf({ format: 'A4' });
  } finally {
    await page.close();
  }
}

export interface PdfFixtures {
  threePages: string;
  onePage: string;
  long: string;
  brokenPage2: string;
  notPdf: string;
  huge: string;
  wide: string;
  persianChromium: string;
  password: string;
}

let made: Promise<PdfFixtures> | null = null;

/** Makes (once per test process) and returns the fixture files' paths. */
export function pdfFixtures(browser: Browser): Promise<PdfFixtures> {
  made ??= (async () => {
    await mkdir(dir, { recursive: true });
    const put = async (name: string, data: Uint8Array | string | Promise<Uint8Array>) => {
      const file = path.join(dir, name);
      if (!existsSync(file)) await writeFile(file, await data);
      return file;
    };
    return {
      threePages: await put('three pages.pdf', textPdf(3)),
      onePage: await put('one page.pdf', textPdf(1)),
      long: await put('three hundred pages.pdf', textPdf(300)),
      brokenPage2: await put('page two broken.pdf', brokenSecondPage()),
      notPdf: await put('notes, not a pdf.pdf', 'These are plain notes, not a PDF file.\n'),
      huge: await put('huge page.pdf', textPdf(1, [14400, 14400])),
      wide: await put('wide page.pdf', textPdf(1, [2400, 500])),
      persianChromium: await put('persian by chromium.pdf', persianByChromium(browser)),
      password: path.join(COMMITTED, 'protected (password lumeo).pdf'),
    };
  })();
  return made;
}

// Driving the reader as a user does.

export async function openReader(page: Page, tid: string): Promise<void> {
  await openApp(page, tid);
  await page.locator('#nav-pdfreader').click();
  await expect(page.locator('#view-pdfreader')).toBeVisible();
}

export async function choose(page: Page, file: string | { name: string; mimeType: string; buffer: Buffer }): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Load Local PDF').click()]);
  await chooser.setFiles(file);
}

/** Waits until page `n` of `count` is drawn with its text layer in place. */
export async function shown(page: Page, n: number, count: number, text = `Page ${n} of ${count}`): Promise<void> {
  await expect(page.locator('#pdfPageInfo')).toHaveText(`Page ${n}/${count}`);
  await expect(page.locator('#pdfTextLayer')).toContainText(text);
}
