// The library's full-text index: which Papers hold which words. Only the set
// of Papers a query finds is used (the list orders by the fuzzy scores), so
// the index keeps no statistics and scores nothing. Measured over 10,000
// Papers, a scoring index (MiniSearch) spent 25-45 ms ranking the hits of a
// common word, about the whole budget of a key release; collecting the ids
// takes a few.
//
// Words are runs of letters, digits, marks, underscores and zero-width
// non-joiners (which join parts of one Persian word), lower-cased and folded
// (Arabic yeh/kaf, Persian and Arabic digits), so Persian text is kept whole.
//
// Query syntax: words separated by anything else find every Paper holding any
// of them; text between double quotation marks is an exact phrase, and when
// a query has phrases a Paper must hold every phrase, and its loose words add
// nothing. A lone quotation mark is ignored.

import { foldText } from '../workspace/text-fold.ts';

const WORD = /[\p{L}\p{N}\p{M}_\u200c]+/gu;

/** The fields the index reads, in order. */
export const FULL_TEXT_FIELDS = ['title', 'author', 'abstract', 'notes', 'tags'] as const;

/**
 * The index. Each stored version of a Paper gets a new slot; a word's postings
 * list the slots holding it, in ascending order. Removing a Paper only empties
 * its slot (lists of a 10,000-Paper library hold thousands of entries, too many
 * to rewrite per edit); emptied slots are dropped from the lists once they
 * outnumber the live ones.
 */
export interface FullTextIndex {
  readonly postings: Map<string, number[]>;
  /** Slot → Paper id, or null once emptied. */
  readonly slotIds: (string | null)[];
  /** Slot → field texts, kept for phrase checks. */
  readonly slotTexts: (readonly string[] | null)[];
  readonly slotOf: Map<string, number>;
  emptied: number;
}

/** The words of a text, lower-cased and folded, in order. */
export function words(text: string): string[] {
  return foldText(text.toLowerCase()).match(WORD) ?? [];
}

function fieldText(v: unknown): string {
  if (v === undefined || v === null) return '';
  if (Array.isArray(v)) return v.map(fieldText).join(' ');
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return String(v);
  return '';
}

/** An empty index. */
export function createFullTextIndex(): FullTextIndex {
  return { postings: new Map(), slotIds: [], slotTexts: [], slotOf: new Map(), emptied: 0 };
}

function compact(ix: FullTextIndex): void {
  for (const [w, slots] of ix.postings) {
    const live = slots.filter((s) => ix.slotIds[s] !== null);
    if (live.length) ix.postings.set(w, live);
    else ix.postings.delete(w);
  }
  ix.emptied = 0;
}

/** Removes a Paper from the index (nothing when absent). */
export function removeFullText(ix: FullTextIndex, id: string): void {
  const slot = ix.slotOf.get(id);
  if (slot === undefined) return;
  ix.slotOf.delete(id);
  ix.slotIds[slot] = null;
  ix.slotTexts[slot] = null;
  ix.emptied++;
  if (ix.emptied > 1000 && ix.emptied > ix.slotOf.size) compact(ix);
}

/** Adds a Paper, replacing an earlier version with the same id. */
export function putFullText(ix: FullTextIndex, p: { readonly id: string }): void {
  removeFullText(ix, p.id);
  const rec = p as unknown as Record<string, unknown>;
  const fields = FULL_TEXT_FIELDS.map((k) => fieldText(rec[k]));
  const slot = ix.slotIds.length;
  ix.slotIds.push(p.id);
  ix.slotTexts.push(fields);
  ix.slotOf.set(p.id, slot);
  for (const text of fields) {
    for (const w of words(text)) {
      const slots = ix.postings.get(w);
      if (!slots) ix.postings.set(w, [slot]);
      else if (slots[slots.length - 1] !== slot) slots.push(slot);
    }
  }
}

/** A parsed query: loose words and phrases (each a list of words). */
export interface FullTextQuery {
  readonly loose: string[];
  readonly phrases: string[][];
}

/** Splits a query into loose words and quoted phrases. */
export function parseFullTextQuery(q: string): FullTextQuery {
  const loose: string[] = [];
  const phrases: string[][] = [];
  const parts = q.split('"');
  // An odd count of quotation marks leaves the last one unpaired: its text is loose.
  const paired = parts.length % 2 === 1 ? parts.length : parts.length - 1;
  parts.forEach((part, i) => {
    const ws = words(part);
    if (i % 2 === 1 && i < paired) {
      if (ws.length) phrases.push(ws);
    } else loose.push(...ws);
  });
  return { loose, phrases };
}

function holdsSequence(list: readonly string[], seq: readonly string[]): boolean {
  outer: for (let i = 0; i + seq.length <= list.length; i++) {
    for (let j = 0; j < seq.length; j++) if (list[i + j] !== seq[j]) continue outer;
    return true;
  }
  return false;
}

/**
 * Calls `visit` with the slot of each Paper the query finds (a slot may come
 * more than once; emptied slots never). Callers that mark slots need no
 * lookup by id per Paper, which a common word makes thousands of.
 */
export function visitFullTextHits(ix: FullTextIndex, q: string, visit: (slot: number) => void): void {
  const { loose, phrases } = parseFullTextQuery(q);
  if (phrases.length) {
    // Only Papers holding the rarest phrase word can qualify; check those in full.
    let smallest: number[] | undefined;
    for (const w of phrases.flat()) {
      const slots = ix.postings.get(w);
      if (!slots) return;
      if (!smallest || slots.length < smallest.length) smallest = slots;
    }
    for (const slot of smallest!) {
      const texts = ix.slotTexts[slot];
      if (!texts) continue;
      const lists = texts.map(words);
      if (phrases.every((ph) => lists.some((list) => holdsSequence(list, ph)))) visit(slot);
    }
    return;
  }
  for (const w of loose) visitHolding(ix, w, visit);
}

/** Calls `visit` with the slot of each Paper holding `word` (a word as `words` gives it). */
export function visitHolding(ix: FullTextIndex, word: string, visit: (slot: number) => void): void {
  for (const slot of ix.postings.get(word) ?? []) if (ix.slotIds[slot] !== null) visit(slot);
}
