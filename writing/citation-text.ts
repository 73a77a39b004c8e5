// Pure text rules of the draft: the author–year citation, author splitting
// and the direction rule. Callers read Paper fields through the kernel's one
// text rule and hand the texts in.

/** The author–year text of a citation: "(" + author + ", " + year + ")". */
export function citationText(author: string, year: string): string {
  return `(${author}, ${year})`;
}

/** Splits an author text at every ";", "," or " and "; pieces are trimmed, empty ones dropped. */
export function splitAuthors(author: string): string[] {
  return author
    .split(/;|,| and /)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/**
 * Whether a draft's text holds a Persian or Arabic letter, which turns the
 * draft right-to-left. The zero-width no-break space (U+FEFF) sits in the
 * presentation-forms block but is no letter, so it alone switches nothing.
 */
export function isPersianText(text: string): boolean {
  return PERSIAN.test(text);
}

const PERSIAN = /[\u0600-\u06FF\uFB50-\uFDFF\uFE70-\uFEFE]/;
