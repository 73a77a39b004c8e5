// Runs inside the Workspace page (the runner injects it): times an archive
// load from the file input's change to the "Imported N Papers" notice, with
// the longest stall of the window meanwhile, and the engine's own bulk write
// of the same records into a fresh database for comparison.

import Dexie from 'dexie';
import { makeLibrary } from './library-search.corpus.ts';
import type { Paper } from '../workspace/paper.ts';

// The table as the store declares it, so the engine maintains the same indexes.
const INDEX_LIST =
  'id, title, author, year, venue, abstract, pdf, citations, source, doi, status, tags, notes, timestamp, volume, issue, pages';

/** Longest gaps seen between animation frames and between timer ticks, and the engine's long tasks where it reports them. */
interface Stall {
  frameGap: number;
  /** When the longest frame gap ended, in ms since the watch began. */
  frameGapAt: number;
  timerGap: number;
  longTask: number;
}

const TICK_MS = 10;

/** Starts watching the window; the returned function stops and gives the longest gaps. */
function watchStalls(): () => Stall {
  let running = true;
  let frameGap = 0;
  let frameGapAt = 0;
  let timerGap = 0;
  const began = performance.now();
  let lastFrame = began;
  let lastTick = lastFrame;
  const frame = (t: number): void => {
    if (!running) return;
    const now = Math.max(t, performance.now());
    if (now - lastFrame > frameGap) {
      frameGap = now - lastFrame;
      frameGapAt = now - began;
    }
    lastFrame = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // A timer every 10 ms: fine enough for a 50 ms threshold, and light, so the
  // watching takes no noticeable share of the machine from the engine's writer.
  const tick = (): void => {
    if (!running) return;
    const now = performance.now();
    timerGap = Math.max(timerGap, now - lastTick);
    lastTick = now;
    setTimeout(tick, TICK_MS);
  };
  setTimeout(tick, TICK_MS);
  const longTasks: number[] = [];
  let po: PerformanceObserver | null = null;
  try {
    if (!PerformanceObserver.supportedEntryTypes?.includes('longtask')) throw new Error('no long tasks');
    po = new PerformanceObserver((l) => longTasks.push(...l.getEntries().map((e) => e.duration)));
    po.observe({ type: 'longtask', buffered: false });
  } catch {
    po = null; // WebKit reports no long tasks
  }
  return () => {
    running = false;
    const end = performance.now();
    if (end - lastFrame > frameGap) {
      frameGap = end - lastFrame;
      frameGapAt = end - began;
    }
    timerGap = Math.max(timerGap, end - lastTick);
    if (po) {
      longTasks.push(...po.takeRecords().map((e) => e.duration));
      po.disconnect();
    }
    return { frameGap, frameGapAt, timerGap, longTask: po ? Math.max(0, ...longTasks) : Number.NaN };
  };
}

export interface LoadResult {
  /** Change of the file input to the notice "Imported N Papers". */
  loadMs: number;
  /** Change to the library list showing all N Papers and the search indexes ready (the window is quiet). */
  settledMs: number;
  /** During the load (to the notice). */
  stall: Stall;
  /** From the notice until the list is drawn and the window has been quiet a while. */
  after: Stall;
}

let result: LoadResult | null = null;
let failure: string | null = null;

/** Arms the timer for the next change of the file input, expecting `n` Papers. */
function arm(n: number): void {
  result = null;
  failure = null;
  const input = document.getElementById('fileInput') as HTMLInputElement;
  const toast = document.getElementById('toastMsg')!;
  const stats = document.getElementById('libStats')!;
  const done = `Imported ${n} ${n === 1 ? 'Paper' : 'Papers'}`;
  input.addEventListener(
    'change',
    () => {
      const t0 = performance.now();
      let stop = watchStalls();
      let loadMs = 0;
      let stall: Stall | null = null;
      const origAlert = window.alert;
      window.alert = (m?: unknown) => {
        failure = String(m);
        window.alert = origAlert;
      };
      const mo = new MutationObserver(() => {
        if (stall || toast.textContent !== done) return;
        loadMs = performance.now() - t0;
        stall = stop();
        stop = watchStalls();
        mo.disconnect();
        void settle();
      });
      mo.observe(toast, { childList: true, characterData: true, subtree: true });
      const settle = async (): Promise<void> => {
        // The list shows every Paper, then the window stays quiet for half a second.
        while (stats.textContent !== `Docs: ${n} | Ready`) await new Promise((r) => setTimeout(r, 20));
        const settledMs = performance.now() - t0;
        await new Promise((r) => setTimeout(r, 500));
        window.alert = origAlert;
        result = { loadMs, settledMs, stall: stall!, after: stop() };
      };
    },
    { capture: true, once: true },
  );
}

function request<T>(q: IDBRequest<T>): Promise<T> {
  return new Promise((res, rej) => {
    q.onsuccess = () => res(q.result);
    q.onerror = () => rej(q.error);
  });
}

/** Writes `n` Papers into a fresh database in one transaction, the engine's own way, and times it. */
async function bulkWrite(n: number, how: 'dexie' | 'idb'): Promise<{ ms: number; stall: Stall }> {
  const records: Paper[] = makeLibrary(n);
  const name = `bench-bulk-${how}-${Date.now()}`;
  const db = new Dexie(name) as Dexie & { papers: Dexie.Table<Paper, string> };
  db.version(1).stores({ papers: INDEX_LIST });
  await db.open();
  await new Promise((r) => setTimeout(r, 100));
  const stop = watchStalls();
  const t0 = performance.now();
  if (how === 'dexie') {
    await db.papers.bulkPut(records);
  } else {
    const tx = db.backendDB().transaction('papers', 'readwrite');
    const s = tx.objectStore('papers');
    for (const p of records) s.put(p);
    await new Promise((res, rej) => {
      tx.oncomplete = res;
      tx.onabort = () => rej(tx.error);
    });
  }
  const ms = performance.now() - t0;
  const stall = stop();
  const count = await db.papers.count();
  db.close();
  await request(indexedDB.deleteDatabase(name) as unknown as IDBRequest<unknown>);
  if (count !== n) throw new Error(`bulk write stored ${count} of ${n}`);
  return { ms, stall };
}

Object.assign(window, {
  __archiveBench: {
    arm,
    result: () => (failure ? { failure } : result),
    bulkWrite,
  },
});
