// Recognising a reference file by its content and cutting it into entries,
// so that a large file is parsed a slice at a time and one broken entry
// costs only itself.

import type { ReferenceFormat } from './csl-mapping.ts';

// An entry starts at the beginning of a line, as every exporter writes it.
// Splitting there (rather than by counting braces) keeps an entry whose
// braces never close from swallowing the entries after it.
const BIB_ENTRY_START = /^[ \t]*@[ \t]*([A-Za-z]+)[ \t]*[{(][ \t]*([^,\s]*)/gm;
const RIS_TYPE_LINE = /^[ \t]*TY {1,2}-/m;
const DETECT_CHARS = 256 * 1024;
const RIS_TYPE_START = /^[ \t]*TY {1,2}-/;
const RIS_END = /^[ \t]*ER {1,2}-/;

/** The file's format judged by its content; null when it is none of the three. */
export function detectFormat(text: string): ReferenceFormat | null {
  const head = text.replace(/^\uFEFF/, '').trimStart();
  if (head.startsWith('[') || head.startsWith('{')) return 'CSL-JSON';
  // The first entry shows the format; a long preamble of comments is allowed for.
  const start = head.slice(0, DETECT_CHARS);
  if (RIS_TYPE_LINE.test(start)) return 'RIS';
  BIB_ENTRY_START.lastIndex = 0;
  if (BIB_ENTRY_START.test(start)) return 'BibTeX';
  return null;
}

export interface RawEntry {
  /** Lower-cased entry type ("article", "string", …); "" for RIS. */
  type: string;
  /** Citation key, RIS ID, or "" when the entry has none. */
  key: string;
  text: string;
}

/** BibTeX entries in file order, each with the text up to the next entry. */
export function splitBibtex(text: string): RawEntry[] {
  const out: RawEntry[] = [];
  const starts: Array<{ at: number; type: string; key: string }> = [];
  BIB_ENTRY_START.lastIndex = 0;
  for (let m = BIB_ENTRY_START.exec(text); m; m = BIB_ENTRY_START.exec(text)) {
    starts.push({ at: m.index, type: m[1].toLowerCase(), key: m[2].replace(/[{}()]/g, '') });
  }
  starts.forEach((s, i) => {
    out.push({
      type: s.type,
      key: s.type === 'string' || s.type === 'preamble' || s.type === 'comment' ? '' : s.key,
      text: text.slice(s.at, i + 1 < starts.length ? starts[i + 1].at : text.length),
    });
  });
  return out;
}

/**
 * RIS records in file order, each ending with its "ER" line, or at the next
 * "TY" line when its own "ER" is missing; text after the last one is a record
 * only if it has a type line.
 */
export function splitRis(text: string): RawEntry[] {
  const out: RawEntry[] = [];
  const add = (lines: string[]) => {
    const chunk = lines.join('\n');
    if (!RIS_TYPE_LINE.test(chunk)) return;
    const id = /^[ \t]*ID {1,2}- ?(.*)$/m.exec(chunk);
    out.push({ type: '', key: id ? id[1].trim() : '', text: chunk });
  };
  let current: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    if (RIS_TYPE_START.test(line) && RIS_TYPE_LINE.test(current.join('\n'))) {
      add([...current, 'ER  - ']);
      current = [];
    }
    current.push(line);
    if (RIS_END.test(line)) {
      add(current);
      current = [];
    }
  }
  if (current.length) add([...current, 'ER  - ']);
  return out;
}

/** How a skipped entry is named in the console: its key, else its title, else its place. */
export function entryLabel(e: RawEntry, index: number): string {
  if (e.key) return e.key;
  const title = /^[ \t]*(?:TI|T1) {1,2}- ?(.*)$/m.exec(e.text) ?? /\btitle\s*=\s*[{"]?([^}",\n]{1,60})/i.exec(e.text);
  return title ? `"${title[1].trim()}"` : `entry ${index + 1}`;
}
