// The Papers the reader makes: a registration of the open file, a clipping of
// selected text and a visual snip. Pure: the caller passes the time.
//
// Texts from the file (its name, the selected text) go into the rich-text notes
// escaped, so they read the same when shown; cuts are by whole characters so a
// surrogate pair or a letter with its marks is never split.

import type { Candidate } from '../workspace/index.ts';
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

/** "Register PDF Metadata": the open file as a Paper. */
export function registrationRecord(fileName: string, m: ReaderMoment): Candidate {
  return {
    id: `PDFMETA-${m.now}`,
    title: fileName,
    author: 'Local PDF',
    year: m.year,
    venue: 'Local',
    abstract: 'Metadata only.',
    status: 'reading',
    notes: `File: ${escapeHtml(fileName)}`,
  };
}

/** "VazAduz Selection": the selected text of page `pageNum` as a Paper. */
export function clipRecord(text: string, fileName: string, pageNum: number, m: ReaderMoment): Candidate {
  const quoted = text
    .split(/\r\n|\r|\n/)
    .map(escapeHtml)
    .join('<br>');
  return {
    id: `CLIP-${m.now}`,
    title: `Clip: ${fileName} (Pg ${pageNum})`,
    author: 'VazAduz',
    year: m.year,
    venue: 'Clip',
    abstract: `${firstChars(text, 100)}...`,
    notes: `<blockquote>${quoted}</blockquote><br>Source: ${escapeHtml(fileName)}`,
    tags: 'clipping',
  };
}

/** A visual snip as a Paper; `pngDataUrl` is the region's image as made by the canvas. */
export function snipRecord(pngDataUrl: string, fileName: string, pageNum: number, m: ReaderMoment): Candidate {
  // The canvas makes the data URL; anything else is refused rather than put into markup.
  if (!/^data:image\/png;base64,[A-Za-z0-9+/=]*$/.test(pngDataUrl)) throw new Error('Snip image is not a PNG data URL');
  return {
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
  };
}
