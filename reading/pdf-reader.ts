// The PDF reader: one page at a time on a canvas, a selectable text layer over
// it, a highlight pen on an overlay, and the Papers made from what is read.
//
// Concurrency: at most one page is drawn at a time. Requests that come during
// a drawing are held (the latest replaces the one waiting) and served when the
// drawing ends, whether it succeeded or failed (see page-requests.ts). Opening
// another file bumps `docGen`; work of the replaced document then draws
// nothing and logs nothing.

import type { PDFDocumentLoadingTask, PDFPageProxy, TextLayer } from 'pdfjs-dist';
import { byId, debugLog, onViewEntry, savePaper, showToast } from '../workspace/index.ts';
import { openDocument, loadPdfjs, warmUp } from './pdf-engine.ts';
import { drawScale, parsePageJump, stepRequests, type PageRequestEvent } from './page-requests.ts';
import { clipRecord, momentOf, registrationRecord } from './reader-records.ts';
import { reader, type ReaderElements } from './reader-state.ts';
import { setSnipMode, wireSnip } from './visual-snip.ts';
import { selectedText } from './selected-text.ts';
import { addSelectionEnd, wireTextSelection } from './text-selection.ts';

let els: ReaderElements;
let textLayer: TextLayer | null = null;

function requestPage(num: number): void {
  dispatch({ kind: 'request', page: num });
}

function dispatch(e: PageRequestEvent): void {
  const step = stepRequests(reader.requests, e);
  reader.requests = step.state;
  if (step.draw !== null) void renderPage(step.draw);
}

