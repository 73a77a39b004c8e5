// Selecting on the page's text layer with the pointer. The layer's lines are
// absolutely placed spans; a point between or beside them belongs to no line,
// and the engine maps it to the layer's own flow at its top. In WebKit a drag
// from a line's start past its end thus selects the line above instead. While
// a selection is being made, an empty element covering the layer catches such
// points, and it is kept right beside the selection's moving end, so that a
// point over empty space means "up to here" (pdf.js's viewer does the same).

import { selectionOrder, type Piece } from './logical-text.ts';

const END_CLASS = 'endOfContent';

let layer: HTMLElement | null = null;
let end: HTMLElement | null = null;
let pointerDown = false;
let previous: Range | null = null;

function reset(): void {
  if (!layer || !end) return;
  layer.append(end);
  layer.classList.remove('selecting');
  previous = null;
}

/** Puts the catching element back after a page's text is drawn into the layer. */
export function addSelectionEnd(): void {
  if (!layer) return;
  end ??= Object.assign(document.createElement('div'), { className: END_CLASS });
  reset();
}

/**
 * Puts the layer's pieces of each right-to-left or mixed line in reading order,
 * so that a drag selects from where it was pressed to where it is released as
 * the line reads. The pieces are placed absolutely: their order moves nothing.
 */
export function orderForSelection(): void {
  if (!layer) return;
  // Stretches of text pieces under one parent; a line break or a group of pieces ends one.
  const stretches: HTMLElement[][] = [];
  for (const parent of [layer, ...layer.querySelectorAll('span')]) {
    let stretch: HTMLElement[] = [];
    for (const child of parent.children) {
      if (child instanceof HTMLElement && child.tagName === 'SPAN' && !child.querySelector('span')) stretch.push(child);
      else if (stretch.length) {
        stretches.push(stretch);
        stretch = [];
      }
    }
    if (stretch.length) stretches.push(stretch);
  }
  // Every box is read before any piece moves, so the page is laid out once.
  const boxes = stretches.map((spans) =>
    spans.map((span): Piece => {
      const r = span.getBoundingClientRect();
      return { text: span.textContent ?? '', left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    }),
  );
  stretches.forEach((spans, k) => {
    if (spans.length < 2) return;
    const parent = spans[0].parentNode!;
    const after = spans[spans.length - 1].nextSibling;
    const fragment = document.createDocumentFragment();
    fragment.append(...selectionOrder(boxes[k]).map((i) => spans[i]));
    parent.insertBefore(fragment, after);
  });
}

function follow(): void {
  if (!layer || !end) return;
  const sel = document.getSelection();
  if (!sel || sel.rangeCount === 0 || !sel.getRangeAt(0).intersectsNode(layer)) {
    if (!pointerDown) reset();
    return;
  }
  layer.classList.add('selecting');
  const range = sel.getRangeAt(0);
  // Which end moved: the start when the end stayed where it was.
  const startMoved =
    previous !== null &&
    (range.compareBoundaryPoints(Range.END_TO_END, previous) === 0 ||
      range.compareBoundaryPoints(Range.START_TO_END, previous) === 0);
  previous = range.cloneRange();
  let at: Node | null = startMoved ? range.startContainer : range.endContainer;
  if (at.nodeType === Node.TEXT_NODE) at = at.parentNode;
  if (!startMoved && range.endOffset === 0 && at) {
    // An end at a piece's very start belongs to the piece before it.
    do {
      while (at && !at.previousSibling) at = at.parentNode;
      at = at?.previousSibling ?? null;
    } while (at && !at.childNodes.length);
  }
  if (!at || !(at instanceof Element) || at === end || !layer.contains(at) || at === layer) return;
  at.parentElement?.insertBefore(end, startMoved ? at : at.nextSibling);
}

/** Wires the selection help to the reader's text layer (once). */
export function wireTextSelection(textLayer: HTMLElement): void {
  layer = textLayer;
  addSelectionEnd();
  textLayer.addEventListener('mousedown', () => textLayer.classList.add('selecting'));
  document.addEventListener('pointerdown', () => (pointerDown = true));
  document.addEventListener('pointerup', () => {
    pointerDown = false;
    reset();
  });
  window.addEventListener('blur', () => {
    pointerDown = false;
    reset();
  });
  document.addEventListener('selectionchange', follow);
}
