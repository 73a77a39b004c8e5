// The reader's page requests, as a pure reducer.
//
//   idle ──request n──▶ drawing n ──request m──▶ drawing n + pending m
//     ▲                    │                          │ (a later request replaces m)
//     └──── done ──────────┘◀──── done: draw m ───────┘
//
// "done" covers a page drawn and a drawing that failed: either way the busy
// state clears and the pending request is served, so one broken page never
// leaves later requests waiting.

import { latinDigits } from '../workspace/text-fold.ts';

export interface PageRequests {
  /** Whether a page is being drawn into the page canvas. */
  rendering: boolean;
  /** The request waiting for the current drawing, or null. */
  pending: number | null;
}

export type PageRequestEvent = { kind: 'request'; page: number } | { kind: 'drawn' } | { kind: 'failed' };

export interface PageRequestStep {
  state: PageRequests;
  /** The page to start drawing now, or null. */
  draw: number | null;
}

export const IDLE: PageRequests = Object.freeze({ rendering: false, pending: null });

/** The next state of the page requests and the page to draw now, if any. */
export function stepRequests(s: PageRequests, e: PageRequestEvent): PageRequestStep {
  if (e.kind === 'request') {
    if (s.rendering) return { state: { rendering: true, pending: e.page }, draw: null };
    return { state: { rendering: true, pending: null }, draw: e.page };
  }
  if (s.pending !== null) return { state: { rendering: true, pending: null }, draw: s.pending };
  return { state: IDLE, draw: null };
}

/** The largest canvas, in pixels, that every engine we run in draws; larger ones stay blank. */
export const MAX_CANVAS_PIXELS = 4096 * 4096;
/** The largest canvas side engines accept. */
export const MAX_CANVAS_SIDE = 32767;

/**
 * The scale to draw a page of `width` × `height` points at: `scale`, or less
 * when the canvas would be too large to draw.
 */
export function drawScale(width: number, height: number, scale: number): number {
  const w = width * scale;
  const h = height * scale;
  const k = Math.min(1, Math.sqrt(MAX_CANVAS_PIXELS / (w * h)), MAX_CANVAS_SIDE / w, MAX_CANVAS_SIDE / h);
  return k < 1 ? scale * k * 0.999 : scale;
}

/** The page number typed into the jump field (Persian and Arabic digits too), or null when it names no page. */
export function parsePageJump(text: string, pageCount: number): number | null {
  const t = latinDigits(text.trim());
  if (!/^\d{1,9}$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= pageCount ? n : null;
}

export const MIN_SCALE = 0.25;
export const MAX_SCALE = 5;
const ZOOM_STEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.2, 1.33, 1.5, 1.75, 2, 2.5, 3, 4, 5];

/** The next zoom step from `scale` upwards (`dir` 1) or downwards (-1), within the limits. */
export function zoomStep(scale: number, dir: 1 | -1): number {
  if (dir > 0) return ZOOM_STEPS.find((s) => s > scale + 0.005) ?? MAX_SCALE;
  return [...ZOOM_STEPS].reverse().find((s) => s < scale - 0.005) ?? MIN_SCALE;
}

/**
 * The scale that fits a page of `width` × `height` points into an area of
 * `areaW` × `areaH` pixels: its width alone, or the whole page.
 */
export function fitScale(fit: 'width' | 'page', width: number, height: number, areaW: number, areaH: number): number {
  const byWidth = areaW / width;
  const s = fit === 'width' ? byWidth : Math.min(byWidth, areaH / height);
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, s));
}
