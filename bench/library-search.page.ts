// Runs inside the Workspace page (the runner injects it): times a key
// release in the library's search box until the list is drawn, for the
// list as built and for the way the list was first described (every key
// release re-reads the library, builds a Fuse matcher and a Lunr index from
// scratch and draws every row).

import Fuse from 'fuse.js';
import lunr from 'lunr';
import { makeLibrary } from './library-search.corpus.ts';
import { parseSearchTerms } from '../library/search-terms.ts';
import { highlightText } from '../library/highlight.ts';
import type { Paper } from '../workspace/paper.ts';

type Store = {
  bulkUpsertPapers(list: Paper[]): Promise<void>;
  readNewestFirst(): Promise<readonly Paper[]>;
};
const store = (): Store => (window as unknown as { __lumeo: Store }).__lumeo;

/** Resolves after the next frame has been painted. */
function afterPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(null);
    }),
  );
}

/**
 * One key release timed: until the new list is laid out, until the next frame
 * is painted, and until the list is complete (a large library draws its first
 * rows before the search has read the long fields).
 */
interface Timing {
  laidOut: number;
  painted: number;
  complete: number;
}

/** Types `text` into the search box as one key release and times it. */
function oursKeyRelease(text: string): Promise<Timing> {
  const box = document.getElementById('libSearch') as HTMLInputElement;
  const list = document.getElementById('libList')!;
  // The list redraws only when the text changes.
  if (box.value === text) return Promise.resolve({ laidOut: 0, painted: 0, complete: 0 });
  return new Promise((resolve) => {
    const t0 = performance.now();
    let first: { laidOut: number; painted: Promise<number> } | null = null;
    const mo = new MutationObserver(() => {
      if (!first) {
        void list.scrollHeight; // forces style and layout of the new rows
        first = { laidOut: performance.now() - t0, painted: afterPaint().then(() => performance.now() - t0) };
      }
      if (list.getAttribute('aria-busy') === 'true') return;
      mo.disconnect();
      const complete = performance.now() - t0;
      const { laidOut, painted } = first;
      void painted.then((p) => resolve({ laidOut, painted: p, complete }));
    });
    mo.observe(list, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
    box.value = text;
    box.dispatchEvent(new KeyboardEvent('keyup', { key: text.slice(-1) }));
  });
}

const KEYS = ['title', 'author', 'abstract', 'notes', 'tags'];

/** The list as first described, redrawn from scratch for `raw`, timed like ours. */
async function specKeyRelease(raw: string, list: HTMLElement): Promise<Timing> {
  const t0 = performance.now();
  const terms = parseSearchTerms(raw);
  const papers = await store().readNewestFirst();
  const fuse = new Fuse(papers as Paper[], { keys: KEYS, threshold: 0.4, includeScore: true });
  const index = lunr(function () {
    this.ref('id');
    for (const k of KEYS) this.field(k);
    for (const p of papers) this.add(p);
  });
  let entries: Array<{ paper: Paper; score: number }>;
  if (!terms.text) entries = papers.map((paper) => ({ paper, score: 1 }));
  else {
    const fuzzy = new Map(fuse.search(terms.text).map((h) => [h.item.id, h.score ?? 1]));
    let full: string[] = [];
    try {
      full = index.search(terms.text).map((h) => h.ref);
    } catch {
      full = [];
    }
    const hit = new Set([...fuzzy.keys(), ...full]);
    entries = papers.filter((p) => hit.has(p.id)).map((paper) => ({ paper, score: fuzzy.get(paper.id) ?? 0.5 }));
    entries.sort((a, b) => a.score - b.score);
  }
  if (terms.tag !== null)
    entries = entries.filter((e) => typeof e.paper.tags === 'string' && e.paper.tags.toLowerCase().includes(terms.tag!));
  if (terms.year !== null) entries = entries.filter((e) => Number(e.paper.year) > terms.year!);
  const rows = entries.map(({ paper, score }) => {
    const row = document.createElement('div');
    row.className = 'lib-row';
    row.style.position = 'static';
    row.draggable = true;
    if (score < 0.1)
      row.append(
        Object.assign(document.createElement('span'), { className: 'badge bg-success lib-top-match', textContent: 'Top Match' }),
      );
    const title = document.createElement('div');
    title.className = 'lib-row-title';
    title.append(highlightText(String(paper.title ?? ''), terms.text));
    const meta = document.createElement('div');
    meta.className = 'lib-row-meta';
    meta.textContent = `${paper.author ?? ''} • ${paper.year ?? ''}`;
    row.append(title, meta);
    return row;
  });
  list.replaceChildren(...rows);
  void list.scrollHeight;
  const laidOut = performance.now() - t0;
  await afterPaint();
  const painted = performance.now() - t0;
  return { laidOut, painted, complete: painted };
}

// The well-known fuzzy library with its index kept between key releases and
// the same settings as the list (ignoreLocation), over the same folded texts:
// the fair comparison for choosing our own matcher.
let keptFuse: Fuse<Record<string, string>> | null = null;

async function keptFuseKeyRelease(raw: string): Promise<Timing> {
  if (!keptFuse) {
    const papers = await store().readNewestFirst();
    const folded = papers.map((p) =>
      Object.fromEntries(KEYS.map((k) => [k, String((p as unknown as Record<string, unknown>)[k] ?? '').toLowerCase()])),
    );
    keptFuse = new Fuse(folded, { keys: KEYS, threshold: 0.4, includeScore: true, ignoreLocation: true });
  }
  const t0 = performance.now();
  const terms = parseSearchTerms(raw);
  if (terms.text) keptFuse.search(terms.text.toLowerCase());
  const laidOut = performance.now() - t0;
  return { laidOut, painted: laidOut, complete: laidOut };
}

/** Key releases of typing `words` one character at a time. */
function keystrokes(words: string[]): string[] {
  return words.flatMap((w) => Array.from({ length: w.length }, (_, i) => w.slice(0, i + 1)));
}

Object.assign(window, {
  __bench: {
    async seed(n: number) {
      await store().bulkUpsertPapers(makeLibrary(n, 3));
    },
    /** Clears the box, then types each word from its first character; one time per key release. */
    async ours(words: string[]) {
      const times: Timing[] = [];
      for (const w of words) {
        await oursKeyRelease('');
        for (const q of keystrokes([w])) times.push(await oursKeyRelease(q));
      }
      return times;
    },
    /** Whole-text changes (a paste) of very long queries, timed like a key release. */
    async pasted(texts: string[]) {
      const times: Timing[] = [];
      for (const t of texts) {
        await oursKeyRelease('');
        times.push(await oursKeyRelease(t));
      }
      return times;
    },
    /** Matching time alone of the kept Fuse index, for the same key releases as ours. */
    async keptFuse(words: string[]) {
      const times: Timing[] = [];
      for (const q of keystrokes(words)) times.push(await keptFuseKeyRelease(q));
      return times;
    },
    async spec(queries: string[]) {
      // Drawn where the list is, with the list's styles, so layout costs the same.
      const list = document.getElementById('libList')!;
      const times: Timing[] = [];
      for (const q of queries) times.push(await specKeyRelease(q, list));
      return times;
    },
  },
});
