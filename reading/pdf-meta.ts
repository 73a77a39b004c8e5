// What a PDF says about itself, as the fields of the Paper that registers it.
// Pure: the reader passes the document-info dictionary, the XMP properties
// (as pdf.js reads them) and the first page's text.
//
// XMP wins over the info dictionary where both give a field (XMP keeps
// non-Latin text and name lists whole); the file name stays the title when
// the file gives none. A DOI is taken from the metadata first, then from the
// first page's text.

import type { CslName, CslRecord } from '../workspace/index.ts';

export interface PdfMetadata {
  /** The document-info dictionary (`Title`, `Author`, `Subject`, `Keywords`, …). */
  info: Record<string, unknown>;
  /** XMP properties by qualified name (`dc:title`, `dc:creator`, `prism:doi`, …). */
  xmp: Record<string, unknown>;
  /** The first page's text, lines joined by line breaks. */
  firstPage: string;
}

export interface RegisteredFields {
  title: string;
  author?: string;
  abstract?: string;
  tags?: string;
  doi?: string;
  csl: CslRecord;
}

const DOI = /\b(10\.\d{4,9}\/[^\s"<>]+)/i;

/** The first DOI in `text` (`10.xxxx/…`), without the punctuation that closes a sentence or a bracket. */
export function findDoi(text: string): string | null {
  const m = DOI.exec(text);
  if (!m) return null;
  let doi = m[1];
  for (;;) {
    const before = doi;
    doi = doi.replace(/[.,;:'’]+$/, '');
    // A closing bracket belongs to the DOI only when the DOI opened it.
    for (const [open, close] of [
      ['(', ')'],
      ['[', ']'],
      ['{', '}'],
    ]) {
      if (doi.endsWith(close) && doi.split(open).length < doi.split(close).length) doi = doi.slice(0, -1);
    }
    if (doi === before) break;
  }
  return doi;
}

/** A metadata value as plain text: strings kept, lists joined, anything else dropped. */
function textOf(v: unknown, join = ', '): string {
  if (typeof v === 'string') return v.replace(/\s+/g, ' ').trim();
  if (Array.isArray(v)) {
    return v
      .map((x) => textOf(x, join))
      .filter(Boolean)
      .join(join);
  }
  return '';
}

function listOf(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((x) => textOf(x)).filter(Boolean);
  const t = textOf(v);
  if (!t) return [];
  // "A; B", "A and B", or a comma list of full names ("A Smith, B Jones").
  let parts = t.split(/\s*;\s*|\s+and\s+|\s*&\s*/).filter(Boolean);
  if (parts.length === 1) {
    const commas = t.split(/\s*,\s*/).filter(Boolean);
    // "Family, Given" is one name; a list has a blank inside each of its names.
    if (commas.length > 2 || (commas.length === 2 && commas.every((c) => /\s/.test(c)))) parts = commas;
  }
  return parts;
}

// Producers' placeholders that are not a title.
const NOT_A_TITLE =
  /^(untitled|title|no title|document\d*|microsoft word|slide \d+)$|\.(docx?|odt|rtf|tex|dvi|ps|pdf|indd|qxd)$/i;

/** A name as a CSL name object: "Family, Given" or "Given … Family"; a one-word name as a literal. */
export function cslName(name: string): CslName {
  const comma = name.split(/\s*,\s*/);
  if (comma.length === 2 && comma[0] && comma[1]) return { family: comma[0], given: comma[1] };
  const words = name.split(/\s+/);
  if (words.length < 2) return { literal: name };
  return { family: words[words.length - 1], given: words.slice(0, -1).join(' ') };
}

// [field, XMP properties in order, info keys in order]
const ROWS: Array<['title' | 'author' | 'abstract' | 'tags', string[], string[]]> = [
  ['title', ['dc:title'], ['Title']],
  ['author', ['dc:creator'], ['Author']],
  ['abstract', ['dc:description'], ['Subject']],
  ['tags', ['pdf:keywords', 'dc:subject'], ['Keywords']],
];

// Where a DOI may stand in the metadata, most specific first.
const DOI_SOURCES: Array<['xmp' | 'info', string]> = [
  ['xmp', 'prism:doi'],
  ['xmp', 'pdfx:doi'],
  ['xmp', 'crossmark:doi'],
  ['xmp', 'dc:identifier'],
  ['info', 'doi'],
  ['info', 'DOI'],
];

function pick(meta: PdfMetadata, field: (typeof ROWS)[number][0]): unknown {
  const [, xmpKeys, infoKeys] = ROWS.find((r) => r[0] === field)!;
  for (const k of xmpKeys) if (textOf(meta.xmp[k])) return meta.xmp[k];
  for (const k of infoKeys) if (textOf(meta.info[k])) return meta.info[k];
  return undefined;
}

function metadataDoi(meta: PdfMetadata): string | null {
  for (const [where, key] of DOI_SOURCES) {
    const doi = findDoi(textOf(meta[where][key], ' '));
    if (doi) return doi;
  }
  for (const v of [...Object.values(meta.xmp), ...Object.values(meta.info)]) {
    const doi = findDoi(textOf(v, ' '));
    if (doi) return doi;
  }
  return null;
}

/** The registering Paper's fields from what the file says; `fileName` is the title when it gives none. */
export function registeredFields(meta: PdfMetadata, fileName: string): RegisteredFields {
  const title = textOf(pick(meta, 'title'));
  const authors = listOf(pick(meta, 'author'));
  const abstract = textOf(pick(meta, 'abstract'));
  const keywords = pick(meta, 'tags');
  const tags = (Array.isArray(keywords) ? keywords.map((k) => textOf(k)) : textOf(keywords).split(/\s*[;,]\s*/)).filter(Boolean);
  const doi = metadataDoi(meta) ?? findDoi(meta.firstPage);
  const out: RegisteredFields = { title: title && !NOT_A_TITLE.test(title) ? title : fileName, csl: { type: 'article' } };
  out.csl.title = out.title;
  if (authors.length) {
    out.author = authors.join(', ');
    out.csl.author = authors.map(cslName);
  }
  if (abstract) out.abstract = out.csl.abstract = abstract;
  if (tags.length) out.tags = out.csl.keyword = tags.join(', ');
  if (doi) out.doi = out.csl.DOI = doi;
  return out;
}
