// The library's approximate matcher. It gives the hits and scores of a Fuse.js 7
// object search with keys title, author, abstract, notes, tags, threshold 0.4
// and ignoreLocation (so a word deep inside an abstract counts as much as one
// at its start), at a fraction of the cost:
//
// Per field Fuse scores max(0.001, e / m), where m is the pattern length and e
// the fewest edits that turn the pattern into some substring of the field; a
// field equal to the pattern scores 0; e must stay within the threshold.
// Patterns longer than 32 code units are searched in 32-unit chunks whose
// scores are averaged. A record's score is the product over its matching
// fields of score^(weight * norm), weight 1/5, norm = 1/sqrt(words).
//
// Fuse runs one bit-parallel pass over every field per allowed error. Here e
// is found exactly but cheaply: bounds on e come from the distances of recent
// patterns (typing "neura" after "neur" changes e by at most one), an exact
// occurrence settles e = 0, and "within x errors?" is answered by searching
// only the text around exact occurrences of the pattern's x + 1 pieces (one
// of them must occur unchanged), with Myers' bit-vector algorithm; where the
// pieces are short and everywhere, one pass over the whole field is cheaper.

import { foldText } from '../workspace/text-fold.ts';

export const FUZZY_KEYS = ['title', 'author', 'abstract', 'notes', 'tags'] as const;
export const FUZZY_THRESHOLD = 0.4;

const MAX_BITS = 32;
const KEY_WEIGHT = 1 / FUZZY_KEYS.length;
const KEPT_DISTANCES = 16;
// With more pieces than this, finding the pieces costs more than one pass of
// Myers over the whole text (measured on 10,000 Papers of real-length text).
const MAX_PIECES = 4;

/** One searchable text of a record: folded, lower-cased text and its length norm. */
export interface FieldText {
  readonly text: string;
  readonly norm: number;
}

/** The matcher's kept form of one Paper. */
export interface FuzzyRecord {
  readonly id: string;
  /** Field texts in key order (a list value gives several). */
  readonly fields: readonly FieldText[];
}

/** A compiled search text. */
export interface FuzzyPattern {
  readonly text: string;
  readonly chunks: readonly string[];
}

// Edit distances of one chunk to every field of a store's layout; lo/hi are
// bounds, equal when exact. Fields before `done` are settled: exact, or lo > k;
// so is a later field marked SETTLED in `early` (settled ahead of the others),
// while one marked BOUNDED has a known lower bound in lo. Fields from `done`
// up to `bounded` have had their cheap bounds looked for.
interface Distances {
  readonly chunk: string;
  readonly lo: Uint8Array;
  readonly hi: Uint8Array;
  readonly early: Uint8Array;
  done: number;
  bounded: number;
}

const SETTLED = 1;
const BOUNDED = 2;
// What boundedEdits says when, asked for cheap work only, it would have to read the whole text.
const WHOLE_TEXT = -1000;
// Cheap bounds stop once a field is known not to hold the chunk as it is:
// raising the bound further costs a search of the text for each piece.
const CHEAP_BOUND = 1;

// The records laid out flat for the searches: field i of the whole store is
// texts[i]; the fields of record r are fieldIdx[firstField[r] .. firstField[r + 1]).
// Short fields come first, so a search can settle them all before any long
// one: the long ones (abstracts, mostly) hold nearly all of the text but, with
// their small length norm, move a record's score very little.
interface Layout {
  readonly records: readonly FuzzyRecord[];
  readonly texts: readonly string[];
  /**
   * The short fields' texts joined into one, field f (< shortCount) starting
   * at starts[f]. A pass over the short fields searches this one text:
   * JavaScriptCore searches one large text several times faster than
   * thousands of small ones (measured: 1 against 7 ms for one piece over
   * 27,000 fields).
   */
  readonly shortText: string;
  readonly starts: Int32Array;
  /**
   * Code units of each field text. A field equal to the whole pattern scores 0;
   * the passes over every field compare lengths here first, as reaching each
   * string (scattered over the heap) cost them more than all their other work.
   */
  readonly lengths: Int32Array;
  readonly norms: Float64Array;
  readonly firstField: Int32Array;
  readonly fieldIdx: Int32Array;
  /** Fields [0, shortCount) are the short ones. */
  readonly shortCount: number;
  /** Code units in the long fields. */
  readonly longUnits: number;
  readonly slotOf: ReadonlyMap<string, number>;
}

