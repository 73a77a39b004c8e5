// What a snapshot keeps of a fetched page: the checks on the answer, the
// decoding of its bytes and the script removal. Pure.

/** Largest page a snapshot stores, in bytes. */
export const SNAPSHOT_MAX_BYTES = 5 * 1024 * 1024;

const HTML_TYPES = new Set(['text/html', 'application/xhtml+xml']);

/** The media type of a Content-Type value, lower case, or "" when there is none. */
export function mediaType(contentType: string | null): string {
  return (contentType ?? '').split(';')[0].trim().toLowerCase();
}

/** The charset parameter of a Content-Type value, or null. */
export function headerCharset(contentType: string | null): string | null {
  const m = /;\s*charset\s*=\s*("?)([^";\s]+)\1/i.exec(contentType ?? '');
  return m ? m[2] : null;
}

// The first bytes are read as Latin-1 (one character per byte) to find a
// declaration, which is ASCII in every charset a page may use.
const META_CHARSET = /<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+)/i;

/** The charset a page declares in a `<meta>` element within its first 4 KB, or null. */
export function metaCharset(bytes: Uint8Array): string | null {
  const head = bytes.subarray(0, 4096);
  let text = '';
  for (let i = 0; i < head.length; i++) text += String.fromCharCode(head[i]);
  const m = META_CHARSET.exec(text);
  return m ? m[1] : null;
}

/** A TextDecoder for `label`, or null when the engine does not know it. */
function decoderFor(label: string | null): TextDecoder | null {
  if (!label) return null;
  try {
    return new TextDecoder(label.trim());
  } catch {
    return null;
  }
}

/** Decodes a page by its declared charset: the header's, else the page's own, else UTF-8. */
export function decodePage(bytes: Uint8Array, contentType: string | null): string {
  const decoder = decoderFor(headerCharset(contentType)) ?? decoderFor(metaCharset(bytes)) ?? new TextDecoder('utf-8');
  return decoder.decode(bytes);
}

function startsWithMarkup(bytes: Uint8Array): boolean {
  let i = 0;
  // A UTF-8 byte order mark, then white space.
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) i = 3;
  while (i < bytes.length && (bytes[i] === 0x20 || (bytes[i] >= 0x09 && bytes[i] <= 0x0d))) i++;
  return bytes[i] === 0x3c;
}

/**
 * Why an answer cannot be stored as a snapshot, or null when it can: only a
 * 2xx answer with an HTML type (or, with no type, a body that starts with
 * "<"), not empty and at most 5 MB.
 */
export function snapshotRefusal(status: number, contentType: string | null, bytes: Uint8Array): string | null {
  if (status < 200 || status > 299) return `the relay answered with status ${status}`;
  const type = mediaType(contentType);
  if (bytes.length > SNAPSHOT_MAX_BYTES) return `the page is larger than ${SNAPSHOT_MAX_BYTES / 1024 / 1024} MB`;
  if (type !== '' && !HTML_TYPES.has(type)) return `the answer is not a web page (${type})`;
  if (bytes.length === 0) return 'the page is empty';
  if (type === '' && !startsWithMarkup(bytes)) return 'the answer is not a web page';
  return null;
}

/**
 * Removes every script element, as plain text: "<script" (lower case) with a
 * non-word character after it (looked at, not taken), up to the first ">",
 * then up to and including the nearest "</script>". A "<script" without a
 * later "</script>" is left, and so is everything after it. One pass over
 * the text.
 */
export function removeScripts(page: string): string {
  const out: string[] = [];
  let from = 0;
  let at = page.indexOf('<script', from);
  while (at >= 0) {
    const next = page.charCodeAt(at + 7);
    if (Number.isNaN(next) || isWordChar(next)) {
      at = page.indexOf('<script', at + 1);
      continue;
    }
    const tagEnd = page.indexOf('>', at + 7);
    if (tagEnd < 0) break;
    const close = page.indexOf('</script>', tagEnd + 1);
    // No later match can end either: every one would need a "</script>" after this point.
    if (close < 0) break;
    out.push(page.slice(from, at));
    from = close + 9;
    at = page.indexOf('<script', from);
  }
  out.push(page.slice(from));
  return out.join('');
}

function isWordChar(c: number): boolean {
  return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
}

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** `text` written into rich text as text. */
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** The snapshot's notes: "Original URL: " and the address, as text inside rich text. */
export function snapshotNotes(url: string): string {
  return `Original URL: ${escapeHtml(url)}`;
}
