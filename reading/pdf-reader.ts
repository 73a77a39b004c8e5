// The PDF reader: one page at a time on a canvas, a selectable text layer over
// it, a highlight pen on an overlay, and the Papers made from what is read.
// A kept file (see kept-files.ts) also has its strokes, last page and scale
// stored (reader-marks.ts); a file that is not kept forgets them at each turn.
//
// Concurrency: at most one page is drawn at a time. Requests that come during
// a drawing are held (the latest replaces the one waiting) and served when the
// drawing ends, whether it succeeded or failed (see page-requests.ts). Opening
// another file bumps `docGen`; work of the replaced document then draws
// nothing and logs nothing.

import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy, TextLayer } from 'pdfjs-dist';
import { byId, debugLog, nav, onViewEntry, readAllPapers, savePaper, showToast, type Paper } from '../workspace/index.ts';
import { openDocument, loadPdfjs, warmUp } from './pdf-engine.ts';
import { drawScale, fitScale, parsePageJump, stepRequests, zoomStep, type PageRequestEvent } from './page-requests.ts';
import { clipRecord, momentOf, registrationRecord } from './reader-records.ts';
import { reader, type ReaderElements, type ScaleMode } from './reader-state.ts';
import { contentHash, keepBytes, keepsFiles, readKept } from './kept-files.ts';
import { readPlace, readStrokes, writePlace, writeStrokes, type Stroke } from './reader-marks.ts';
import { registeredFields, type PdfMetadata } from './pdf-meta.ts';
import { logicalText } from './logical-text.ts';
import { onPageShown, piecesOf, resetFind, wireFind } from './reader-find.ts';
import { resetSide, showSidePage, wireSide } from './reader-side.ts';
import { setSnipMode, wireSnip } from './visual-snip.ts';
import { selectedText } from './selected-text.ts';
import { addSelectionEnd, orderForSelection, wireTextSelection } from './text-selection.ts';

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

const NOT_A_PDF = 'This file is not a readable PDF.';

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function isCancelled(err: unknown): boolean {
  const name = (err as { name?: string } | null)?.name;
  return name === 'RenderingCancelledException' || name === 'AbortException';
}

/** The scale `mode` comes to for `page` in the reader's area. */
function scaleFor(page: PDFPageProxy, mode: ScaleMode): number {
  if (typeof mode === 'number') return mode;
  const one = page.getViewport({ scale: 1 });
  const cs = getComputedStyle(els.area);
  const padX = parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight);
  const padY = parseFloat(cs.paddingTop) + parseFloat(cs.paddingBottom);
  // The scroll bar's width is left free, so a fit never makes one appear.
  return fitScale(mode, one.width, one.height, els.area.clientWidth - padX - 16, els.area.clientHeight - padY - 4);
}