/** A field longer than this is settled after all the short ones. */
export const LONG_FIELD = 256;

/** The matcher's kept state: records by id, their field layout and recent distances. */
export interface FuzzyStore {
  readonly records: Map<string, FuzzyRecord>;
  layout: Layout | null;
  distances: Distances[];
}

function isWordSeparator(code: number): boolean {
  return (code >= 9 && code <= 13) || code === 32 || code === 160;
}

const normCache = new Map<number, number>();

/** Field-length norm as Fuse computes it: 1/sqrt(word count), three decimals. */
export function fieldNorm(value: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < value.length; i++) {
    if (!isWordSeparator(value.charCodeAt(i))) {
      if (!inWord) {
        words++;
        inWord = true;
      }
    } else inWord = false;
  }
  if (words === 0) words = 1;
  let n = normCache.get(words);
  if (n === undefined) {
    n = Math.round(1000 / Math.pow(words, 0.5)) / 1000;
    normCache.set(words, n);
  }
  return n;
}

function scalarText(v: unknown): string | null {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return String(v);
  return null;
}

/** A field value as the texts Fuse reads from it: text, number or boolean; a list item by item. */
export function valueTexts(value: unknown): string[] {
  if (value === undefined || value === null) return [];
  const items = Array.isArray(value) ? value : [value];
  const out: string[] = [];
  for (const item of items) {
    const t = scalarText(item);
    if (t !== null && t.trim().length) out.push(t);
  }
  return out;
}

/** Builds the kept form of a Paper-like record. */
export function fuzzyRecord(p: { readonly id: string }): FuzzyRecord {
  const fields: FieldText[] = [];
  const rec = p as unknown as Record<string, unknown>;
  for (const key of FUZZY_KEYS) {
    for (const t of valueTexts(rec[key])) fields.push({ text: foldText(t.toLowerCase()), norm: fieldNorm(t) });
  }
  return { id: p.id, fields };
}

/** The most errors Fuse accepts for a pattern of `m` code units. */
export function maxErrors(m: number): number {
  let k = 0;
  while (k + 1 < m && (k + 1) / m <= FUZZY_THRESHOLD) k++;
  return k;
}

/** Compiles a search text; it is lower-cased and folded here. */
export function compilePattern(search: string): FuzzyPattern {
  const text = foldText(search.toLowerCase());
  const chunks: string[] = [];
  const len = text.length;
  if (len > MAX_BITS) {
    const remainder = len % MAX_BITS;
    for (let i = 0; i < len - remainder; i += MAX_BITS) chunks.push(text.substr(i, MAX_BITS));
    if (remainder) chunks.push(text.substr(len - MAX_BITS));
  } else if (len) {
    chunks.push(text);
  }
  return { text, chunks };
}

function patternMasks(chunk: string): Int32Array {
  const peq = new Int32Array(65536);
  for (let i = 0; i < chunk.length; i++) peq[chunk.charCodeAt(i)] |= 1 << i;
  return peq;
}

/**
 * Fewest edits between the chunk and a substring of text[from, to) (Myers'
 * bit-vector algorithm); returns as soon as the count reaches `enough`.
 */
function myers(text: string, from: number, to: number, peq: Int32Array, m: number, enough: number): number {
  const high = 1 << (m - 1);
  let pv = -1;
  let mv = 0;
  let score = m;
  let best = m;
  for (let i = from; i < to; i++) {
    const eq = peq[text.charCodeAt(i)];
    const xv = eq | mv;
    const xh = (((eq & pv) + pv) ^ pv) | eq;
    let ph = mv | ~(xh | pv);
    let mh = pv & xh;
    if (ph & high) score++;
    else if (mh & high) {
      score--;
      if (score < best) {
        best = score;
        if (best <= enough) return best;
      }
    }
    ph <<= 1;
    mh <<= 1;
    pv = mh | ~(xv | ph);
    mv = ph & xv;
  }
  return best;
}

