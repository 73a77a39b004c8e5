// The reader's state: one plain record, kept while the program runs. The view
// stays in the page when hidden, so leaving and re-entering keeps the
// document, the page, the highlights and the pen and snip modes.

import type { PDFDocumentLoadingTask, PDFDocumentProxy } from 'pdfjs-dist';
import { IDLE, type PageRequests } from './page-requests.ts';
import type { Stroke } from './reader-marks.ts';

/** A scale, or a fit to the area's width or to its whole page. */
export type ScaleMode = number | 'width' | 'page';

export interface ReaderState {
  pdfDoc: PDFDocumentProxy | null;
  /** The loading task of `pdfDoc`; destroyed when another document replaces it. */
  task: PDFDocumentLoadingTask | null;
  /** Counts documents opened, so work of a replaced document is recognised as stale. */
  docGen: number;
  /** Counts opens started; only the latest open may take over. */
  openSerial: number;
  pageNum: number;
  /** The scale the page is drawn at (what `scaleMode` came to for the page shown). */
  scale: number;
  scaleMode: ScaleMode;
  currentFileName: string;
  /** The open file's content hash (its kept id once kept). */
  fileHash: string | null;
  /** Whether the open file is kept: its highlights and place are stored. */
  kept: boolean;
  /** The open file as chosen, while it is not kept, so registering can keep it. */
  source: File | null;
  requests: PageRequests;
  /** Counts drawings started; a text layer is built only for the latest one. */
  drawSerial: number;
  isDrawing: boolean;
  paint: boolean;
  /** The pen's strokes on the page shown, in page units. */
  strokes: Stroke[];
  /** The page `strokes` belong to (0 for none), so a redraw of the same page keeps them. */
  strokesPage: number;
  /** The document `strokes` belong to (its `docGen`). */
  strokesGen: number;
  isSnipping: boolean;
}

export const reader: ReaderState = {
  pdfDoc: null,
  task: null,
  docGen: 0,
  openSerial: 0,
  pageNum: 1,
  scale: 1.2,
  scaleMode: 1.2,
  currentFileName: 'Untitled PDF',
  fileHash: null,
  kept: false,
  source: null,
  requests: IDLE,
  drawSerial: 0,
  isDrawing: false,
  paint: false,
  strokes: [],
  strokesPage: 0,
  strokesGen: 0,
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
  findLayer: HTMLElement;
  overlay: HTMLCanvasElement;
  snipBox: HTMLElement;
  scale: HTMLElement;
  findInput: HTMLInputElement;
}
