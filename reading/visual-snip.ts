// The visual snip: a rubber band over the page wrapper; on release the region
// of the page canvas goes to the clipboard as PNG and into the library.
//
// The clipboard item is made synchronously inside the release handler, with a
// promise of the PNG: WebKit refuses clipboard writes outside the gesture.
// Positions are measured from the wrapper's box (pointer minus its corner), not
// from the element under the pointer, whose offsets differ on text-layer spans.

import { savePaper, showToast } from '../workspace/index.ts';
import { reader, type ReaderElements } from './reader-state.ts';
import { momentOf, snipRecord } from './reader-records.ts';

const MIN_SIDE = 5;

let start = { x: 0, y: 0 };
let boxShown = false;

/** Switches snip mode on or off (no notice). */
export function setSnipMode(els: ReaderElements, on: boolean): void {
  reader.isSnipping = on;
  els.wrapper.classList.toggle('snip-mode', on);
  if (!on) hideBox(els);
}

function hideBox(els: ReaderElements): void {
  boxShown = false;
  els.snipBox.classList.add('hidden');
}

function pointIn(els: ReaderElements, e: MouseEvent): { x: number; y: number } {
  const r = els.wrapper.getBoundingClientRect();
  return { x: e.clientX - r.left, y: e.clientY - r.top };
}

function placeBox(els: ReaderElements, p: { x: number; y: number }): { x: number; y: number; w: number; h: number } {
  const box = { x: Math.min(start.x, p.x), y: Math.min(start.y, p.y), w: Math.abs(p.x - start.x), h: Math.abs(p.y - start.y) };
  const s = els.snipBox.style;
  s.left = `${box.x}px`;
  s.top = `${box.y}px`;
  s.width = `${box.w}px`;
  s.height = `${box.h}px`;
  return box;
}

/** The region of the page canvas, copied pixel for pixel; parts off the canvas stay transparent. */
function copyRegion(source: HTMLCanvasElement, x: number, y: number, w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const sx = Math.max(0, x);
  const sy = Math.max(0, y);
  const sw = Math.min(source.width, x + w) - sx;
  const sh = Math.min(source.height, y + h) - sy;
  if (sw > 0 && sh > 0) c.getContext('2d')!.drawImage(source, sx, sy, sw, sh, sx - x, sy - y, sw, sh);
  return c;
}

/** Starts the clipboard copy inside the gesture; its notice comes whenever the clipboard answers. */
function copyToClipboard(c: HTMLCanvasElement): void {
  const failed = () => showToast('Clipboard Error (HTTPS required?)');
  try {
    if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) throw new Error('no clipboard');
    const png = new Promise<Blob>((resolve, reject) =>
      c.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG encoding failed'))), 'image/png'),
    );
    navigator.clipboard
      .write([new ClipboardItem({ 'image/png': png })])
      .then(() => showToast('Snip Copied to Clipboard!'), failed);
  } catch {
    failed();
  }
}

async function capture(els: ReaderElements, box: { x: number; y: number; w: number; h: number }): Promise<void> {
  const region = { x: Math.round(box.x), y: Math.round(box.y), w: Math.round(box.w), h: Math.round(box.h) };
  const c = copyRegion(els.canvas, region.x, region.y, region.w, region.h);
  const dataUrl = c.toDataURL('image/png');
  copyToClipboard(c);
  const kept = reader.kept && reader.fileHash ? { file: reader.fileHash, page: reader.pageNum } : undefined;
  const ok = await savePaper(snipRecord(dataUrl, reader.currentFileName, reader.pageNum, momentOf(new Date()), kept));
  if (reader.isSnipping) setSnipMode(els, false);
  if (ok) showToast('Visual Note Saved to Library!');
}

/** Wires the rubber band: press on the wrapper, move and release anywhere. */
export function wireSnip(els: ReaderElements): void {
  // Keeps a press in snip mode from starting a text selection.
  els.wrapper.addEventListener('mousedown', (e) => {
    if (reader.isSnipping) e.preventDefault();
  });
  els.wrapper.addEventListener('pointerdown', (e) => {
    if (!reader.isSnipping || e.button !== 0) return;
    e.preventDefault();
    start = pointIn(els, e);
    placeBox(els, start);
    boxShown = true;
    els.snipBox.classList.remove('hidden');
  });
  window.addEventListener('pointermove', (e) => {
    if (!boxShown) return;
    // A move with no button pressed means the release was missed; end the band without capturing.
    if ((e.buttons & 1) === 0) return hideBox(els);
    placeBox(els, pointIn(els, e));
  });
  window.addEventListener('pointerup', (e) => {
    if (!boxShown || e.button !== 0) return;
    const box = placeBox(els, pointIn(els, e));
    hideBox(els);
    if (box.w < MIN_SIDE || box.h < MIN_SIDE) return;
    void capture(els, box);
  });
}