/**
 * Finds occurrences of short texts in one text, ahead of a pass that asks in
 * increasing positions: the first occurrence at or after the last position
 * asked is kept, so the pass reads the text once per searched piece however
 * many fields it holds, instead of once per field.
 */
interface Occurrences {
  readonly text: string;
  readonly seen: Map<string, { from: number; at: number }>;
}

function occurrences(text: string): Occurrences {
  return { text, seen: new Map() };
}

// First occurrence of `piece` in `text` at or after `from`, or -1; through
// `occ` when it searches this text.
function find(text: string, piece: string, from: number, occ: Occurrences | null): number {
  if (!occ || occ.text !== text) return text.indexOf(piece, from);
  const c = occ.seen.get(piece);
  // No occurrence lies in [c.from, c.at): c.at is the first one from any start up to it.
  if (c && c.from <= from && (c.at < 0 || from <= c.at)) return c.at;
  const at = text.indexOf(piece, from);
  if (c) {
    c.from = from;
    c.at = at;
  } else occ.seen.set(piece, { from, at });
  return at;
}

/**
 * Fewest edits between the chunk and a substring of text[from, to) when that
 * is at most `k`, else k + 1; `lo` is a known lower bound (the search stops
 * when it reaches it). Only the text around exact occurrences of the chunk's
 * k + 1 pieces can hold such a substring. When the pieces are everywhere, the
 * whole range is searched instead, and the exact count e comes back as -(e + 1).
 */
function boundedEdits(
  text: string,
  from: number,
  to: number,
  chunk: string,
  peq: Int32Array,
  k: number,
  lo: number,
  cheap: boolean,
  occ: Occurrences | null,
): number {
  const m = chunk.length;
  const n = to - from;
  const parts = k + 1;
  let best = k + 1;
  let covered = 0;
  for (let i = 0; i < parts; i++) {
    const o = Math.floor((i * m) / parts);
    const piece = chunk.slice(o, Math.floor(((i + 1) * m) / parts));
    let lastEnd = -1;
    for (let q = find(text, piece, from, occ); q >= 0 && q + piece.length <= to; q = find(text, piece, q + 1, occ)) {
      // A match holding this occurrence lies within [q - o - k, q - o + m + k).
      let s = q - o - k;
      if (s < from) s = from;
      // Matches ending inside the previous window were searched there already.
      if (s < lastEnd - m - k) s = lastEnd - m - k;
      let e = q - o + m + k;
      if (e > to) e = to;
      covered += e - s;
      if (covered > n >> 1) {
        // The pieces are everywhere: one pass over the whole range is cheaper.
        if (cheap) return WHOLE_TEXT;
        return -(myers(text, from, to, peq, m, lo) + 1);
      }
      const d = myers(text, s, e, peq, m, lo);
      if (d < best) {
        best = d;
        if (best <= lo) return best;
      }
      lastEnd = e;
    }
  }
  return best;
}

/** An empty store. */
export function createFuzzyStore(): FuzzyStore {
  return { records: new Map(), layout: null, distances: [] };
}

/** Puts a record in the store (replacing one with its id); kept distances are dropped. */
export function putFuzzyRecord(store: FuzzyStore, r: FuzzyRecord): void {
  store.records.set(r.id, r);
  store.layout = null;
  store.distances = [];
}

/** Removes a record; kept distances are dropped. */
export function removeFuzzyRecord(store: FuzzyStore, id: string): void {
  if (!store.records.delete(id)) return;
  store.layout = null;
  store.distances = [];
}