function clearStrokes(): void {
  reader.strokes = { x: [], y: [], joined: [] };
  reader.paint = false;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function isCancelled(err: unknown): boolean {
  const name = (err as { name?: string } | null)?.name;
  return name === 'RenderingCancelledException' || name === 'AbortException';
}

/** Draws page `num` of the open document; reached only through the page requests. */
async function renderPage(num: number): Promise<void> {
  const doc = reader.pdfDoc!;
  const gen = reader.docGen;
  const serial = ++reader.drawSerial;
  els.pageInfo.textContent = `Page ${num}/${doc.numPages}`;
  let page: PDFPageProxy | null = null;
  let drawn = false;
  try {
    page = await doc.getPage(num);
    if (gen !== reader.docGen) throw Object.assign(new Error('replaced'), { name: 'AbortException' });
    const base = page.getViewport({ scale: reader.scale });
    const scale = drawScale(base.width / reader.scale, base.height / reader.scale, reader.scale);
    if (scale < reader.scale) {
      debugLog(`Page ${num} is too large to draw at full size; drawn at ${Math.round((scale / reader.scale) * 100)}%`, 'warn');
    }
    const viewport = scale === reader.scale ? base : page.getViewport({ scale });
    textLayer?.cancel();
    textLayer = null;
    els.textLayer.replaceChildren();
    for (const c of [els.canvas, els.overlay]) {
      c.width = Math.floor(viewport.width);
      c.height = Math.floor(viewport.height);
    }
    clearStrokes();
    await page.render({ canvas: els.canvas, viewport }).promise;
    drawn = true;
    dispatch({ kind: 'drawn' });
    if (gen === reader.docGen) {
      const content = await page.getTextContent();
      if (gen !== reader.docGen || serial !== reader.drawSerial) return;
      els.textLayer.replaceChildren();
      els.textLayer.style.setProperty('--total-scale-factor', String(scale));
      textLayer = new (await loadPdfjs()).TextLayer({ textContentSource: content, container: els.textLayer, viewport });
      await textLayer.render();
      addSelectionEnd();
    }
  } catch (err) {
    const stale = gen !== reader.docGen || isCancelled(err);
    if (!stale) {
      const msg = `Page ${num} could not be ${drawn ? 'read for its text' : 'drawn'}: ${errorText(err)}`;
      debugLog(msg, 'err');
      showToast(msg);
    }
  } finally {
    if (!drawn) dispatch({ kind: 'failed' });
    // The page's decoded images and drawing instructions are not kept between pages.
    if (page && drawn) page.cleanup();
  }
}

export function prevPage(): void {
  if (!reader.pdfDoc || reader.pageNum <= 1) return;
  reader.pageNum--;
  requestPage(reader.pageNum);
}

export function nextPage(): void {
  if (!reader.pdfDoc || reader.pageNum >= reader.pdfDoc.numPages) return;
  reader.pageNum++;
  requestPage(reader.pageNum);
}

function goToPage(num: number): void {
  if (!reader.pdfDoc || num === reader.pageNum) return;
  reader.pageNum = num;
  requestPage(num);
}

function setProgress(text: string): void {
  els.progress.textContent = text;
}

/** Reads a file whole, reporting progress for large ones. */
async function readBytes(file: File, onProgress: (pct: number) => void): Promise<Uint8Array> {
  if (file.size < 4 * 1024 * 1024) return new Uint8Array(await file.arrayBuffer());
  const bytes = new Uint8Array(file.size);
  const r = file.stream().getReader();
  let at = 0;
  for (;;) {
    const { done, value } = await r.read();
    if (done) break;
    bytes.set(value, at);
    at += value.length;
    onProgress(Math.floor((at / file.size) * 100));
  }
  return at === bytes.length ? bytes : bytes.subarray(0, at);
}

function askPassword(task: PDFDocumentLoadingTask, fileName: string, onCancel: () => void): void {
  task.onPassword = (update: (pw: string) => void, reason: number) => {
    const again = reason === 2;
    const pw = window.prompt(again ? `Wrong password for "${fileName}". Try again:` : `"${fileName}" is protected. Password:`);
    if (pw === null) {
      onCancel();
      void task.destroy();
    } else update(pw);
  };
}

/** "Load Local PDF": reads, opens and shows page 1 of `file`. A failed open reaches the console's trap. */
export async function loadLocalPDF(file: File | undefined): Promise<void> {
  if (!file) return;
  const serial = ++reader.openSerial;
  let cancelled = false;
  let task: PDFDocumentLoadingTask | null = null;
  try {
    setProgress('Reading…');
    const bytes = await readBytes(file, (pct) => serial === reader.openSerial && setProgress(`Reading ${pct}%`));
    if (serial !== reader.openSerial) return;
    setProgress('Opening…');
    task = await openDocument(bytes);
    askPassword(task, file.name, () => (cancelled = true));
    const doc = await task.promise;
    if (serial !== reader.openSerial) {
      void task.destroy();
      return;
    }
    const previous = reader.task;
    reader.task = task;
    reader.pdfDoc = doc;
    reader.docGen++;
    // The name changes only once the file has opened, so a failed open never clips under the wrong name.
    reader.currentFileName = file.name;
    els.fileName.textContent = file.name;
    els.fileName.title = file.name;
    reader.pageNum = 1;
    debugLog(`PDF opened: ${file.name} (${doc.numPages} ${doc.numPages === 1 ? 'page' : 'pages'})`, 'info');
    void previous?.destroy();
    requestPage(1);
  } catch (err) {
    if (cancelled) {
      showToast('PDF not opened: a password is needed.');
      return;
    }
    if (serial !== reader.openSerial) return;
    void task?.destroy();
    throw err;
  } finally {
    if (serial === reader.openSerial) setProgress('');
  }
}

function redrawStrokes(): void {
  const ctx = els.overlay.getContext('2d')!;
  const { x, y, joined } = reader.strokes;
  ctx.globalCompositeOperation = 'multiply';
  ctx.strokeStyle = 'rgba(255,255,0,0.4)';
  ctx.lineWidth = 15;
  ctx.lineJoin = 'round';
  for (let i = 0; i < x.length; i++) {
    ctx.beginPath();
    if (joined[i] && i) ctx.moveTo(x[i - 1], y[i - 1]);
    else ctx.moveTo(x[i] - 1, y[i]);
    ctx.lineTo(x[i], y[i]);
    ctx.closePath();
    ctx.stroke();
  }
  ctx.globalCompositeOperation = 'source-over';
}

function overlayPoint(e: PointerEvent): { x: number; y: number } {
  const r = els.overlay.getBoundingClientRect();
  return { x: e.clientX - r.left, y: e.clientY - r.top };
}

function wirePen(): void {
  els.overlay.addEventListener('pointerdown', (e) => {
    if (!reader.isDrawing || e.button !== 0) return;
    e.preventDefault();
    const p = overlayPoint(e);
    reader.strokes = { x: [p.x], y: [p.y], joined: [false] };
    reader.paint = true;
    redrawStrokes();
  });
  // Move and release are watched everywhere, so a stroke released outside the page ends there.
  window.addEventListener('pointermove', (e) => {
    if (!reader.paint) return;
    if ((e.buttons & 1) === 0) {
      reader.paint = false;
      return;
    }
    const p = overlayPoint(e);
    reader.strokes.x.push(p.x);
    reader.strokes.y.push(p.y);
    reader.strokes.joined.push(true);
    redrawStrokes();
  });
  window.addEventListener('pointerup', () => {
    reader.paint = false;
  });
}

/** "Highlight Pen": switches snip mode off first, then the pen over. */
export function toggleDraw(): void {
  if (reader.isSnipping) toggleSnip();
  reader.isDrawing = !reader.isDrawing;
  reader.paint = false;
  els.overlay.classList.toggle('pen-on', reader.isDrawing);
  els.penBtn.classList.toggle('active', reader.isDrawing);
  showToast(reader.isDrawing ? 'Pen Active' : 'Pen Inactive');
}

/** "Visual Snip": switches the pen off first, then snip mode over. */
export function toggleSnip(): void {
  if (reader.isDrawing) toggleDraw();
  const on = !reader.isSnipping;
  setSnipMode(els, on);
  if (on) showToast('Visual Snip Active: Drag to capture.');
}

/** "Register PDF Metadata". */
export async function savePDFMeta(): Promise<void> {
  if (!reader.pdfDoc) {
    showToast('No PDF loaded.');
    return;
  }
  if (await savePaper(registrationRecord(reader.currentFileName, momentOf(new Date())))) showToast('PDF Registered');
}

/** "VazAduz Selection". */
export async function saveClipping(): Promise<void> {
  const text = selectedText(window.getSelection(), els.textLayer);
  if (!text.trim()) {
    showToast('Select text first.');
    return;
  }
  if (await savePaper(clipRecord(text, reader.currentFileName, reader.pageNum, momentOf(new Date())))) showToast('Clipped!');
}

function isTyping(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  return !!el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
}

function wireKeys(): void {
  document.addEventListener('keydown', (e) => {
    if (els.view.classList.contains('hidden') || isTyping(e.target) || e.altKey || e.ctrlKey || e.metaKey) return;
    const go = { ArrowLeft: prevPage, PageUp: prevPage, ArrowRight: nextPage, PageDown: nextPage }[e.key];
    if (!go) return;
    e.preventDefault();
    go();
  });
  els.jump.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !reader.pdfDoc) return;
    const n = parsePageJump(els.jump.value, reader.pdfDoc.numPages);
    if (n === null) {
      showToast(`No such page: pages run from 1 to ${reader.pdfDoc.numPages}.`);
      return;
    }
    els.jump.value = '';
    goToPage(n);
  });
}

