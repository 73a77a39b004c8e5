// The library's kept search indexes (fuzzy matcher and full-text index) and
// the ranking of one redraw. Pure: no DOM, no store; the list feeds it the
// store's changes and reads.

import type { Paper, StoreChange } from '../workspace/index.ts';
import {
  createFuzzyStore,
  fuzzyHits,
  NO_HIT,
  fuzzyRecord,
  putFuzzyRecord,
  removeFuzzyRecord,
  startFuzzySearch,
  stepFuzzySearch,
  unsettledUnits,
  hasRecordBounds,
  allRecordBounds,
  boundRecord,
  settleRecord,
  recordSlot,
  compilePattern,
  maxErrors,
  type FuzzySearch,
  type SearchStage,
  type FuzzyStore,
} from './fuzzy-match.ts';
import {
  createFullTextIndex,
  putFullText,
  removeFullText,
  visitFullTextHits,
  visitHolding,
  parseFullTextQuery,
  type FullTextIndex,
} from './full-text.ts';
import { FULL_TEXT_ONLY_SCORE } from './ranking.ts';

/** Both indexes over the same Papers. */
export interface LibraryIndex {
  readonly fuzzy: FuzzyStore;
  readonly fullText: FullTextIndex;
  /** Counts changes, so a search in steps can tell that it must start over. */
  version: number;
  /** Full-text slot → the matcher's slot (-1 for none), for `version`; see matcherSlots. */
  slotMap: { readonly version: number; readonly slots: Int32Array } | null;
}

/** An empty index. */
export function createLibraryIndex(): LibraryIndex {
  return { fuzzy: createFuzzyStore(), fullText: createFullTextIndex(), version: 0, slotMap: null };
}

/** Adds or replaces one Paper. */
export function indexPaper(ix: LibraryIndex, p: Paper): void {
  putFuzzyRecord(ix.fuzzy, fuzzyRecord(p));
  putFullText(ix.fullText, p);
  ix.version++;
}

/** Removes one Paper (nothing when absent). */
export function unindexPaper(ix: LibraryIndex, id: string): void {
  removeFuzzyRecord(ix.fuzzy, id);
  removeFullText(ix.fullText, id);
  ix.version++;
}

/** Builds an index over `papers` in one go. */
export function buildLibraryIndex(papers: readonly Paper[]): LibraryIndex {
  const ix = createLibraryIndex();
  for (const p of papers) indexPaper(ix, p);
  return ix;
}

/**
 * Applies a store change. Returns false for a reset, after which the index
 * no longer matches the store and must be built anew.
 */
export function applyStoreChange(ix: LibraryIndex, change: StoreChange): boolean {
  switch (change.kind) {
    case 'upsert':
      for (const p of change.papers) indexPaper(ix, p);
      return true;
    case 'delete':
      for (const id of change.ids) unindexPaper(ix, id);
      return true;
    default:
      return false;
  }
}

/** A search of the indexes, done in steps so that a long one can yield. */
export interface IndexSearch {
  readonly ix: LibraryIndex;
  readonly text: string;
  version: number;
  fuzzy: FuzzySearch;
}

/** Starts searching `text` (a non-blank search text). */
/** Longest search text the approximate matcher sees; the full-text index sees all of it. */
export const FUZZY_PATTERN_MAX = 64;

/**
 * The part of a search text given to the approximate matcher: all of it when
 * short, else its first words up to FUZZY_PATTERN_MAX code units (a pasted
 * paragraph would otherwise cost seconds per key release), never cutting a
 * surrogate pair.
 */
export function fuzzyPattern(text: string): string {
  if (text.length <= FUZZY_PATTERN_MAX) return text;
  let cut = text.slice(0, FUZZY_PATTERN_MAX);
  // A word running on past the limit is dropped whole, unless it is the only one.
  const space = /\s/.test(text[FUZZY_PATTERN_MAX]) ? -1 : cut.search(/\s\S*$/);
  if (space > 0) cut = cut.slice(0, space);
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut;
}

export function startIndexSearch(ix: LibraryIndex, text: string): IndexSearch {
  return { ix, text, version: ix.version, fuzzy: startFuzzySearch(ix.fuzzy, fuzzyPattern(text)) };
}

/**
 * Advances the search by about `fields` field texts towards `stage`; true when
 * there. If the index changed since the search started, the search starts over.
 */
export function stepIndexSearch(s: IndexSearch, fields = Infinity, stage: SearchStage = 'all'): boolean {
  if (s.version !== s.ix.version) {
    s.version = s.ix.version;
    s.fuzzy = startFuzzySearch(s.ix.fuzzy, fuzzyPattern(s.text));
  }
  return stepFuzzySearch(s.fuzzy, fields, stage);
}

/** Code units of text the search has still to read. */
export function indexSearchRemaining(s: IndexSearch): number {
  return s.version === s.ix.version ? unsettledUnits(s.fuzzy) : Infinity;
}

/**
 * What is known of each Paper's score while a search runs, by slot (typed
 * arrays: a search reads them for every Paper of a large library per key).
 */
export interface ScoreBounds {
  /** A Paper's slot in the arrays; undefined for a Paper the index does not hold. */
  slot(id: string): number | undefined;
  /** Lowest score it may get; Infinity when it is certainly not found. */
  readonly lower: Float64Array;
  /** Highest score it may get; Infinity when it may not be found. */
  readonly upper: Float64Array;
  /** 1 when lower and upper are its score (or it is certainly not found). */
  readonly exact: Uint8Array;
  /** Settles one slot now: its bounds become exact. */
  settle(slot: number): void;
}