function layoutOf(store: FuzzyStore): Layout {
  if (!store.layout) {
    const records = [...store.records.values()];
    let count = 0;
    let shortCount = 0;
    for (const r of records) {
      count += r.fields.length;
      for (const f of r.fields) if (f.text.length <= LONG_FIELD) shortCount++;
    }
    const texts = new Array<string>(count);
    const norms = new Float64Array(count);
    const lengths = new Int32Array(count);
    const firstField = new Int32Array(records.length + 1);
    const fieldIdx = new Int32Array(count);
    const slotOf = new Map<string, number>();
    let nextShort = 0;
    let nextLong = shortCount;
    let longUnits = 0;
    let at = 0;
    records.forEach((r, i) => {
      firstField[i] = at;
      slotOf.set(r.id, i);
      for (const f of r.fields) {
        const long = f.text.length > LONG_FIELD;
        const g = long ? nextLong++ : nextShort++;
        if (long) longUnits += f.text.length;
        texts[g] = f.text;
        lengths[g] = f.text.length;
        norms[g] = f.norm;
        fieldIdx[at++] = g;
      }
    });
    firstField[records.length] = at;
    const starts = new Int32Array(shortCount);
    for (let f = 0, at = 0; f < shortCount; f++) {
      starts[f] = at;
      at += lengths[f] + 1;
    }
    // Searches never cross a field's end, so the separator can be any character.
    const shortText = texts.slice(0, shortCount).join('\n');
    store.layout = { records, texts, shortText, starts, lengths, norms, firstField, fieldIdx, shortCount, longUnits, slotOf };
  }
  return store.layout;
}

function distancesFor(store: FuzzyStore, chunk: string, fieldCount: number): Distances {
  const found = store.distances.find((d) => d.chunk === chunk);
  if (found) return found;
  const d: Distances = {
    chunk,
    lo: new Uint8Array(fieldCount),
    hi: new Uint8Array(fieldCount),
    early: new Uint8Array(fieldCount),
    done: 0,
    bounded: 0,
  };
  store.distances.push(d);
  if (store.distances.length > KEPT_DISTANCES) store.distances.shift();
  return d;
}

// Recent chunks that contain this one or lie inside it bound its distances:
// e(inner) <= e(outer) <= e(inner) + (length difference). Kept as parallel
// lists: the passes below read them for every field of the library per key,
// and reaching through an object per chunk and field cost more than the rest.
interface Related {
  readonly count: number;
  readonly lo: Uint8Array[];
  readonly hi: Uint8Array[];
  readonly early: Uint8Array[];
  readonly done: number[];
  readonly grows: boolean[];
  readonly diff: number[];
}

function relatedOf(store: FuzzyStore, d: Distances): Related {
  const chunk = d.chunk;
  const found: Array<{ o: Distances; grows: boolean }> = [];
  for (let i = store.distances.length - 1; i >= 0 && found.length < 3; i--) {
    const o = store.distances[i];
    if (o === d || o.done === 0) continue;
    if (chunk.includes(o.chunk)) found.push({ o, grows: true });
    else if (o.chunk.includes(chunk)) found.push({ o, grows: false });
  }
  return {
    count: found.length,
    lo: found.map((r) => r.o.lo),
    hi: found.map((r) => r.o.hi),
    early: found.map((r) => r.o.early),
    done: found.map((r) => r.o.done),
    grows: found.map((r) => r.grows),
    diff: found.map((r) => Math.abs(r.o.chunk.length - chunk.length)),
  };
}

function isSettled(d: Distances, f: number): boolean {
  return f < d.done || d.early[f] === SETTLED;
}

/**
 * Bounds of the distance of `d.chunk` (length m) to field f known without
 * reading its text: d's own bound and those of related chunks, as lo * 256 + hi.
 */
function knownBounds(d: Distances, f: number, r: Related, m: number): number {
  let lo = d.early[f] === BOUNDED ? d.lo[f] : 0;
  let hi = m;
  for (let j = 0; j < r.count; j++) {
    const rl = r.lo[j][f];
    if (!(f < r.done[j] || r.early[j][f] === SETTLED)) {
      // A bound of a shorter chunk inside this one bounds this one too.
      if (r.grows[j] && r.early[j][f] === BOUNDED && rl > lo) lo = rl;
      continue;
    }
    const rh = r.hi[j][f];
    if (r.grows[j]) {
      if (rl > lo) lo = rl;
      if (rh + r.diff[j] < hi) hi = rh + r.diff[j];
    } else {
      if (rl - r.diff[j] > lo) lo = rl - r.diff[j];
      if (rh < hi) hi = rh;
    }
  }
  return lo * 256 + hi;
}

