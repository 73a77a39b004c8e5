// Persian and Arabic text as PDF producers leave it: presentation forms in
// place of ordinary letters, and runs written in visual order.

/** `text` with Arabic presentation forms replaced by ordinary letters. */
export function logicalText(text: string): string {
  return text.replace(/[\uFB50-\uFDFF\uFE70-\uFEFF]+/g, (s) => s.normalize('NFKC'));
}
