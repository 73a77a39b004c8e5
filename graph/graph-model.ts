// The graph's records: one node per Paper and one link per related pair.
//
// A pair is related, in this order of strength, by a shared wiki-link concept
// ("WikiLink"), a shared author name ("Author") or an equal, non-zero year
// ("Year"). Links are listed by the earlier node, then by the later one.
// The names the app's own producers and the repair pass write in place of an
// author ("Local PDF", "Unknown Author", …) name nobody, so they link nothing.
// A build may leave kinds out (the view's switches): a pair then takes the
// strongest relation among the kinds kept.
//
// Comparing every pair costs seconds at a few thousand Papers, and most pairs
// share nothing. So the links are built from buckets: the Papers of each
// author name, each year and each concept. A Paper's partners are the later
// members of its buckets; sorting them gives exactly the pairwise order.
// `buildLinksPairwise` is the plain pairwise form the bucketed build is
// checked against.

import type { Paper } from '../workspace/paper.ts';
import { firstChars } from '../workspace/graphemes.ts';
import { withoutDirectionControls } from '../workspace/direction-controls.ts';

export { firstChars };

export type Relation = 'Author' | 'Year' | 'WikiLink';

/** A related pair, by node index: `source` < `target`. */
export interface GraphLink {
  source: number;
  target: number;
  rel: Relation;
}

/** One Paper on the surface. Nodes are new objects; the Paper itself is the store's (frozen) record. */
export interface GraphNode {
  id: string;
  x: number;
  y: number;
  vx: number;
  vy: number;
  label: string;
  title: string;
  color: string;
  fullData: Paper;
  dragging: boolean;
  /** Drawn size, from the node's number of links in the graph shown. */
  radius: number;
}

/** The wiki-link concepts of a notes text. */
export type ConceptsOf = (notes: unknown) => string[];

const AUTHOR_SEPARATOR = /;|,| and /;

/** Author texts written by the app itself, not by a Paper's source: they never make an "Author" link. */
export const PLACEHOLDER_AUTHORS: ReadonlySet<string> = new Set([
  'Local PDF',
  'VazAduz',
  'Visual Vorazoz',
  'Vodevov Result',
  'Unknown Author',
]);

/** Which relations a build links by. */
export interface LinkKinds {
  author: boolean;
  year: boolean;
  concept: boolean;
}

export const ALL_KINDS: Readonly<LinkKinds> = Object.freeze({ author: true, year: true, concept: true });

/** The names of a Paper that may link it to another: its author splitting without the app's placeholders. */
export function linkingNames(author: unknown): string[] {
  return splitAuthors(author).filter((n) => !PLACEHOLDER_AUTHORS.has(n));
}