/**
 * Settles the distance of `d.chunk` to field `f`: exact, or a lower bound above
 * the allowed errors `k`. With `cheap`, work that reads the whole text is left
 * undone: the field is then marked BOUNDED with the lower bound found so far.
 */
function settleField(
  layout: Layout,
  d: Distances,
  peq: Int32Array,
  f: number,
  r: Related,
  k: number,
  occ: Occurrences | null,
  cheap = false,
): void {
  const chunk = d.chunk;
  const m = chunk.length;
  const known = knownBounds(d, f, r, m);
  let lo = known >> 8;
  let hi = known & 255;
  let whole = false;
  if (lo < hi && lo <= k) {
    // Only now is the text itself reached: a short field's in the joined text.
    const short = f < layout.shortCount;
    const t = short ? layout.shortText : layout.texts[f];
    const from = short ? layout.starts[f] : 0;
    const to = from + layout.lengths[f];
    if (lo === 0) {
      const q = find(t, chunk, from, occ);
      if (q >= 0 && q + m <= to) hi = 0;
      else lo = 1;
    }
    // Raise the lower bound one error at a time: "within x errors?" needs
    // only x + 1 pieces, and fewer, longer pieces occur more rarely.
    while (lo < hi && lo <= k) {
      if (lo + 1 > MAX_PIECES || (cheap && lo >= CHEAP_BOUND)) {
        if (cheap) {
          whole = true;
          break;
        }
        const e = myers(t, from, to, peq, m, lo);
        lo = hi = e;
        break;
      }
      const e = boundedEdits(t, from, to, chunk, peq, lo, lo, cheap, occ);
      if (e === WHOLE_TEXT) {
        whole = true;
        break;
      }
      if (e < 0) {
        lo = hi = -e - 1;
        break;
      }
      if (e <= lo) {
        hi = e;
        break;
      }
      lo++;
    }
  }
  d.lo[f] = lo;
  d.hi[f] = hi;
  if (cheap) d.early[f] = whole ? BOUNDED : SETTLED;
}

/**
 * Settles the distances of `chunk` for fields [d.done, until). Returns the new
 * `done`. The caller slices long work by passing a nearer `until`.
 */
function settle(store: FuzzyStore, d: Distances, peq: Int32Array, until: number): number {
  const layout = layoutOf(store);
  const related = relatedOf(store, d);
  const k = maxErrors(d.chunk.length);
  const occ = occurrences(layout.shortText);
  for (let f = d.done; f < until; f++) if (d.early[f] !== SETTLED) settleField(layout, d, peq, f, related, k, occ);
  d.done = until;
  return until;
}

/** Looks for cheap bounds of fields [d.bounded, until) (see settleField). */
function boundFields(store: FuzzyStore, d: Distances, peq: Int32Array, until: number): void {
  const layout = layoutOf(store);
  const related = relatedOf(store, d);
  const k = maxErrors(d.chunk.length);
  const occ = occurrences(layout.shortText);
  for (let f = Math.max(d.bounded, d.done); f < until; f++)
    if (d.early[f] === 0) settleField(layout, d, peq, f, related, k, occ, true);
  d.bounded = until;
}

/** Work of one fuzzy search, done in steps so a long one can yield. */
export interface FuzzySearch {
  readonly store: FuzzyStore;
  readonly pattern: FuzzyPattern;
  readonly parts: Array<{ d: Distances; peq: Int32Array | null }>;
  part: number;
}

/** Starts a search of `search` over the store. */
export function startFuzzySearch(store: FuzzyStore, search: string): FuzzySearch {
  const pattern = compilePattern(search);
  const fields = layoutOf(store).texts.length;
  const parts = pattern.chunks.map((c) => ({ d: distancesFor(store, c, fields), peq: null as Int32Array | null }));
  return { store, pattern, parts, part: 0 };
}

/** How far a step goes: the short fields settled, then cheap bounds of the long ones, then all settled. */
export type SearchStage = 'short' | 'bounds' | 'all';

