// Pure text rules of the draft: the author–year citation, author splitting
// and the direction rule. Callers read Paper fields through the kernel's one
// text rule and hand the texts in.

/** The author–year text of a citation: "(" + author + ", " + year + ")". */
export function citationText(author: string, year: string): string {
  return `(${author}, ${year})`;
}

// The author splitting rule has one home, in the kernel, beside the structured names.
export { splitAuthors } from '../workspace/names.ts';

/**
 * Whether a draft's text holds a Persian or Arabic letter, which turns the
 * draft right-to-left. The zero-width no-break space (U+FEFF) sits in the
 * presentation-forms block but is no letter, so it alone switches nothing.
 */
export function isPersianText(text: string): boolean {
  return PERSIAN.test(text);
}

const PERSIAN = /[\u0600-\u06FF\uFB50-\uFDFF\uFE70-\uFEFE]/;
