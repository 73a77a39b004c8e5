// The archive file's text: a compact JSON array of Paper records, written and
// read in time slices so that a 10,000-Paper library never holds the page
// still for more than a frame or so.

import type { Paper } from './paper.ts';
import { nextTask } from './dom.ts';

export { nextTask };

export interface SlicedWork {
  /** Share of the work done (0..1), reported whenever the work pauses. */
  onProgress?: (done: number) => void;
  /** How the work lets the page breathe; the next task by default. */
  pause?: () => Promise<void>;
  /** Milliseconds of work between pauses. */
  budgetMs?: number;
}

function slicer(work: SlicedWork): (done: number) => Promise<void> {
  const pause = work.pause ?? nextTask;
  const budget = work.budgetMs ?? 12;
  let since = performance.now();
  return async (done) => {
    if (performance.now() - since < budget) return;
    work.onProgress?.(done);
    await pause();
    since = performance.now();
  };
}

/**
 * The archive text of `records` (already in the order to write), as pieces to
 * concatenate. Joined, they equal JSON.stringify(records): compact, non-ASCII
 * characters as themselves, absent fields absent, null as null.
 */
export async function serializeArchive(records: readonly Paper[], work: SlicedWork = {}): Promise<string[]> {
  const tick = slicer(work);
  const parts: string[] = ['['];
  for (let i = 0; i < records.length; i++) {
    const json = JSON.stringify(records[i]);
    parts.push(i ? `,${json}` : json);
    await tick(i / records.length);
  }
  parts.push(']');
  return parts;
}

function describe(v: unknown): string {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'a list';
  switch (typeof v) {
    case 'string':
      return 'a text';
    case 'number':
      return `the number ${v}`;
    case 'boolean':
      return String(v);
    default:
      return 'an object';
  }
}

/** What is wrong with the n-th element (counting from 1), or null when it can be stored. */
export function elementProblem(v: unknown, n: number): string | null {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) return `element ${n} is ${describe(v)}, not a Paper record`;
  const id = (v as { id?: unknown }).id;
  if (id === undefined) return `element ${n} has no text id`;
  if (typeof id !== 'string') return `element ${n} has no text id (its id is ${describe(id)})`;
  if (id === '') return `element ${n} has an empty id`;
  return null;
}

/** The parsed archive value as Papers; throws an error naming the first problem. */
export function validateArchive(value: unknown): Paper[] {
  if (!Array.isArray(value)) throw new Error(`the archive holds ${describe(value)}, not a list of Papers`);
  value.forEach((v, i) => {
    const problem = elementProblem(v, i + 1);
    if (problem) throw new Error(problem);
  });
  return value as Paper[];
}

// The whole text in one go: the JSON parser's own message for a text that is
// not JSON, else the first problem of its value. Used whenever the sliced
// reading meets something unexpected, so its verdict is always the parser's.
function parseWhole(text: string): Paper[] {
  return validateArchive(JSON.parse(text));
}

function skipSpace(text: string, i: number): number {
  for (;;) {
    const c = text.charCodeAt(i);
    if (c !== 0x20 && c !== 0x09 && c !== 0x0a && c !== 0x0d) return i;
    i++;
  }
}

// Index of the quote closing the string that opens at `open`, or -1.
function stringEnd(text: string, open: number): number {
  let from = open + 1;
  for (;;) {
    const q = text.indexOf('"', from);
    if (q < 0) return -1;
    let slashes = 0;
    while (text.charCodeAt(q - 1 - slashes) === 0x5c) slashes++;
    if (slashes % 2 === 0) return q;
    from = q + 1;
  }
}

const NEED_MORE = -1;
const MALFORMED = -2;

// Index of the "," or "]" that ends the array element starting at `i`;
// NEED_MORE when the text ends first, MALFORMED when a bracket cannot match.
function elementEnd(text: string, i: number): number {
  let depth = 0;
  for (let j = i; j < text.length; j++) {
    const c = text.charCodeAt(j);
    if (c === 0x22) {
      j = stringEnd(text, j);
      if (j < 0) return NEED_MORE;
    } else if (c === 0x7b || c === 0x5b) {
      depth++;
    } else if (c === 0x7d || c === 0x5d) {
      if (depth === 0) return c === 0x5d ? j : MALFORMED;
      depth--;
    } else if (c === 0x2c && depth === 0) {
      return j;
    }
  }
  return NEED_MORE;
}

/** How a parse lets the page breathe; see SlicedWork. */
export type ParseWork = Omit<SlicedWork, 'onProgress'>;

// What an element reader hands back besides a record.
const NEED_TEXT = Symbol('need text');
const END = Symbol('end');
const BAD = Symbol('bad');

/**
 * Reads an archive text arriving in pieces, one element at a time: `read`
 * gives the next record, NEED_TEXT when the text so far ends inside one
 * (`feed` the next piece, or call `end` when there is none), END after the
 * closing bracket, or BAD when the text is not a valid archive (ask the
 * whole-text parser for its verdict).
 */