/**
 * Advances the search by at most `fields` fields towards `stage`; true when
 * the stage is reached (see Layout and settleField). The store must not
 * change between steps.
 */
export function stepFuzzySearch(s: FuzzySearch, fields = Infinity, stage: SearchStage = 'all'): boolean {
  const layout = layoutOf(s.store);
  const total = layout.texts.length;
  const settleUntil = stage === 'all' ? total : layout.shortCount;
  let budget = fields;
  for (let part = s.part; part < s.parts.length && budget > 0;) {
    const p = s.parts[part];
    p.peq ??= patternMasks(p.d.chunk);
    if (p.d.done < settleUntil) {
      const until = Math.min(settleUntil, p.d.done + budget);
      budget -= until - p.d.done;
      settle(s.store, p.d, p.peq, until);
    } else if (stage === 'bounds' && Math.max(p.d.bounded, p.d.done) < total) {
      const from = Math.max(p.d.bounded, p.d.done);
      const until = Math.min(total, from + budget);
      budget -= until - from;
      boundFields(s.store, p.d, p.peq, until);
    } else {
      part++;
      if (stage === 'all') s.part = part;
    }
  }
  return s.parts.every((p) => p.d.done >= settleUntil && (stage !== 'bounds' || Math.max(p.d.bounded, p.d.done) >= total));
}

/** Code units in the fields a search still has to settle. */
export function unsettledUnits(s: FuzzySearch): number {
  const { lengths, shortCount, longUnits } = layoutOf(s.store);
  let units = 0;
  for (const p of s.parts) {
    if (p.d.done < shortCount) return Infinity;
    if (p.d.done === shortCount) units += longUnits;
    else for (let f = p.d.done; f < lengths.length; f++) if (p.d.early[f] !== SETTLED) units += lengths[f];
  }
  return units;
}

/** Scores of a finished search by record slot; NO_HIT where nothing matched. */
export interface FuzzyHits {
  readonly slotOf: ReadonlyMap<string, number>;
  readonly scores: Float64Array;
}

export const NO_HIT = -1;

/** The hits of a finished search: each record's score (0 perfect … 1) or NO_HIT. */
export function fuzzyHits(s: FuzzySearch): FuzzyHits {
  const { records, texts, lengths, norms, firstField, fieldIdx, slotOf } = layoutOf(s.store);
  const scores = new Float64Array(records.length).fill(NO_HIT);
  const { text, chunks } = s.pattern;
  if (!chunks.length) return { slotOf, scores };
  const lens = chunks.map((c) => c.length);
  const ks = chunks.map((c) => maxErrors(c.length));
  const los = s.parts.map((p) => p.d.lo);
  const n = chunks.length;
  for (let r = 0; r < records.length; r++) {
    let total = 1;
    let any = false;
    for (let at = firstField[r], end = firstField[r + 1]; at < end; at++) {
      const f = fieldIdx[at];
      let score: number;
      if (lengths[f] === text.length && texts[f] === text) score = 0;
      else if (n === 1) {
        const e = los[0][f];
        if (e > ks[0]) continue;
        score = Math.max(0.001, e / lens[0]);
      } else {
        let sum = 0;
        let matched = false;
        for (let c = 0; c < n; c++) {
          const e = los[c][f];
          if (e <= ks[c]) {
            matched = true;
            sum += Math.max(0.001, e / lens[c]);
          } else sum += 1;
        }
        if (!matched) continue;
        score = sum / n;
      }
      any = true;
      // Fuse's order of operations, so scores agree to the last bit.
      total *= Math.pow(score === 0 ? Number.EPSILON : score, KEY_WEIGHT * norms[f]);
    }
    if (any) scores[r] = total;
  }
  return { slotOf, scores };
}

/** The hits as a map from Paper id to score. */
export function hitsById(h: FuzzyHits): Map<string, number> {
  const out = new Map<string, number>();
  for (const [id, slot] of h.slotOf) if (h.scores[slot] !== NO_HIT) out.set(id, h.scores[slot]);
  return out;
}

/** Searches the whole store at once: Paper id → score. */
export function fuzzySearch(store: FuzzyStore, search: string): Map<string, number> {
  const s = startFuzzySearch(store, search);
  stepFuzzySearch(s);
  return hitsById(fuzzyHits(s));
}

