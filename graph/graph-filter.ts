// Which Papers the graph shows, and which node's neighbourhood.
//
// A Paper is shown when it passes every filter that is set: its tags hold the
// chosen tag, its status is the chosen one, its year lies in the range, and it
// matches the search text. The search text reads as the library's search box
// does: "tag:word" keeps Papers whose tags contain the word, "year:>N" those
// after year N, and the rest of the text, lower-cased and with the Persian
// letter forms and digits folded, must occur in the title, author, abstract,
// tags or notes (every word of it, in any field).

import type { Paper } from '../workspace/paper.ts';
import { foldText } from '../workspace/text-fold.ts';
import { latinDigits } from '../workspace/text-fold.ts';
import type { GraphLink, LinkKinds } from './graph-model.ts';

/** The view's filters; an empty text or a null bound means "any". */
export interface GraphFilter {
  kinds: LinkKinds;
  tag: string;
  status: string;
  yearFrom: number | null;
  yearTo: number | null;
  search: string;
}

/** Above this many Papers, year links start switched off: whole years linked pairwise hide everything else. */
export const YEAR_LINKS_UP_TO = 500;

/** The filters a graph of `count` Papers starts with. */
export function defaultFilter(count: number): GraphFilter {
  return {
    kinds: { author: true, year: count <= YEAR_LINKS_UP_TO, concept: true },
    tag: '',
    status: '',
    yearFrom: null,
    yearTo: null,
    search: '',
  };
}

function text(v: unknown): string {
  if (v === undefined || v === null) return '';
  return Array.isArray(v) ? v.join(',') : String(v);
}

/** The tags of a Paper: its tag text split at commas, trimmed, lower-cased, empty pieces dropped. */
export function tagsOf(p: Paper): string[] {
  return text(p.tags)
    .split(',')
    .map((t) => t.trim().toLowerCase())
    .filter((t) => t !== '');
}

/** A Paper's year as a number, or null when it has none that reads as one. */
export function yearNumber(p: Paper): number | null {
  const raw = latinDigits(text(p.year)).trim();
  if (raw === '') return null;
  const y = Number(raw);
  return Number.isFinite(y) && y !== 0 ? y : null;
}

/** A search text read the library's way. */
export interface SearchQuery {
  words: string[];
  tag: string | null;
  after: number | null;
}

/** Reads "tag:" and "year:>" out of the text (the first of each), and folds the rest into words. */
export function parseSearch(raw: string): SearchQuery {
  let rest = String(raw ?? '').toLowerCase();
  let tag: string | null = null;
  let after: number | null = null;
  const t = /tag:([a-z0-9_]+)/.exec(rest);
  if (t) {
    tag = t[1];
    rest = rest.slice(0, t.index) + ' ' + rest.slice(t.index + t[0].length);
  }
  const y = /year:>([0-9]+)/.exec(rest);
  if (y) {
    after = parseInt(y[1], 10);
    rest = rest.slice(0, y.index) + ' ' + rest.slice(y.index + y[0].length);
  }
  const words = foldText(rest)
    .split(/\s+/)
    .filter((w) => w !== '');
  return { words, tag, after };
}

// Notes are rich text: their tags and entities are not words the user typed.
function plainNotes(notes: unknown): string {
  return text(notes)
    .replace(/<[^>]*>/g, ' ')
    .replace(/&nbsp;/g, ' ');
}

// The folded search text of a record, made once per record object (a stored
// Paper is replaced, never changed, when it is written).
const haystacks = new WeakMap<object, string>();

function haystack(p: Paper): string {
  let h = haystacks.get(p);
  if (h === undefined) {
    h = foldText(
      [p.title, p.author, p.abstract, p.tags].map(text).join('\n').toLowerCase() + '\n' + plainNotes(p.notes).toLowerCase(),
    );
    haystacks.set(p, h);
  }
  return h;
}

/** Whether `p` matches a read search text. */
export function matchesSearch(p: Paper, q: SearchQuery): boolean {
  if (q.tag !== null && !text(p.tags).toLowerCase().includes(q.tag)) return false;
  if (q.after !== null && !(Number(p.year) > q.after)) return false;
  if (q.words.length === 0) return true;
  const h = haystack(p);
  return q.words.every((w) => h.includes(w));
}

/** The indexes, in order, of the Papers the filters keep. */
export function keptPapers(papers: readonly Paper[], f: GraphFilter): number[] {
  const q = parseSearch(f.search);
  const tag = f.tag.trim().toLowerCase();
  const out: number[] = [];
  for (let i = 0; i < papers.length; i++) {
    const p = papers[i];
    if (tag !== '' && !tagsOf(p).includes(tag)) continue;
    if (f.status !== '' && text(p.status) !== f.status) continue;
    if (f.yearFrom !== null || f.yearTo !== null) {
      const y = yearNumber(p);
      if (y === null) continue;
      if (f.yearFrom !== null && y < f.yearFrom) continue;
      if (f.yearTo !== null && y > f.yearTo) continue;
    }
    if (!matchesSearch(p, q)) continue;
    out.push(i);
  }
  return out;
}

/** Every tag of the library once, sorted, for the tag filter's choices. */
export function allTags(papers: readonly Paper[]): string[] {
  const seen = new Set<string>();
  for (const p of papers) for (const t of tagsOf(p)) seen.add(t);
  return [...seen].sort((a, b) => a.localeCompare(b));
}

/** The node `centre` and the nodes linked to it, by index (a set, so the caller may test membership). */
export function neighbourhood(links: readonly GraphLink[], centre: number): Set<number> {
  const out = new Set<number>([centre]);
  for (const l of links) {
    if (l.source === centre) out.add(l.target);
    else if (l.target === centre) out.add(l.source);
  }
  return out;
}
