// pdf.js, loaded on first use. Its worker and the data it reads at run time
// are files of the page store, addressed relative to the page so they resolve
// under the app's own scheme as well as under a test server.
//
// One worker serves every document: each open reuses it, and destroying a
// document's loading task frees that document's data in the worker without
// ending the worker.

import type * as Pdfjs from 'pdfjs-dist';
import type { PDFDocumentLoadingTask, PDFWorker } from 'pdfjs-dist';

let lib: Promise<typeof Pdfjs> | null = null;
let worker: PDFWorker | null = null;

/** The page-relative address of a file of the page store. */
export function pageUrl(rel: string): string {
  return new URL(rel, document.baseURI).href;
}

/** pdf.js, imported once. */
export function loadPdfjs(): Promise<typeof Pdfjs> {
  lib ??= import('pdfjs-dist').then((m) => {
    m.GlobalWorkerOptions.workerSrc = pageUrl('pdfjs/pdf.worker.min.mjs');
    return m;
  });
  // A failed import (a missing chunk) may be retried by the next open.
  lib.catch(() => (lib = null));
  return lib;
}

/** Loads pdf.js and starts its worker ahead of the first open, so the open does not wait for them. */
export async function warmUp(): Promise<void> {
  sharedWorker(await loadPdfjs());
}

/** The one pdf.js worker, made on first use and again if it ever ended. */
function sharedWorker(pdfjs: typeof Pdfjs): PDFWorker {
  if (!worker || worker.destroyed) worker = new pdfjs.PDFWorker();
  return worker;
}

/** Starts opening a document from bytes (which pdf.js takes over). */
export async function openDocument(bytes: Uint8Array): Promise<PDFDocumentLoadingTask> {
  const pdfjs = await loadPdfjs();
  return pdfjs.getDocument({
    data: bytes,
    worker: sharedWorker(pdfjs),
    cMapUrl: pageUrl('pdfjs/cmaps/'),
    cMapPacked: true,
    standardFontDataUrl: pageUrl('pdfjs/standard_fonts/'),
    wasmUrl: pageUrl('pdfjs/wasm/'),
    iccUrl: pageUrl('pdfjs/iccs/'),
    // pdf.js only trusts http(s) addresses for fetching in the worker and would
    // otherwise fetch these files on the page's thread; the app's scheme serves
    // workers and fetch alike.
    useWorkerFetch: true,
    enableXfa: false,
  });
}