// A score's factor can never be below this, whatever the distance: Fuse floors
// a non-equal field's score at 0.001.
const SCORE_FLOOR = 0.001;
// Bounds are products in another order than the score's; this margin keeps
// them on the safe side of rounding.
const BOUND_MARGIN = 1 - 1e-12;

/** Whether a search can give bounds (one chunk: a search text of up to 32 code units). */
export function hasRecordBounds(s: FuzzySearch): boolean {
  return s.parts.length === 1;
}

/**
 * What is known of each record's score while some of its fields may be
 * unsettled, by slot: `lo` is the lowest score it may get (NO_HIT when it
 * certainly is no hit), `hi` the highest (Infinity when it may be no hit),
 * and `exact` is 1 when every field is settled (lo and hi are then its score,
 * or both NO_HIT). Typed arrays, so a pass over a large library allocates nothing.
 */
export interface RecordBounds {
  readonly lo: Float64Array;
  readonly hi: Float64Array;
  readonly exact: Uint8Array;
}

/** Bounds of every record (search of one chunk, short fields settled). */
export function allRecordBounds(s: FuzzySearch): RecordBounds {
  const count = layoutOf(s.store).records.length;
  const b: RecordBounds = { lo: new Float64Array(count), hi: new Float64Array(count), exact: new Uint8Array(count) };
  for (let slot = 0; slot < count; slot++) boundRecord(s, slot, b);
  return b;
}

/**
 * Bounds of one record's score into `b` at its slot: exact for settled
 * fields, and for an unsettled one anything from "no hit" to the floor score,
 * which its small norm makes close to 1 for a long field.
 */
export function boundRecord(s: FuzzySearch, slot: number, b: RecordBounds): void {
  const { texts, lengths, norms, firstField, fieldIdx } = layoutOf(s.store);
  const { d } = s.parts[0];
  const { text } = s.pattern;
  const m = d.chunk.length;
  const k = maxErrors(m);
  let known = 1;
  let unknown = 1;
  let hit = false;
  let open = false;
  for (let at = firstField[slot], end = firstField[slot + 1]; at < end; at++) {
    const f = fieldIdx[at];
    let score: number;
    if (lengths[f] === text.length && texts[f] === text) score = 0;
    else if (isSettled(d, f)) {
      const e = d.lo[f];
      if (e > k) continue;
      score = Math.max(SCORE_FLOOR, e / m);
    } else {
      open = true;
      const lo = d.early[f] === BOUNDED ? d.lo[f] : 0;
      unknown *= Math.pow(Math.max(SCORE_FLOOR, lo / m), KEY_WEIGHT * norms[f]);
      continue;
    }
    hit = true;
    known *= Math.pow(score === 0 ? Number.EPSILON : score, KEY_WEIGHT * norms[f]);
  }
  if (!open) {
    b.lo[slot] = b.hi[slot] = hit ? known : NO_HIT;
    b.exact[slot] = 1;
  } else {
    b.lo[slot] = known * unknown * BOUND_MARGIN;
    b.hi[slot] = hit ? known : Infinity;
    b.exact[slot] = 0;
  }
}

/** Settles every field of one record now (search of one chunk). */
export function settleRecord(s: FuzzySearch, slot: number): void {
  const layout = layoutOf(s.store);
  const { firstField, fieldIdx } = layout;
  const p = s.parts[0];
  p.peq ??= patternMasks(p.d.chunk);
  let related: Related | null = null;
  for (let at = firstField[slot], end = firstField[slot + 1]; at < end; at++) {
    const f = fieldIdx[at];
    if (isSettled(p.d, f)) continue;
    related ??= relatedOf(s.store, p.d);
    settleField(layout, p.d, p.peq, f, related, maxErrors(p.d.chunk.length), null);
    p.d.early[f] = SETTLED;
  }
}

/** The slot of a record in a search's layout. */
export function recordSlot(s: FuzzySearch, id: string): number | undefined {
  return layoutOf(s.store).slotOf.get(id);
}