function showScale(): void {
  els.scale.textContent = `${Math.round(reader.scale * 100)}%`;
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
    const wanted = scaleFor(page, reader.scaleMode);
    const base = page.getViewport({ scale: wanted });
    const scale = drawScale(base.width / wanted, base.height / wanted, wanted);
    if (scale < wanted) {
      debugLog(`Page ${num} is too large to draw at full size; drawn at ${Math.round((scale / wanted) * 100)}%`, 'warn');
    }
    reader.scale = scale;
    showScale();
    const viewport = scale === wanted ? base : page.getViewport({ scale });
    // Strokes of another page (or of a file that is gone) are not carried over.
    const strokes =
      reader.strokesPage === num && reader.strokesGen === gen
        ? reader.strokes
        : reader.kept && reader.fileHash
          ? await readStrokes(reader.fileHash, num).catch(() => [])
          : [];
    if (gen !== reader.docGen || serial !== reader.drawSerial)
      throw Object.assign(new Error('replaced'), { name: 'AbortException' });
    textLayer?.cancel();
    textLayer = null;
    els.textLayer.replaceChildren();
    els.findLayer.replaceChildren();
    for (const c of [els.canvas, els.overlay]) {
      c.width = Math.floor(viewport.width);
      c.height = Math.floor(viewport.height);
    }
    reader.paint = false;
    reader.strokes = strokes;
    reader.strokesPage = num;
    reader.strokesGen = gen;
    redrawStrokes();
    await page.render({ canvas: els.canvas, viewport }).promise;
    drawn = true;
    dispatch({ kind: 'drawn' });
    if (gen === reader.docGen) {
      rememberPlace();
      showSidePage(num);
      const content = await page.getTextContent();
      if (gen !== reader.docGen || serial !== reader.drawSerial) return;
      els.textLayer.replaceChildren();
      els.textLayer.style.setProperty('--total-scale-factor', String(scale));
      textLayer = new (await loadPdfjs()).TextLayer({ textContentSource: content, container: els.textLayer, viewport });
      await textLayer.render();
      orderForSelection();
      addSelectionEnd();
      onPageShown(num, viewport);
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

/** Stores the page and scale of a kept file, so it opens there next time. */
function rememberPlace(): void {
  if (!reader.kept || !reader.fileHash) return;
  const place = { file: reader.fileHash, page: reader.pageNum, scale: reader.scaleMode, name: reader.currentFileName };
  writePlace(place).catch((err) => debugLog(`The reading place was not stored: ${errorText(err)}`, 'warn'));
}

/** Draws the page shown again at scale `mode` (a number or a fit). */
export function setScale(mode: ScaleMode): void {
  reader.scaleMode = mode;
  if (!reader.pdfDoc) {
    if (typeof mode === 'number') {
      reader.scale = mode;
      showScale();
    }
    return;
  }
  requestPage(reader.pageNum);
}

function zoom(dir: 1 | -1): void {
  setScale(zoomStep(reader.scale, dir));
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

/** Shows page `num` of the open document. */
export function goToPage(num: number): void {
  if (!reader.pdfDoc || num === reader.pageNum || num < 1 || num > reader.pdfDoc.numPages) return;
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

/** Whether a kept file's id is referenced by a Paper of the library. */
async function isKept(hash: string): Promise<boolean> {
  if (!keepsFiles()) return false;
  return (await readAllPapers()).some((p) => p.keptFile === hash);
}

interface OpenFrom {
  name: string;
  /** The file as chosen, for a file that is not kept yet. */
  source: File | null;
  /** The page to show first; the last page read when not given. */
  page?: number;
}

/**
 * Opens `bytes` (which pdf.js takes over) and shows its first page, or the page
 * asked for, or the page last read. A file that does not open changes nothing
 * and says so.
 */
async function openBytes(bytes: Uint8Array, from: OpenFrom): Promise<void> {
  const serial = ++reader.openSerial;
  let cancelled = false;
  let task: PDFDocumentLoadingTask | null = null;
  try {
    // The digest copies the bytes at once, before pdf.js takes them over; both then run together.
    const hashing = contentHash(bytes);
    setProgress('Opening…');
    task = await openDocument(bytes);
    askPassword(task, from.name, () => (cancelled = true));
    const [doc, hash] = await Promise.all([task.promise, hashing]);
    const kept = await isKept(hash).catch(() => false);
    const place = kept ? await readPlace(hash).catch(() => undefined) : undefined;
    if (serial !== reader.openSerial) {
      void task.destroy();
      return;
    }
    const previous = reader.task;
    reader.task = task;
    reader.pdfDoc = doc;
    reader.docGen++;
    // The name changes only once the file has opened, so a failed open never clips under the wrong name.
    reader.currentFileName = from.name;
    reader.fileHash = hash;
    reader.kept = kept;
    reader.source = kept ? null : from.source;
    els.fileName.textContent = from.name;
    els.fileName.title = from.name;
    if (place?.scale !== undefined) reader.scaleMode = place.scale;
    const page = from.page ?? place?.page ?? 1;
    reader.pageNum = Math.min(Math.max(1, page), doc.numPages);
    debugLog(`PDF opened: ${from.name} (${doc.numPages} ${doc.numPages === 1 ? 'page' : 'pages'})`, 'info');
    void previous?.destroy();
    resetFind();
    resetSide(doc);
    requestPage(reader.pageNum);
  } catch (err) {
    if (cancelled) {
      showToast('PDF not opened: a password is needed.');
      return;
    }
    if (serial !== reader.openSerial) return;
    void task?.destroy();
    debugLog(`${from.name} did not open: ${errorText(err)}`, 'warn');
    showToast(NOT_A_PDF);
  } finally {
    if (serial === reader.openSerial) setProgress('');
  }
}

/** "Load Local PDF": reads, opens and shows page 1 of `file` (or its last page read, when it is kept). */
export async function loadLocalPDF(file: File | undefined): Promise<void> {
  if (!file) return;
  const serial = reader.openSerial + 1;
  setProgress('Reading…');
  let bytes: Uint8Array;
  try {
    bytes = await readBytes(file, (pct) => serial === reader.openSerial + 1 && setProgress(`Reading ${pct}%`));
  } catch (err) {
    setProgress('');
    showToast(`The file could not be read: ${errorText(err)}`);
    return;
  }
  await openBytes(bytes, { name: file.name, source: file });
}

/** The file name a kept file is shown under: the one it was last open with, or its Paper's title. */
async function keptName(p: Paper, hash: string): Promise<string> {
  const place = await readPlace(hash).catch(() => undefined);
  if (place?.name) return place.name;
  const named = /^File: (.*)$/s.exec(p.notes ?? '');
  return named && !/[<&]/.test(named[1]) ? named[1] : (p.title ?? 'Kept PDF');
}

/**
 * Opens the PDF kept with Paper `p` in the reader: at the clipping's page for
 * a clipping or snip, otherwise at the page last read. A missing file says so.
 */
export async function openKeptPdf(p: Paper): Promise<void> {
  const hash = p.keptFile;
  if (!hash) return;
  nav('pdfreader');
  setProgress('Opening…');
  let bytes: Uint8Array;
  try {
    bytes = await readKept(hash);
  } catch (err) {
    setProgress('');
    const text = errorText(err);
    showToast(
      /missing/.test(text)
        ? 'The PDF kept with this Paper is missing from the attachments folder.'
        : `The kept PDF could not be read: ${text}`,
    );
    return;
  }
  await openBytes(bytes, { name: await keptName(p, hash), source: null, page: p.keptPage });
}

/** Keeps the open file (once): its strokes and place are stored from now on. */
async function keepOpenFile(): Promise<boolean> {
  if (reader.kept) return true;
  if (!keepsFiles() || !reader.source || !reader.fileHash) return false;
  const hash = reader.fileHash;
  const id = await keepBytes(new Uint8Array(await reader.source.arrayBuffer()));
  // The host names the file by the same hash; anything else would point at another file.
  if (id !== hash) throw new Error('the kept file does not match the open one');
  if (reader.fileHash !== hash) return false;
  reader.kept = true;
  reader.source = null;
  await writeStrokes(hash, reader.strokesPage, reader.strokes);
  rememberPlace();
  return true;
}

function drawStroke(ctx: CanvasRenderingContext2D, st: Stroke, k: number): void {
  const pts = st.points;
  ctx.beginPath();
  ctx.moveTo(pts[0] * k - (pts.length === 2 ? 1 : 0), pts[1] * k);
  for (let i = 2; i < pts.length; i += 2) ctx.lineTo(pts[i] * k, pts[i + 1] * k);
  if (pts.length === 2) ctx.lineTo(pts[0] * k, pts[1] * k);
  ctx.stroke();
}

function redrawStrokes(): void {
  const ctx = els.overlay.getContext('2d')!;
  ctx.clearRect(0, 0, els.overlay.width, els.overlay.height);
  ctx.globalCompositeOperation = 'multiply';
  ctx.strokeStyle = 'rgba(255,255,0,0.4)';
  ctx.lineWidth = 15;
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  for (const st of reader.strokes) drawStroke(ctx, st, reader.scale);
  ctx.globalCompositeOperation = 'source-over';
}

/** Stores the strokes of the page shown, for a kept file. */
function storeStrokes(): void {
  if (!reader.kept || !reader.fileHash) return;
  writeStrokes(reader.fileHash, reader.strokesPage, reader.strokes).catch((err) => {
    debugLog(`Highlights were not stored: ${errorText(err)}`, 'err');
    showToast('Highlights could not be stored.');
  });
}

function overlayPoint(e: PointerEvent): { x: number; y: number } {
  const r = els.overlay.getBoundingClientRect();
  return { x: (e.clientX - r.left) / reader.scale, y: (e.clientY - r.top) / reader.scale };
}

function endStroke(): void {
  if (!reader.paint) return;
  reader.paint = false;
  storeStrokes();
}

function wirePen(): void {
  els.overlay.addEventListener('pointerdown', (e) => {
    if (!reader.isDrawing || e.button !== 0) return;
    e.preventDefault();
    const p = overlayPoint(e);
    reader.strokes = [...reader.strokes, { points: [p.x, p.y] }];
    reader.paint = true;
    redrawStrokes();
  });
  // Move and release are watched everywhere, so a stroke released outside the page ends there.
  window.addEventListener('pointermove', (e) => {
    if (!reader.paint) return;
    if ((e.buttons & 1) === 0) {
      endStroke();
      return;
    }
    const p = overlayPoint(e);
    reader.strokes[reader.strokes.length - 1].points.push(p.x, p.y);
    redrawStrokes();
  });
  window.addEventListener('pointerup', endStroke);
}

/** "Clear highlights on this page". */
export function clearPageHighlights(): void {
  if (!reader.pdfDoc) return;
  reader.paint = false;
  reader.strokes = [];
  redrawStrokes();
  storeStrokes();
}

/** Ctrl+Z with the pen on: takes back the last stroke of the page. */
function undoStroke(): void {
  if (!reader.strokes.length) return;
  reader.paint = false;
  reader.strokes = reader.strokes.slice(0, -1);
  redrawStrokes();
  storeStrokes();
}

/** "Highlight Pen": switches snip mode off first, then the pen over. */
export function toggleDraw(): void {
  if (reader.isSnipping) toggleSnip();
  reader.isDrawing = !reader.isDrawing;
  endStroke();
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

/** The info dictionary, the XMP properties and the first page's text of `doc`. */
async function metadataOf(doc: PDFDocumentProxy): Promise<PdfMetadata> {
  const meta = await doc.getMetadata().catch(() => null);
  let firstPage = '';
  try {
    const page = await doc.getPage(1);
    firstPage = logicalText(piecesOf((await page.getTextContent()).items));
  } catch {
    // A first page without text still registers with what the metadata gives.
  }
  const xmp = (meta?.metadata as { getAll?: () => Record<string, unknown> } | null)?.getAll?.() ?? {};
  return { info: (meta?.info ?? {}) as Record<string, unknown>, xmp, firstPage };
}

/** "Register PDF Metadata": the open file as a Paper, kept with it; the same file again updates its Paper. */
export async function savePDFMeta(): Promise<void> {
  const doc = reader.pdfDoc;
  if (!doc) {
    showToast('No PDF loaded.');
    return;
  }
  const gen = reader.docGen;
  const name = reader.currentFileName;
  const hash = reader.fileHash;
  const found = registeredFields(await metadataOf(doc), name);
  if (gen !== reader.docGen) return;
  let keptFile: string | undefined;
  try {
    if (await keepOpenFile()) keptFile = hash ?? undefined;
  } catch (err) {
    // Nothing is registered when the file cannot be kept: a Paper that says it has a file must have it.
    showToast(errorText(err));
    debugLog(`The PDF was not kept: ${errorText(err)}`, 'err');
    return;
  }
  const rec = registrationRecord(name, momentOf(new Date()), found, keptFile);
  const same = hash ? (await readAllPapers()).find((p) => p.keptFile === hash && p.id.startsWith('PDFMETA-')) : undefined;
  if (same) {
    // The user's own status, tags and notes stay.
    rec.id = same.id;
    delete rec.status;
    delete rec.notes;
    if (same.tags) delete rec.tags;
  }
  if (await savePaper(rec)) showToast(same ? 'PDF Registered (updated)' : 'PDF Registered');
}

/** "VazAduz Selection". */
export async function saveClipping(): Promise<void> {
  const text = selectedText(window.getSelection(), els.textLayer);
  if (!text.trim()) {
    showToast('Select text first.');
    return;
  }
  const kept = reader.kept && reader.fileHash ? { file: reader.fileHash, page: reader.pageNum } : undefined;
  if (await savePaper(clipRecord(text, reader.currentFileName, reader.pageNum, momentOf(new Date()), kept)))
    showToast('Clipped!');
}

function isTyping(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  return !!el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
}

function wireKeys(): void {
  document.addEventListener('keydown', (e) => {
    if (els.view.classList.contains('hidden') || e.altKey || e.metaKey) return;
    if (e.ctrlKey) {
      const key = e.key.toLowerCase();
      if (key === 'f') {
        e.preventDefault();
        els.findInput.focus();
        els.findInput.select();
      } else if (key === '+' || key === '=' || key === '-' || key === '_') {
        e.preventDefault();
        zoom(key === '+' || key === '=' ? 1 : -1);
      } else if (key === 'z' && reader.isDrawing && !isTyping(e.target)) {
        e.preventDefault();
        undoStroke();
      }
      return;
    }
    if (isTyping(e.target)) return;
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
  // Ctrl + wheel zooms the page, not the window.
  els.area.addEventListener(
    'wheel',
    (e) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      if (e.deltaY !== 0) zoom(e.deltaY < 0 ? 1 : -1);
    },
    { passive: false },
  );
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
    findLayer: byId('pdfFindLayer'),
    overlay: byId<HTMLCanvasElement>('pdfOverlay'),
    snipBox: byId('snipBox'),
    scale: byId('pdfScale'),
    findInput: byId<HTMLInputElement>('pdfFindInput'),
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
  byId('pdfZoomIn').addEventListener('click', () => zoom(1));
  byId('pdfZoomOut').addEventListener('click', () => zoom(-1));
  byId('pdfFitWidth').addEventListener('click', () => setScale('width'));
  byId('pdfFitPage').addEventListener('click', () => setScale('page'));
  byId('pdfClearMarks').addEventListener('click', clearPageHighlights);
  wirePen();
  wireSnip(els);
  wireTextSelection(els.textLayer);
  wireKeys();
  wireFind(els, goToPage);
  wireSide(goToPage);
  // pdf.js and its worker start while the user looks for a file; a failure shows at the open.
  onViewEntry('pdfreader', { enter: () => void warmUp().catch(() => undefined) });
}