function text(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

/** Author splitting: at every ";", "," or " and ", trimmed, empty pieces dropped. */
export function splitAuthors(author: unknown): string[] {
  return text(author)
    .split(AUTHOR_SEPARATOR)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

/** The author text before its first space; "?" when there is none. */
export function nodeLabel(author: unknown): string {
  // Drawn on the canvas, where nothing can isolate it.
  const a = withoutDirectionControls(text(author));
  if (a === '') return '?';
  const space = a.indexOf(' ');
  return space < 0 ? a : a.slice(0, space);
}

/** The short title a node shows: 15 characters, or "Untitled". */
export function nodeTitle(title: unknown): string {
  const t = text(title);
  return t === '' ? 'Untitled' : firstChars(t, 15);
}

export const SOURCE_COLOR = Object.freeze({ semantic: '#3b82f6', crossref: '#f97316', other: '#10b981' });
export const PICKED_COLOR = '#ff00ff';

/** A node's colour by its Paper's source. */
export function nodeColor(source: unknown): string {
  const s = text(source);
  if (s.includes('Semantic')) return SOURCE_COLOR.semantic;
  if (s.includes('Crossref')) return SOURCE_COLOR.crossref;
  return SOURCE_COLOR.other;
}

/** The nodes of `papers`, in their order, at positions `place` gives. */
export function makeNodes(papers: readonly Paper[], place: (p: Paper, i: number) => { x: number; y: number }): GraphNode[] {
  return papers.map((p, i) => {
    const { x, y } = place(p, i);
    return {
      id: p.id,
      x,
      y,
      vx: 0,
      vy: 0,
      label: nodeLabel(p.author),
      title: nodeTitle(p.title),
      color: nodeColor(p.source),
      fullData: p,
      dragging: false,
      radius: 6,
    };
  });
}

// A missing year counts as 0, and 0 links nothing.
function yearOf(p: Paper): unknown {
  return p.year ?? 0;
}

// A year that reads as no year at all (0, "0", blank text, not a number)
// would tie every undated Paper to every other.
function linkedYear(y: unknown): boolean {
  if (typeof y === 'string') return y.trim() !== '' && Number(y) !== 0;
  return y !== 0 && !(typeof y === 'number' && Number.isNaN(y));
}

/** The relation of one pair among the kinds kept, or null. */
export function relationOf(a: Paper, b: Paper, conceptsOf: ConceptsOf, kinds: LinkKinds = ALL_KINDS): Relation | null {
  let rel: Relation | null = null;
  const namesB = linkingNames(b.author);
  if (kinds.author && linkingNames(a.author).some((n) => namesB.includes(n))) rel = 'Author';
  else if (kinds.year && yearOf(a) === yearOf(b) && linkedYear(yearOf(a))) rel = 'Year';
  if (!kinds.concept) return rel;
  const conceptsB = conceptsOf(b.notes ?? '');
  if (conceptsOf(a.notes ?? '').some((c) => conceptsB.includes(c))) rel = 'WikiLink';
  return rel;
}

/** Every pair examined in turn, each Paper's authors split and notes scanned per pair. */
export function buildLinksPairwise(papers: readonly Paper[], conceptsOf: ConceptsOf, kinds: LinkKinds = ALL_KINDS): GraphLink[] {
  const links: GraphLink[] = [];
  for (let i = 0; i < papers.length; i++) {
    for (let j = i + 1; j < papers.length; j++) {
      const rel = relationOf(papers[i], papers[j], conceptsOf, kinds);
      if (rel) links.push({ source: i, target: j, rel });
    }
  }
  return links;
}

const AUTHOR = 1;
const YEAR = 2;
const WIKI = 4;

// Each bucket holds node indices in ascending order.
function bucketOf<K>(buckets: Map<K, number[]>, key: K): number[] {
  let b = buckets.get(key);
  if (!b) buckets.set(key, (b = []));
  return b;
}

/** First position in the ascending list `b` holding a value above `i`. */
function after(b: number[], i: number): number {
  let lo = 0;
  let hi = b.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (b[mid] <= i) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The same links as `buildLinksPairwise`, in the same order, from buckets of equal names, years and concepts. */
export function buildLinks(papers: readonly Paper[], conceptsOf: ConceptsOf, kinds: LinkKinds = ALL_KINDS): GraphLink[] {
  const b = linkBuilder(papers, conceptsOf, kinds);
  b.run(() => false);
  return b.links;
}

/**
 * `buildLinks` in steps, so a large library can be linked a slice at a time:
 * `run(enough)` goes on until the list is complete (true) or `enough()` says
 * to stop for now (false).
 */
export function linkBuilder(
  papers: readonly Paper[],
  conceptsOf: ConceptsOf,
  kinds: LinkKinds = ALL_KINDS,
): { links: GraphLink[]; run(enough: () => boolean): boolean } {
  const n = papers.length;
  const byName = new Map<string, number[]>();
  const byYear = new Map<unknown, number[]>();
  const byConcept = new Map<string, number[]>();
  const names: number[][][] = [];
  const concepts: number[][][] = [];
  const years: (number[] | null)[] = [];
  for (let i = 0; i < n; i++) {
    const p = papers[i];
    const mine = new Set(kinds.author ? linkingNames(p.author) : []);
    names.push([...mine].map((k) => bucketOf(byName, k)));
    mine.forEach((k) => byName.get(k)!.push(i));
    const cs = new Set(kinds.concept ? conceptsOf(p.notes ?? '') : []);
    concepts.push([...cs].map((k) => bucketOf(byConcept, k)));
    cs.forEach((k) => byConcept.get(k)!.push(i));
    const y = yearOf(p);
    if (kinds.year && linkedYear(y)) {
      const b = bucketOf(byYear, y);
      b.push(i);
      years.push(b);
    } else years.push(null);
  }

  const links: GraphLink[] = [];
  const flags = new Uint8Array(n);
  const partners: number[] = [];
  const mark = (b: number[], i: number, flag: number): void => {
    for (let k = after(b, i); k < b.length; k++) {
      const j = b[k];
      if (flags[j] === 0) partners.push(j);
      flags[j] |= flag;
    }
  };
  let i = 0;
  const run = (enough: () => boolean): boolean => {
    for (; i < n;) {
      for (const b of names[i]) mark(b, i, AUTHOR);
      const yb = years[i];
      if (yb) mark(yb, i, YEAR);
      for (const b of concepts[i]) mark(b, i, WIKI);
      partners.sort((a, b) => a - b);
      for (const j of partners) {
        const f = flags[j];
        flags[j] = 0;
        links.push({ source: i, target: j, rel: f & WIKI ? 'WikiLink' : f & AUTHOR ? 'Author' : 'Year' });
      }
      partners.length = 0;
      i++;
      if (i < n && enough()) return false;
    }
    return true;
  };
  return { links, run };
}