function elementReader() {
  let buf = '';
  let pos = 0;
  let ended = false;
  let count = 0;
  let state: 'open' | 'first' | 'element' | 'tail' = 'open';
  // The next character that is not white space (pos left on it), or -1 when the text so far is used up.
  const peek = (): number => {
    pos = skipSpace(buf, pos);
    return pos < buf.length ? buf.charCodeAt(pos) : -1;
  };
  const read = (): Paper | typeof NEED_TEXT | typeof END | typeof BAD => {
    for (;;) {
      if (state === 'element') {
        const end = elementEnd(buf, pos);
        if (end === NEED_MORE) return ended ? BAD : NEED_TEXT;
        if (end < 0) return BAD;
        let value: unknown;
        try {
          value = JSON.parse(buf.slice(pos, end));
        } catch {
          return BAD;
        }
        if (elementProblem(value, ++count)) return BAD;
        state = buf.charCodeAt(end) === 0x5d ? 'tail' : 'element';
        pos = end + 1;
        return value as Paper;
      }
      const c = peek();
      if (c < 0) return ended ? (state === 'tail' ? END : BAD) : NEED_TEXT;
      if (state === 'tail') return BAD;
      if (state === 'open') {
        if (c !== 0x5b) return BAD;
        pos++;
        state = 'first';
      } else if (c === 0x5d) {
        pos++;
        state = 'tail';
      } else {
        state = 'element';
      }
    }
  };
  return {
    read,
    feed(piece: string): void {
      buf = buf.slice(pos) + piece;
      pos = 0;
    },
    end(): void {
      ended = true;
    },
  };
}

/**
 * The Papers of an archive text, checked whole before anything is stored: the
 * text must be JSON, a list, and every element an object with a non-empty
 * text id. Throws an error whose message says what is wrong and where; for a
 * text that is not JSON, the parser's own message.
 */
export function parseArchive(text: string, work: ParseWork = {}): Promise<Paper[]> {
  return parseArchiveStream(
    (async function* () {
      yield text;
    })(),
    async () => text,
    work,
  );
}

/**
 * As parseArchive, for a text arriving in pieces: each element is parsed as
 * soon as it is complete, so the whole text never has to be held as one
 * string. `whole` gives the complete text again, for the parser's verdict on
 * a file that turns out not to be a valid archive.
 */
export async function parseArchiveStream(
  pieces: AsyncIterable<string>,
  whole: () => Promise<string>,
  work: ParseWork = {},
): Promise<Paper[]> {
  const tick = slicer(work);
  const source = pieces[Symbol.asyncIterator]();
  const reader = elementReader();
  const out: Paper[] = [];
  for (;;) {
    const r = reader.read();
    if (r === END) return out;
    if (r === BAD) return parseWhole(await whole());
    if (r === NEED_TEXT) {
      const next = await source.next();
      if (next.done) reader.end();
      else reader.feed(next.value);
      continue;
    }
    out.push(r);
    await tick(0);
  }
}

/**
 * Counts the ids of the records a load stores, for its notice: the Papers
 * they make (an id given again replaces the record before it) and the ids
 * the file gives more than once.
 */
export function idTally(): { add(id: string): void; notice(): string } {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  return {
    add(id) {
      if (seen.has(id)) repeated.add(id);
      else seen.add(id);
    },
    notice() {
      const n = seen.size;
      const text = `Imported ${n} ${n === 1 ? 'Paper' : 'Papers'}`;
      const d = repeated.size;
      return d ? `${text} (${d} duplicate ${d === 1 ? 'id' : 'ids'} in the file)` : text;
    },
  };
}

/** Thrown by an archive's record source when the text is not a valid archive; the whole-text parser gives the verdict. */
export const notAnArchive = new Error('The file is not a valid archive');

/** Records handed out one at a time, on demand; see archiveRecords. */
export interface RecordSource {
  /** The next record, or null after the last; throws notAnArchive on a text that is not a valid archive. */
  next(): Paper | null;
  /** Share of the text read so far (0..1). */
  share(): number;
}

// Bytes decoded at a time: decoding a whole large file at once holds the page still.
const DECODE_STEP = 1 << 18;

/**
 * The records of an archive file's bytes, given as consecutive pieces (UTF-8,
 * a leading byte-order mark dropped), decoded and parsed only as far as they
 * are asked for, each step short and synchronous, so a writer can ask for the
 * next ones while its transaction is open.
 */
export function archiveRecords(pieces: readonly Uint8Array[]): RecordSource {
  const decoder = new TextDecoder('utf-8');
  const reader = elementReader();
  const total = pieces.reduce((n, p) => n + p.length, 0);
  let piece = 0;
  let at = 0;
  let read = 0;
  return {
    next(): Paper | null {
      for (;;) {
        const r = reader.read();
        if (r === END) return null;
        if (r === BAD) throw notAnArchive;
        if (r !== NEED_TEXT) return r;
        while (piece < pieces.length && at >= pieces[piece].length) {
          piece++;
          at = 0;
        }
        if (piece >= pieces.length) {
          const tail = decoder.decode();
          if (tail) reader.feed(tail);
          else reader.end();
          continue;
        }
        const step = pieces[piece].subarray(at, at + DECODE_STEP);
        at += step.length;
        read += step.length;
        reader.feed(decoder.decode(step, { stream: true }));
      }
    },
    share: () => (total ? read / total : 1),
  };
}
