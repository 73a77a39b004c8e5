// The text of the window's selection, as it will be stored in a clipping.

import { logicalText } from './logical-text.ts';

/** The selected text; lines inside the page's text layer are put into logical order with ordinary letters. */
export function selectedText(sel: Selection | null, _textLayer: HTMLElement): string {
  const raw = sel?.toString() ?? '';
  return logicalText(raw);
}
