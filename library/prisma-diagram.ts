// "PRISMA 2020 Diagram": the review's flow diagram drawn from the library and
// the review log in a dialog, every count clickable to the Papers behind it,
// exported as SVG or PNG through the download facility.

import { Modal } from 'bootstrap';
import {
  readAllPapers,
  readReviewLog,
  downloadBlob,
  showToast,
  debugLog,
  make,
  fieldText,
  nav,
  type Paper,
} from '../workspace/index.ts';
import { loadLibDetail } from './detail-panel.ts';
import { prismaFlow } from './prisma-flow.ts';
import { prismaSvg, type CountTarget } from './prisma-svg.ts';

const DIALOG_ID = 'prismaModal';
// Papers listed at once under a clicked count; the rest are counted.
const LIST_MAX = 200;
// The PNG is drawn at twice the diagram's size, sharp enough for print.
const PNG_SCALE = 2;

let current: { svg: string; targets: Map<string, CountTarget>; papers: Map<string, Paper> } | null = null;

function dialog(): { root: HTMLElement; figure: HTMLElement; list: HTMLElement } {
  let root = document.getElementById(DIALOG_ID);
  if (!root) {
    root = make('div', 'modal fade');
    root.id = DIALOG_ID;
    root.tabIndex = -1;
    root.setAttribute('aria-labelledby', 'prismaModalTitle');
    const box = make('div', 'modal-dialog modal-xl modal-dialog-scrollable');
    const content = make('div', 'modal-content prisma-content');
    const header = make('div', 'modal-header');
    const title = make('h5', 'modal-title', 'PRISMA 2020 Flow Diagram');
    title.id = 'prismaModalTitle';
    const svgBtn = make('button', 'btn btn-sm btn-outline-success ms-auto', 'Export SVG');
    svgBtn.type = 'button';
    svgBtn.addEventListener('click', () => void exportSvg());
    const pngBtn = make('button', 'btn btn-sm btn-outline-success ms-2 me-2', 'Export PNG');
    pngBtn.type = 'button';
    pngBtn.addEventListener('click', () => void exportPng());
    const close = make('button', 'btn-close btn-close-white');
    close.type = 'button';
    close.setAttribute('data-bs-dismiss', 'modal');
    close.setAttribute('aria-label', 'Close');
    header.append(title, svgBtn, pngBtn, close);
    const body = make('div', 'modal-body');
    const figure = make('div', 'prisma-figure');
    figure.id = 'prismaFigure';
    const list = make('div', 'prisma-list');
    list.id = 'prismaList';
    list.setAttribute('aria-live', 'polite');
    body.append(figure, list);
    content.append(header, body);
    box.append(content);
    root.append(box);
    document.body.append(root);
    figure.addEventListener('click', (e) => {
      const el = (e.target as Element).closest('[data-count]');
      const key = el?.getAttribute('data-count');
      if (key) showPapersOf(key);
    });
    figure.addEventListener('keydown', (e) => {
      const key = (e.target as Element).getAttribute?.('data-count');
      if (key && (e.key === 'Enter' || e.key === ' ')) {
        e.preventDefault();
        showPapersOf(key);
      }
    });
  }
  return { root, figure: document.getElementById('prismaFigure')!, list: document.getElementById('prismaList')! };
}

function showPapersOf(key: string): void {
  const t = current?.targets.get(key);
  const list = document.getElementById('prismaList');
  if (!t || !list || !current) return;
  const heading = make('div', 'prisma-list-heading');
  heading.append(make('b', 'paper-text', t.caption), ` (n = ${t.n === null ? '?' : t.n})`);
  const items: HTMLElement[] = [];
  for (const id of t.ids.slice(0, LIST_MAX)) {
    const p = current.papers.get(id);
    const b = make('button', 'btn btn-link btn-sm prisma-paper paper-text', fieldText(p?.title) || id);
    b.type = 'button';
    b.dir = 'auto';
    b.dataset.id = id;
    b.addEventListener('click', () => {
      Modal.getInstance(document.getElementById(DIALOG_ID)!)?.hide();
      nav('library');
      void loadLibDetail(id);
    });
    items.push(b);
  }
  const more = t.ids.length > LIST_MAX ? [make('div', 'text-sec small', `… and ${t.ids.length - LIST_MAX} more`)] : [];
  const none =
    t.ids.length === 0
      ? [
          make(
            'div',
            'text-sec small',
            t.n === null ? 'This count is not recorded.' : 'No Paper in the library stands for this count.',
          ),
        ]
      : [];
  list.replaceChildren(heading, ...items, ...more, ...none);
}

/** Counts the review's flow and shows its diagram. */
export async function showPrismaDiagram(): Promise<void> {
  const [papers, log] = await Promise.all([readAllPapers(), readReviewLog()]);
  const { svg, targets } = prismaSvg(prismaFlow(papers, log));
  current = { svg, targets, papers: new Map(papers.map((p) => [p.id, p])) };
  const { root, figure, list } = dialog();
  // The document is our own markup with every outside text escaped; parsed as SVG, nothing in it runs.
  const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const el = document.importNode(doc.documentElement, true);
  el.setAttribute('role', 'img');
  el.setAttribute('aria-label', 'PRISMA 2020 flow diagram');
  for (const c of el.querySelectorAll('[data-count]')) {
    c.setAttribute('tabindex', '0');
    c.setAttribute('role', 'button');
  }
  figure.replaceChildren(el);
  list.replaceChildren(make('div', 'text-sec small', 'Click a count to list its Papers.'));
  Modal.getOrCreateInstance(root).show();
}

async function save(blob: Blob, name: string): Promise<void> {
  const outcome = await downloadBlob(blob, name);
  if (outcome.ok) showToast(`PRISMA diagram exported to ${outcome.file}`);
  else {
    showToast(`Export failed: ${outcome.error}`);
    debugLog(`PRISMA diagram export failed: ${outcome.error}`, 'err');
  }
}

async function exportSvg(): Promise<void> {
  if (!current) return;
  await save(
    new Blob(['<?xml version="1.0" encoding="UTF-8"?>\n', current.svg], { type: 'image/svg+xml' }),
    'PRISMA_2020_flow.svg',
  );
}

/** Draws an SVG document onto a canvas and returns it as PNG. */
export async function svgToPng(svg: string, scale = PNG_SCALE): Promise<Blob> {
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(img.naturalWidth * scale);
    canvas.height = Math.ceil(img.naturalHeight * scale);
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no drawing surface');
    ctx.scale(scale, scale);
    ctx.drawImage(img, 0, 0);
    return await new Promise<Blob>((resolve, reject) =>
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('the image could not be encoded'))), 'image/png'),
    );
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function exportPng(): Promise<void> {
  if (!current) return;
  try {
    await save(await svgToPng(current.svg), 'PRISMA_2020_flow.png');
  } catch (err) {
    const msg = err instanceof Error ? err.message : String(err);
    showToast(`Export failed: ${msg}`);
    debugLog(`PRISMA diagram PNG failed: ${msg}`, 'err');
  }
}
