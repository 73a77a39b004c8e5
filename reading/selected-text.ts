// The text of the window's selection, as a clipping stores it. A selection on
// the page's text layer is rebuilt from the positions of its pieces (see
// logical-text.ts); any other selection is taken as the engine gives it.

import { logicalText, plainLetters, type Piece } from './logical-text.ts';

const RTL = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;

/** The selected part of `span`'s text under `range`. */
function selectedPart(span: Element, range: Range): string {
  const text = span.textContent ?? '';
  let from = 0;
  let to = text.length;
  if (span.contains(range.startContainer) && range.startContainer.nodeType === Node.TEXT_NODE) from = range.startOffset;
  if (span.contains(range.endContainer) && range.endContainer.nodeType === Node.TEXT_NODE) to = range.endOffset;
  return text.slice(from, to);
}

/** The selected text; lines on the page's text layer come out in logical order with ordinary letters. */
export function selectedText(sel: Selection | null, textLayer: HTMLElement): string {
  if (!sel || sel.rangeCount === 0) return '';
  const pieces: Piece[] = [];
  for (let i = 0; i < sel.rangeCount; i++) {
    const range = sel.getRangeAt(i);
    if (!textLayer.contains(range.commonAncestorContainer)) return plainLetters(sel.toString());
    for (const span of textLayer.querySelectorAll('span')) {
      if (span.querySelector('span') || !range.intersectsNode(span)) continue;
      const text = selectedPart(span, range);
      if (!text) continue;
      const r = span.getBoundingClientRect();
      pieces.push({ text, left: r.left, right: r.right, top: r.top, bottom: r.bottom });
    }
  }
  // Text without right-to-left letters keeps the engine's order, which follows the
  // document's and so keeps columns apart.
  if (!pieces.some((p) => RTL.test(p.text))) return sel.toString();
  return logicalText(pieces);
}
