// The text of a reference file. UTF-8 (and UTF-16 with a byte-order mark) is
// read as it is; any other file is read in the encoding it declares (a
// "% Encoding: …" line as reference managers write it, or a `bibencoding`
// option), and otherwise the user chooses: nothing is guessed, so nothing is
// stored as mojibake.

/** The encodings offered when a file is not UTF-8 and declares none. */
export const ENCODING_CHOICES: ReadonlyArray<{ value: string; label: string }> = Object.freeze([
  { value: 'windows-1256', label: 'Windows-1256 (Persian, Arabic)' },
  { value: 'windows-1252', label: 'Windows-1252 (Western European)' },
  { value: 'iso-8859-1', label: 'ISO-8859-1 (Latin-1)' },
  { value: 'iso-8859-2', label: 'ISO-8859-2 (Central European)' },
  { value: 'windows-1251', label: 'Windows-1251 (Cyrillic)' },
  { value: 'gbk', label: 'GBK (Simplified Chinese)' },
  { value: 'big5', label: 'Big5 (Traditional Chinese)' },
  { value: 'shift_jis', label: 'Shift_JIS (Japanese)' },
  { value: 'euc-kr', label: 'EUC-KR (Korean)' },
  { value: 'utf-16le', label: 'UTF-16 (little-endian)' },
  { value: 'utf-16be', label: 'UTF-16 (big-endian)' },
]);

export type Decoded = { text: string; encoding: string } | { text: null; encoding: null };

const DECLARED = [/^%\s*Encoding:\s*([\w.:-]+)/im, /\bbibencoding\s*=\s*\{?\s*([\w.:-]+)/i];
// Names other tools write (Java's among them) for the encodings the engine knows.
const ALIASES: Record<string, string> = {
  utf8: 'utf-8',
  cp1256: 'windows-1256',
  cp1252: 'windows-1252',
  cp1251: 'windows-1251',
  iso88591: 'iso-8859-1',
  iso88592: 'iso-8859-2',
  latin1: 'iso-8859-1',
  ascii: 'utf-8',
  usascii: 'utf-8',
  sjis: 'shift_jis',
  ms932: 'shift_jis',
  ansinew: 'windows-1252',
};

/** The encoding a label names, as the engine's decoder knows it; null when it knows none. */
export function encodingOf(label: string): string | null {
  const alias = ALIASES[label.toLowerCase().replace(/[^a-z0-9]/g, '')];
  const name = alias ?? label.trim().toLowerCase();
  try {
    return new TextDecoder(name).encoding;
  } catch {
    return null;
  }
}

/** The encoding the file's head declares, when the engine knows it. */
export function declaredEncoding(bytes: Uint8Array): string | null {
  // Declarations are ASCII; any single-byte reading of the head finds them.
  const head = new TextDecoder('iso-8859-1').decode(bytes.subarray(0, 64 * 1024));
  for (const re of DECLARED) {
    const m = re.exec(head);
    if (m) return encodingOf(m[1]);
  }
  return null;
}

function decode(bytes: Uint8Array, encoding: string, fatal = false): string {
  return new TextDecoder(encoding, { fatal }).decode(bytes);
}

/**
 * The file's text: in `chosen` when given, else by its byte-order mark, as
 * UTF-8, or in the encoding it declares. `{ text: null }` means the user must
 * choose the encoding.
 */
export function decodeReferenceFile(bytes: Uint8Array, chosen?: string): Decoded {
  if (chosen) return { text: decode(bytes, chosen).replace(/^\uFEFF/, ''), encoding: chosen };
  if (bytes[0] === 0xff && bytes[1] === 0xfe)
    return { text: decode(bytes, 'utf-16le').replace(/^\uFEFF/, ''), encoding: 'utf-16le' };
  if (bytes[0] === 0xfe && bytes[1] === 0xff)
    return { text: decode(bytes, 'utf-16be').replace(/^\uFEFF/, ''), encoding: 'utf-16be' };
  try {
    const text = decode(bytes, 'utf-8', true);
    // Text with NUL bytes is UTF-16 without its mark, not UTF-8.
    if (!text.includes('\u0000')) return { text: text.replace(/^\uFEFF/, ''), encoding: 'utf-8' };
  } catch {
    // Not UTF-8: the declaration, else the user, decides.
  }
  const declared = declaredEncoding(bytes);
  if (declared && declared !== 'utf-8') return { text: decode(bytes, declared), encoding: declared };
  return { text: null, encoding: null };
}
