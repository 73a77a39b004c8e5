// Find in the document (Ctrl+F): the pages are searched one after another and
// the count grows as matches are found; the first match is shown at once.
// Each page's searchable text is made once per document and kept, so a second
// search does not read the pages again. Matches on the page shown are marked
// under the text layer from the positions of the pieces they cover.
//
// A newer search, or another document, bumps `serial`; a search that sees it
// changed stops and draws nothing.

import type { PDFDocumentProxy, PageViewport } from 'pdfjs-dist';
import type { TextItem, TextMarkedContent } from 'pdfjs-dist/types/src/display/api';
import { make } from '../workspace/index.ts';
import { findInPage, matchCount, pageText, type PageMatch, type PageText } from './find-text.ts';
import type { Piece } from './logical-text.ts';
import { reader, type ReaderElements } from './reader-state.ts';

const READ_AHEAD = 6;

interface Found {
  page: number;
  match: PageMatch;
}

let els: ReaderElements;
let show: (page: number) => void = () => undefined;
let countEl: HTMLElement;
let serial = 0;
let query = '';
let results: Found[] = [];
let current = -1;
let done = true;
let texts = new Map<number, PageText>();
let viewport: PageViewport | null = null;
let shownPage = 0;

/** The pieces of a page's text content, in page units with y growing downwards. */
export function piecesOf(items: ReadonlyArray<TextItem | TextMarkedContent>): Piece[] {
  const pieces: Piece[] = [];
  for (const item of items) {
    if (!('str' in item) || !item.str) continue;
    const [, , c, d, x, y] = item.transform as number[];
    const h = item.height || Math.hypot(c, d);
    pieces.push({ text: item.str, left: x, right: x + item.width, top: -(y + h), bottom: -y });
  }
  return pieces;
}

async function textOf(doc: PDFDocumentProxy, n: number): Promise<PageText> {
  const cached = texts.get(n);
  if (cached) return cached;
  const page = await doc.getPage(n);
  const t = pageText(piecesOf((await page.getTextContent()).items));
  texts.set(n, t);
  return t;
}

function showCount(): void {
  countEl.textContent = query ? matchCount(Math.max(0, current), results.length, done) : '';
}

/** Marks the matches of the page shown; the current one stands out and is scrolled to. */
function drawMarks(scroll: boolean): void {
  els.findLayer.replaceChildren();
  const t = texts.get(shownPage);
  if (!viewport || !t) return;
  let currentMark: HTMLElement | null = null;
  results.forEach((f, i) => {
    if (f.page !== shownPage) return;
    for (const idx of f.match.pieces) {
      const p = t.pieces[idx];
      const [x1, y1] = viewport!.convertToViewportPoint(p.left, -p.bottom) as number[];
      const [x2, y2] = viewport!.convertToViewportPoint(p.right, -p.top) as number[];
      const mark = make('div', i === current ? 'find-mark current' : 'find-mark');
      Object.assign(mark.style, {
        left: `${Math.min(x1, x2)}px`,
        top: `${Math.min(y1, y2)}px`,
        width: `${Math.abs(x2 - x1)}px`,
        height: `${Math.abs(y2 - y1)}px`,
      });
      els.findLayer.append(mark);
      if (i === current) currentMark ??= mark;
    }
  });
  if (scroll && currentMark) (currentMark as HTMLElement).scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

/** Shows result `i`: its page, then its mark. */
function select(i: number): void {
  if (!results.length) return;
  current = (i + results.length) % results.length;
  showCount();
  const f = results[current];
  if (f.page !== reader.pageNum) show(f.page);
  else drawMarks(true);
}

async function search(q: string): Promise<void> {
  const mine = ++serial;
  query = q.trim();
  results = [];
  current = -1;
  done = !query;
  drawMarks(false);
  showCount();
  const doc = reader.pdfDoc;
  if (!query || !doc) return;
  // From the page shown onwards, then from the start: the nearest match comes first.
  const order = Array.from({ length: doc.numPages }, (_, i) => ((reader.pageNum - 1 + i) % doc.numPages) + 1);
  const byPage = new Map<number, PageMatch[]>();
  // A few pages' texts are asked for ahead, so the worker is never idle between pages.
  const ahead = new Map<number, Promise<PageText | null>>();
  const ask = (i: number) => {
    if (i < order.length && !ahead.has(i))
      ahead.set(
        i,
        textOf(doc, order[i]).catch(() => null),
      );
  };
  for (let i = 0; i < order.length; i++) {
    const n = order[i];
    for (let k = i; k < i + READ_AHEAD; k++) ask(k);
    const t = await ahead.get(i)!;
    ahead.delete(i);
    if (mine !== serial) return;
    if (!t) continue;
    const found = findInPage(t, query);
    if (!found.length) continue;
    byPage.set(n, found);
    const first = current < 0;
    // Results stay in page order while they arrive out of it.
    const keep = current >= 0 ? results[current] : null;
    results = [...byPage.keys()].sort((a, b) => a - b).flatMap((page) => byPage.get(page)!.map((match) => ({ page, match })));
    current = keep ? results.findIndex((r) => r.match === keep.match) : results.findIndex((r) => r.page === n);
    if (first) select(current);
    else {
      showCount();
      if (n === shownPage) drawMarks(false);
    }
  }
  if (mine !== serial) return;
  done = true;
  showCount();
}

/** Called when a page has been drawn: marks its matches. */
export function onPageShown(num: number, vp: PageViewport): void {
  shownPage = num;
  viewport = vp;
  drawMarks(results[current]?.page === num);
}

/** Forgets the results and texts of the document that was open. */
export function resetFind(): void {
  serial++;
  texts = new Map();
  results = [];
  current = -1;
  done = true;
  query = '';
  if (els) {
    els.findLayer.replaceChildren();
    els.findInput.value = '';
    showCount();
  }
}

/** Wires the find field and its buttons; `goToPage` shows a page. */
export function wireFind(elements: ReaderElements, goToPage: (page: number) => void): void {
  els = elements;
  show = goToPage;
  countEl = document.getElementById('pdfFindCount')!;
  let typed: ReturnType<typeof setTimeout> | undefined;
  els.findInput.addEventListener('input', () => {
    clearTimeout(typed);
    // A short pause after typing, so each keystroke does not start a search of its own.
    typed = setTimeout(() => void search(els.findInput.value), 200);
  });
  els.findInput.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      els.findInput.blur();
      return;
    }
    if (e.key !== 'Enter') return;
    e.preventDefault();
    clearTimeout(typed);
    if (els.findInput.value.trim() !== query) void search(els.findInput.value);
    else select(current + (e.shiftKey ? -1 : 1));
  });
  document.getElementById('pdfFindNext')!.addEventListener('click', () => select(current + 1));
  document.getElementById('pdfFindPrev')!.addEventListener('click', () => select(current - 1));
}
