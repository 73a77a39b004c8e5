// The Word-compatible HTML document: the draft's and the reference list's
// export format. A word processor opens it as a document; it is UTF-8 text
// without a byte-order mark and without line breaks of its own.

const HEAD =
  "<html xmlns:o='urn:schemas-microsoft-com:office:office' xmlns:w='urn:schemas-microsoft-com:office:word' xmlns='" +
  'http://www.w3.org/TR/REC-html40' +
  "'><head><meta charset='utf-8'></head>";

/** `s` with every lone surrogate replaced by U+FFFD, so it always encodes as UTF-8. */
export function wellFormed(s: string): string {
  // A clipped abstract may end in half a surrogate pair; encoders refuse those.
  return s.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

/**
 * The document around `bodyHtml` (unchanged but for lone surrogates). A
 * right-to-left draft gives its body `dir='rtl'`, so a word processor lays
 * the paragraphs out right-to-left; otherwise the body tag is bare.
 */
export function wordDocument(bodyHtml: string, rtl = false): string {
  const body = rtl ? "<body dir='rtl'>" : '<body>';
  return `${HEAD}${body}${wellFormed(bodyHtml)}</body></html>`;
}

/** The document as a data URL: percent-encoded as a URI component (upper-case hex). */
export function wordDataUrl(doc: string): string {
  return 'data:application/vnd.ms-word;charset=utf-8,' + encodeURIComponent(wellFormed(doc));
}

/** The document's bytes as saved: its UTF-8 encoding, no byte-order mark. */
export function wordBytes(doc: string): Uint8Array {
  return new TextEncoder().encode(wellFormed(doc));
}
