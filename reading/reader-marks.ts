// What the reader remembers of each kept file: the pen's strokes per page and
// the last page read and scale. Small records in a database of their own beside
// the library, keyed by the kept file's id, so the library's schema is untouched.
// A failure to read them only costs the marks; the reader goes on without them.

import Dexie, { type Table } from 'dexie';

/** One pen stroke: points as x, y pairs in page units (the page at scale 1). */
export interface Stroke {
  points: number[];
}

interface PageMarks {
  file: string;
  page: number;
  strokes: Stroke[];
}

/** How a kept file was left: its last page and its scale (a number or a fit). */
export interface FilePlace {
  file: string;
  page: number;
  /** The file's name when it was last open. */
  name?: string;
  scale?: number | 'width' | 'page';
}

type Db = Dexie & { marks: Table<PageMarks, [string, number]>; places: Table<FilePlace, string> };

let db: Db | null = null;

function open(): Db {
  if (!db) {
    const d = new Dexie('LumeoDravo_Reader') as Db;
    d.version(1).stores({ marks: '[file+page]', places: 'file' });
    db = d;
  }
  return db;
}

/** The strokes stored for `page` of kept file `file`. */
export async function readStrokes(file: string, page: number): Promise<Stroke[]> {
  return (await open().marks.get([file, page]))?.strokes ?? [];
}

/** Stores the strokes of `page` of kept file `file` (none removes the record). */
export async function writeStrokes(file: string, page: number, strokes: Stroke[]): Promise<void> {
  if (strokes.length) await open().marks.put({ file, page, strokes });
  else await open().marks.delete([file, page]);
}

/** Where kept file `file` was left, if it was read before. */
export async function readPlace(file: string): Promise<FilePlace | undefined> {
  return open().places.get(file);
}

/** Remembers where kept file `file` was left. */
export async function writePlace(place: FilePlace): Promise<void> {
  await open().places.put(place);
}

/** Forgets everything about kept file `file` (when the file itself goes). */
export async function forgetFile(file: string): Promise<void> {
  const d = open();
  await d.transaction('rw', d.marks, d.places, async () => {
    await d.marks.where('[file+page]').between([file, Dexie.minKey], [file, Dexie.maxKey]).delete();
    await d.places.delete(file);
  });
}