/** Wires the reader's view. */
export function wirePdfReader(): void {
  els = {
    view: byId('view-pdfreader'),
    fileInput: byId<HTMLInputElement>('pdfFileInput'),
    pageInfo: byId('pdfPageInfo'),
    fileName: byId('pdfFileName'),
    progress: byId('pdfProgress'),
    jump: byId<HTMLInputElement>('pdfPageJump'),
    penBtn: byId('pdfPenBtn'),
    area: byId('pdfArea'),
    wrapper: byId('pdfWrapper'),
    canvas: byId<HTMLCanvasElement>('pdfCanvas'),
    textLayer: byId('pdfTextLayer'),
    overlay: byId<HTMLCanvasElement>('pdfOverlay'),
    snipBox: byId('snipBox'),
  };
  byId('pdfLoadBtn').addEventListener('click', () => els.fileInput.click());
  els.fileInput.addEventListener('change', () => {
    const file = els.fileInput.files?.[0];
    // Cleared so that choosing the same file again reloads it.
    els.fileInput.value = '';
    void loadLocalPDF(file);
  });
  byId('pdfPrev').addEventListener('click', prevPage);
  byId('pdfNext').addEventListener('click', nextPage);
  els.penBtn.addEventListener('click', toggleDraw);
  byId('pdfSnipBtn').addEventListener('click', toggleSnip);
  byId('pdfClipBtn').addEventListener('click', () => void saveClipping());
  byId('pdfMetaBtn').addEventListener('click', () => void savePDFMeta());
  wirePen();
  wireSnip(els);
  wireTextSelection(els.textLayer);
  wireKeys();
  // pdf.js and its worker start while the user looks for a file; a failure shows at the open.
  onViewEntry('pdfreader', { enter: () => void warmUp().catch(() => undefined) });
}
