// Wiki-links between notes and the Papers they connect.

import type { Paper } from '../workspace/index.ts';

// "[[", the shortest run without a line break, "]]".
const WIKI_LINK = /\[\[(.*?)\]\]/g;

const NAMED: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

function decodeEntity(whole: string, body: string): string {
  if (body[0] === '#') {
    const code = body[1] === 'x' || body[1] === 'X' ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
    return Number.isInteger(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  }
  return NAMED[body] ?? whole;
}

const textCache = new WeakMap<object, string>();

/**
 * The text a reader sees in stored notes (rich text): markup removed, line
 * breaks where the editor makes them, entities decoded. Wiki-links are read
 * from this text, so "[[R&D <b>x</b>]]" names the concept "R&D x".
 */
export function notesText(notes: string): string {
  if (!notes.includes('<') && !notes.includes('&')) return notes;
  return notes
    .replace(/<br\s*\/?>|<\/(p|div|li|h[1-6]|blockquote|pre|tr)\s*>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);/g, decodeEntity);
}

function textOfNotes(p: { notes?: unknown }): string {
  if (typeof p.notes !== 'string') return '';
  let t = textCache.get(p);
  if (t === undefined) {
    t = notesText(p.notes);
    // Store records are frozen and replaced, never changed, so a cached text stays right.
    if (Object.isFrozen(p)) textCache.set(p, t);
  }
  return t;
}

/** The concepts of the wiki-links in a notes text, in order; "[[]]" gives "". */
export function wikiConcepts(notes: unknown): string[] {
  if (typeof notes !== 'string' || !notes.includes('[[')) return [];
  return Array.from(notesText(notes).matchAll(WIKI_LINK), (m) => m[1]);
}

function conceptsOf(p: { notes?: unknown }): string[] {
  const t = textOfNotes(p);
  return t.includes('[[') ? Array.from(t.matchAll(WIKI_LINK), (m) => m[1]) : [];
}

/**
 * The Papers of `all` (in their order) connected to `paper`: those sharing a
 * concept with it (exact, case-sensitive), and those whose notes hold
 * "[[" + its title + "]]". A Paper is never connected to itself.
 */
export function relatedPapers(paper: Paper, all: readonly Paper[]): Paper[] {
  const mine = new Set(conceptsOf(paper));
  const link = typeof paper.title === 'string' ? `[[${paper.title}]]` : null;
  return all.filter((other) => {
    if (other.id === paper.id) return false;
    const notes = textOfNotes(other);
    if (link !== null && notes.includes(link)) return true;
    return mine.size > 0 && notes.includes('[[') && conceptsOf(other).some((c) => mine.has(c));
  });
}
