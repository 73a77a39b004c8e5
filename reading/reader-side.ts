// The pane beside the page: the document's outline (its bookmarks) or page
// thumbnails. Both are made only when the pane is first shown for a document;
// a thumbnail is drawn only when it scrolls into view, one at a time.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { RefProxy } from 'pdfjs-dist/types/src/display/api';
import { byId, make } from '../workspace/index.ts';

const THUMB_WIDTH = 150;

type OutlineItem = Awaited<ReturnType<PDFDocumentProxy['getOutline']>>[number];

let doc: PDFDocumentProxy | null = null;
let built: PDFDocumentProxy | null = null;
let show: (page: number) => void = () => undefined;
let observer: IntersectionObserver | null = null;
let queue: Array<{ n: number; canvas: HTMLCanvasElement }> = [];
let drawing = false;
let currentPage = 0;
let tab: 'outline' | 'thumbs' = 'outline';

function side(): HTMLElement {
  return byId('pdfSide');
}

async function pageOf(d: PDFDocumentProxy, dest: OutlineItem['dest']): Promise<number | null> {
  const explicit = typeof dest === 'string' ? await d.getDestination(dest) : dest;
  if (!Array.isArray(explicit) || explicit.length === 0) return null;
  const target = explicit[0] as RefProxy | number;
  return typeof target === 'number' ? target + 1 : (await d.getPageIndex(target)) + 1;
}

function outlineList(d: PDFDocumentProxy, items: OutlineItem[]): HTMLElement {
  const list = make('div', 'outline-list');
  for (const item of items) {
    const link = make('a', '', item.title);
    link.dir = 'auto';
    link.tabIndex = 0;
    const go = () =>
      void pageOf(d, item.dest)
        .then((n) => n && d === doc && show(n))
        .catch(() => undefined);
    link.addEventListener('click', go);
    link.addEventListener('keydown', (e) => e.key === 'Enter' && go());
    list.append(link);
    if (item.items?.length) {
      const kids = outlineList(d, item.items);
      kids.classList.add('outline-kids');
      list.append(kids);
    }
  }
  return list;
}

async function drawNext(): Promise<void> {
  if (drawing) return;
  const next = queue.shift();
  if (!next || !doc) return;
  drawing = true;
  const d = doc;
  try {
    const page = await d.getPage(next.n);
    const vp = page.getViewport({ scale: THUMB_WIDTH / page.getViewport({ scale: 1 }).width });
    next.canvas.width = Math.floor(vp.width);
    next.canvas.height = Math.floor(vp.height);
    if (d === doc) await page.render({ canvas: next.canvas, viewport: vp }).promise;
    page.cleanup();
  } catch {
    // A page that cannot be drawn keeps its blank thumbnail.
  } finally {
    drawing = false;
    void drawNext();
  }
}

async function build(d: PDFDocumentProxy): Promise<void> {
  built = d;
  const outline = byId('pdfOutline');
  const thumbs = byId('pdfThumbs');
  observer?.disconnect();
  queue = [];
  outline.replaceChildren(make('div', 'small text-sec', 'Reading the outline…'));
  thumbs.replaceChildren();
  const first = (await d.getPage(1)).getViewport({ scale: 1 });
  if (d !== doc) return;
  const height = Math.round((THUMB_WIDTH * first.height) / first.width);
  observer = new IntersectionObserver(
    (entries) => {
      for (const e of entries) {
        if (!e.isIntersecting) continue;
        const canvas = e.target as HTMLCanvasElement;
        observer?.unobserve(canvas);
        queue.push({ n: Number(canvas.dataset.page), canvas });
      }
      void drawNext();
    },
    { root: side(), rootMargin: '200px 0px' },
  );
  for (let n = 1; n <= d.numPages; n++) {
    const canvas = make('canvas', 'reader-thumb') as HTMLCanvasElement;
    canvas.width = THUMB_WIDTH;
    canvas.height = height;
    canvas.dataset.page = String(n);
    canvas.setAttribute('aria-label', `Page ${n}`);
    canvas.addEventListener('click', () => show(n));
    thumbs.append(canvas, make('div', 'reader-thumb-label', String(n)));
    observer.observe(canvas);
  }
  showSidePage(currentPage);
  const items = await d.getOutline().catch(() => null);
  if (d !== doc) return;
  outline.replaceChildren(items?.length ? outlineList(d, items) : make('div', 'small text-sec', 'This PDF has no outline.'));
}

function setTab(which: 'outline' | 'thumbs'): void {
  tab = which;
  byId('pdfOutline').classList.toggle('hidden', which !== 'outline');
  byId('pdfThumbs').classList.toggle('hidden', which !== 'thumbs');
  byId('pdfOutlineTab').classList.toggle('active', which === 'outline');
  byId('pdfThumbsTab').classList.toggle('active', which === 'thumbs');
}

function toggle(): void {
  const open = side().classList.toggle('hidden') === false;
  byId('pdfSideBtn').setAttribute('aria-pressed', String(open));
  if (open && doc && built !== doc) void build(doc);
}

/** A new document: the pane is made again for it when shown. */
export function resetSide(d: PDFDocumentProxy): void {
  doc = d;
  currentPage = 0;
  if (!side().classList.contains('hidden')) void build(d);
}

/** Marks page `n`'s thumbnail as the page shown. */
export function showSidePage(n: number): void {
  currentPage = n;
  if (tab !== 'thumbs' || built !== doc) return;
  for (const c of byId('pdfThumbs').querySelectorAll<HTMLElement>('.reader-thumb')) {
    const on = Number(c.dataset.page) === n;
    c.classList.toggle('current', on);
    if (on) c.scrollIntoView({ block: 'nearest' });
  }
}

/** Wires the pane's button and tabs; `goToPage` shows a page. */
export function wireSide(goToPage: (page: number) => void): void {
  show = goToPage;
  byId('pdfSideBtn').addEventListener('click', toggle);
  byId('pdfOutlineTab').addEventListener('click', () => setTab('outline'));
  byId('pdfThumbsTab').addEventListener('click', () => {
    setTab('thumbs');
    showSidePage(currentPage);
  });
}
