// The reader's state: one plain record, kept while the program runs. The view
// stays in the page when hidden, so leaving and re-entering keeps the
// document, the page, the highlights and the pen and snip modes.

import type { PDFDocumentLoadingTask, PDFDocumentProxy } from 'pdfjs-dist';
import { IDLE, type PageRequests } from './page-requests.ts';

export interface ReaderState {
  pdfDoc: PDFDocumentProxy | null;
  /** The loading task of `pdfDoc`; destroyed when another document replaces it. */
  task: PDFDocumentLoadingTask | null;
  /** Counts documents opened, so work of a replaced document is recognised as stale. */
  docGen: number;
  /** Counts opens started; only the latest open may take over. */
  openSerial: number;
  pageNum: number;
  scale: number;
  currentFileName: string;
  requests: PageRequests;
  /** Counts drawings started; a text layer is built only for the latest one. */
  drawSerial: number;
  isDrawing: boolean;
  paint: boolean;
  strokes: { x: number[]; y: number[]; joined: boolean[] };
  isSnipping: boolean;
}

export const reader: ReaderState = {
  pdfDoc: null,
  task: null,
  docGen: 0,
  openSerial: 0,
  pageNum: 1,
  scale: 1.2,
  currentFileName: 'Untitled PDF',
  requests: IDLE,
  drawSerial: 0,
  isDrawing: false,
  paint: false,
  strokes: { x: [], y: [], joined: [] },
  isSnipping: false,
};

/** The view's elements, looked up once when the view is wired. */
export interface ReaderElements {
  view: HTMLElement;
  fileInput: HTMLInputElement;
  pageInfo: HTMLElement;
  fileName: HTMLElement;
  progress: HTMLElement;
  jump: HTMLInputElement;
  penBtn: HTMLElement;
  area: HTMLElement;
  wrapper: HTMLElement;
  canvas: HTMLCanvasElement;
  textLayer: HTMLElement;
  overlay: HTMLCanvasElement;
  snipBox: HTMLElement;
}
