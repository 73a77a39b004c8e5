// Runs inside the Workspace page (the runner injects it): times a key
// release in the library's search box until the list is drawn, for the
// list as built and for the way the list was first described (every key
// release re-reads the library, builds a Fuse matcher and a Lunr index from
// scratch and draws every row). The from-scratch form is given the list's
// own matching settings, so both find the same Papers in the same order:
// Fuse with ignoreLocation over the folded texts and the same pattern cut,
// Lunr splitting words as the full-text index does with no stemming and no
// stop words, and the list's own order and filters.

import Fuse from 'fuse.js';
import lunr from 'lunr';
import { makeLibrary } from './library-search.corpus.ts';
import { parseSearchTerms } from '../library/search-terms.ts';
import { highlightText } from '../library/highlight.ts';
import { foldText } from '../workspace/text-fold.ts';
import { buildLibraryIndex, fuzzyPattern, searchLibraryIndex } from '../library/search-index.ts';
import { isSearchText, rankPapers } from '../library/ranking.ts';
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

/** Types `text` into the search box as one key stroke and times it to the list drawn. */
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
    // As typing does: the text changes, 'input' fires (the list redraws on it), then the key is released.
    box.value = text;
    box.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: text.slice(-1) || null }));
    box.dispatchEvent(new KeyboardEvent('keyup', { key: text.slice(-1) }));
  });
}

const KEYS = ['title', 'author', 'abstract', 'notes', 'tags'];
// The full-text index's word rule; Lunr tests its separator one character at a time.
const NOT_WORD = /[^\p{L}\p{N}\p{M}_\u200c]/u;

/** A Paper's searched fields folded as the list folds them (Fuse lower-cases by itself). */
function foldedRecord(p: Paper): Record<string, unknown> {
  const rec = p as unknown as Record<string, unknown>;
  const out: Record<string, unknown> = { id: p.id };
  const fold = (v: unknown): unknown => (typeof v === 'string' ? foldText(v) : Array.isArray(v) ? v.map(fold) : v);
  for (const k of KEYS) out[k] = fold(rec[k]);
  return out;
}

/** The list as first described, redrawn from scratch for `raw`, timed like ours; also gives the ids it listed. */
async function specKeyRelease(raw: string, list: HTMLElement): Promise<Timing & { ids: string[] }> {
  const t0 = performance.now();
  const terms = parseSearchTerms(raw);
  const papers = await store().readNewestFirst();
  let scores: Map<string, number> | null = null;
  if (isSearchText(terms.text)) {
    const folded = papers.map(foldedRecord);
    const fuse = new Fuse(folded, { keys: KEYS, threshold: 0.4, includeScore: true, ignoreLocation: true });
    const separator = lunr.tokenizer.separator;
    lunr.tokenizer.separator = NOT_WORD;
    try {
      const index = lunr(function () {
        this.pipeline.reset();
        this.searchPipeline.reset();
        this.ref('id');
        for (const k of KEYS) this.field(k);
        for (const p of folded) this.add(p);
      });
      const words = lunr.tokenizer(foldText(terms.text)).map(String);
      const full = index.query((q) => {
        for (const w of words) q.term(w, { presence: lunr.Query.presence.OPTIONAL, wildcard: lunr.Query.wildcard.NONE });
      });
      scores = new Map(full.map((h) => [h.ref, 0.5]));
    } finally {
      lunr.tokenizer.separator = separator;
    }
    for (const h of fuse.search(foldText(fuzzyPattern(terms.text)))) scores.set(h.item.id as string, h.score ?? 1);
  }
  const entries = rankPapers(papers, scores, terms);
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
  return { laidOut, painted, complete: painted, ids: entries.map((e) => e.paper.id) };
}

// The from-scratch form's lists of its last run, by query, for `compare`.
let specLists = new Map<string, string[]>();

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
    /** The from-scratch form, for each key release of typing `words`. */
    async spec(words: string[]) {
      // Drawn where the list is, with the list's styles, so layout costs the same.
      const list = document.getElementById('libList')!;
      const times: Timing[] = [];
      specLists = new Map();
      for (const q of keystrokes(words)) {
        const { ids, ...t } = await specKeyRelease(q, list);
        specLists.set(q, ids);
        times.push(t);
      }
      return times;
    },
    /**
     * For each key release of typing `words`: whether the from-scratch form's
     * last run listed the same Papers in the same order as the list's own
     * search code, and whether the list drawn in the box shows that list
     * (its length and the rows in view). Call after `spec`, with the box in view.
     */
    async compare(words: string[]) {
      const papers = await store().readNewestFirst();
      const ix = buildLibraryIndex(papers);
      const box = document.getElementById('libSearch') as HTMLInputElement;
      const list = document.getElementById('libList')!;
      let same = 0;
      let drawn = 0;
      const differ: string[] = [];
      const queries = keystrokes(words);
      for (const q of queries) {
        const terms = parseSearchTerms(q);
        const scores = isSearchText(terms.text) ? searchLibraryIndex(ix, terms.text) : null;
        const ours = rankPapers(papers, scores, terms).map((e) => e.paper.id);
        const spec = specLists.get(q);
        if (spec && spec.length === ours.length && spec.every((id, i) => id === ours[i])) same++;
        else differ.push(q);
        await oursKeyRelease('');
        await oursKeyRelease(q);
        const rows = [...list.querySelectorAll<HTMLElement>('.lib-row[data-id]')].sort(
          (a, b) => parseFloat(a.style.top) - parseFloat(b.style.top),
        );
        const spacer = list.querySelector<HTMLElement>('.lib-spacer');
        const count = spacer && rows.length ? Math.round(parseFloat(spacer.style.height) / parseFloat(rows[0].style.height)) : 0;
        if (count === ours.length && rows.every((r, i) => r.dataset.id === ours[i])) drawn++;
      }
      return { n: queries.length, same, drawn, differ };
    },
  },
});
