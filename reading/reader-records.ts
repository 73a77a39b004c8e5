// The Papers the reader makes: a registration of the open file, a clipping of
// selected text and a visual snip. Pure: the caller passes the time.
//
// Texts from the file (its name, the selected text) go into the rich-text notes
// escaped, so they read the same when shown; cuts are by whole characters so a
// surrogate pair or a letter with its marks is never split.

import type { Candidate, CslRecord } from '../workspace/index.ts';
import { firstChars } from '../workspace/graphemes.ts';

export { firstChars };

/** `text` with the characters that carry meaning in HTML replaced by entities. */
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

export interface ReaderMoment {
  /** Milliseconds since the epoch. */
  now: number;
  /** The calendar year in local time. */
  year: number;
}

export function momentOf(date: Date): ReaderMoment {
  return { now: date.getTime(), year: date.getFullYear() };
}

/** What the file itself says, when it was read (see pdf-meta.ts). */
export interface FoundFields {
  title: string;
  author?: string;
  abstract?: string;
  tags?: string;
  doi?: string;
  csl: CslRecord;
}

/** Where a clipping or snip came from in a kept file. */
export interface KeptPlace {
  file: string;
  page: number;
}

/**
 * "Register PDF Metadata": the open file as a Paper; `found` fills what the
 * file says about itself, `keptFile` names the file kept with the Paper.
 */
export function registrationRecord(fileName: string, m: ReaderMoment, found?: FoundFields, keptFile?: string): Candidate {
  const rec: Candidate = {
    id: `PDFMETA-${m.now}`,
    title: found?.title ?? fileName,
    author: found?.author ?? 'Local PDF',
    year: m.year,
    venue: 'Local',
    abstract: found?.abstract ?? 'Metadata only.',
    status: 'reading',
    notes: `File: ${escapeHtml(fileName)}`,
  };
  if (found?.tags) rec.tags = found.tags;
  if (found?.doi) rec.doi = found.doi;
  if (found) rec.csl = found.csl;
  if (keptFile) rec.keptFile = keptFile;
  return rec;
}

function withPlace(rec: Candidate, kept?: KeptPlace): Candidate {
  if (kept) {
    rec.keptFile = kept.file;
    rec.keptPage = kept.page;
  }
  return rec;
}

/** "VazAduz Selection": the selected text of page `pageNum` as a Paper. */
export function clipRecord(text: string, fileName: string, pageNum: number, m: ReaderMoment, kept?: KeptPlace): Candidate {
  const quoted = text
    .split(/\r\n|\r|\n/)
    .map(escapeHtml)
    .join('<br>');
  return withPlace(
    {
      id: `CLIP-${m.now}`,
      title: `Clip: ${fileName} (Pg ${pageNum})`,
      author: 'VazAduz',
      year: m.year,
      venue: 'Clip',
      abstract: `${firstChars(text, 100)}...`,
      notes: `<blockquote>${quoted}</blockquote><br>Source: ${escapeHtml(fileName)}`,
      tags: 'clipping',
    },
    kept,
  );
}

/** A visual snip as a Paper; `pngDataUrl` is the region's image as made by the canvas. */
export function snipRecord(pngDataUrl: string, fileName: string, pageNum: number, m: ReaderMoment, kept?: KeptPlace): Candidate {
  // The canvas makes the data URL; anything else is refused rather than put into markup.
  if (!/^data:image\/png;base64,[A-Za-z0-9+/=]*$/.test(pngDataUrl)) throw new Error('Snip image is not a PNG data URL');
  return withPlace(
    {
      id: `SNIP-${m.now}`,
      title: `Visual Snip: ${fileName} (Pg ${pageNum})`,
      author: 'Visual Vorazoz',
      year: m.year,
      venue: 'Visual Asset',
      abstract: 'Visual extraction from PDF.',
      source: 'Visual Vorazoz',
      status: 'analyzed',
      notes: `<img src="${pngDataUrl}" style="max-width:100%; border:1px solid #444;">`,
      tags: 'visual, snippet',
    },
    kept,
  );
}