// What the full-text index says of a slot: listed by it, and sure to be a fuzzy hit.
const LISTED = 1;
const CERTAIN = 2;

/**
 * Bounds of a search whose short fields are done, for drawing the best
 * entries before the long fields are read; null when the search text is too
 * long for bounds or the index changed. Valid until the index changes.
 */
export function indexSearchBounds(s: IndexSearch): ScoreBounds | null {
  if (s.version !== s.ix.version || !hasRecordBounds(s.fuzzy)) return null;
  const fuzzy = s.fuzzy;
  const b = allRecordBounds(fuzzy);
  const count = b.lo.length;
  const known = new Uint8Array(count);
  const toMatcher = matcherSlots(s);
  visitFullTextHits(s.ix.fullText, s.text, (t) => {
    if (toMatcher[t] >= 0) known[toMatcher[t]] |= LISTED;
  });
  markCertainFuzzyHits(s, (t) => {
    if (toMatcher[t] >= 0) known[toMatcher[t]] |= CERTAIN;
  });
  const lower = new Float64Array(count);
  const upper = new Float64Array(count);
  const exact = new Uint8Array(count);
  const combine = (slot: number) => {
    const lo = b.lo[slot];
    const hi = b.hi[slot];
    const listed = (known[slot] & LISTED) !== 0;
    exact[slot] = b.exact[slot];
    if (b.exact[slot]) {
      if (lo !== NO_HIT) lower[slot] = upper[slot] = lo;
      else if (listed) lower[slot] = upper[slot] = FULL_TEXT_ONLY_SCORE;
      else lower[slot] = upper[slot] = Infinity;
      return;
    }
    // A fuzzy hit scores the same with or without the full-text index; else
    // the full-text index alone gives its fixed score, and a fuzzy score is at most 1.
    lower[slot] = lo;
    if (hi !== Infinity) upper[slot] = hi;
    else if (known[slot] & CERTAIN) upper[slot] = 1;
    else if (listed) {
      lower[slot] = Math.min(lo, FULL_TEXT_ONLY_SCORE);
      upper[slot] = 1;
    } else upper[slot] = Infinity;
  };
  for (let slot = 0; slot < count; slot++) combine(slot);
  return {
    slot: (id) => recordSlot(fuzzy, id),
    lower,
    upper,
    exact,
    settle(slot) {
      settleRecord(fuzzy, slot);
      boundRecord(fuzzy, slot, b);
      combine(slot);
    },
  };
}

/**
 * Visits the full-text slots of Papers the fuzzy matcher is sure to find,
 * known from the full-text index alone: a field holding a word that is part
 * of the pattern lies within (pattern length - word length) edits of it.
 */
function markCertainFuzzyHits(s: IndexSearch, visit: (slot: number) => void): void {
  const pattern = compilePattern(fuzzyPattern(s.text)).text;
  const slack = maxErrors(pattern.length);
  for (const w of parseFullTextQuery(s.text).loose) {
    if (pattern.length - w.length > slack || !pattern.includes(w)) continue;
    visitHolding(s.ix.fullText, w, visit);
  }
}

/**
 * The matcher's slot of each full-text slot (-1 for an emptied one). The two
 * indexes number Papers each their own way; this is built once per change of
 * the library, not per key.
 */
function matcherSlots(s: IndexSearch): Int32Array {
  const ix = s.ix;
  if (ix.slotMap?.version === ix.version) return ix.slotMap.slots;
  const ids = ix.fullText.slotIds;
  const slots = new Int32Array(ids.length);
  for (let t = 0; t < ids.length; t++) {
    const id = ids[t];
    slots[t] = id === null ? -1 : (recordSlot(s.fuzzy, id) ?? -1);
  }
  ix.slotMap = { version: ix.version, slots };
  return slots;
}

/** Paper id → score of one search; undefined for Papers it did not find. */
export interface SearchScores {
  get(id: string): number | undefined;
}

/**
 * Scores of a finished search (read them before the index changes again):
 * the fuzzy matcher's score for its hits, and FULL_TEXT_ONLY_SCORE for Papers
 * only the full-text index found.
 */
export function indexSearchScores(s: IndexSearch): SearchScores {
  const { slotOf, scores } = fuzzyHits(s.fuzzy);
  const toMatcher = matcherSlots(s);
  visitFullTextHits(s.ix.fullText, s.text, (t) => {
    const slot = toMatcher[t];
    if (slot >= 0 && scores[slot] === NO_HIT) scores[slot] = FULL_TEXT_ONLY_SCORE;
  });
  return {
    get(id: string) {
      const slot = slotOf.get(id);
      return slot === undefined || scores[slot] === NO_HIT ? undefined : scores[slot];
    },
  };
}

/** Searches in one go: Paper id → score of every Paper found. */
export function searchLibraryIndex(ix: LibraryIndex, text: string): Map<string, number> {
  const s = startIndexSearch(ix, text);
  stepIndexSearch(s);
  const found = indexSearchScores(s);
  const out = new Map<string, number>();
  for (const id of ix.fuzzy.records.keys()) {
    const score = found.get(id);
    if (score !== undefined) out.set(id, score);
  }
  return out;
}
