// Wiki-links between notes and the Papers they connect.

import type { Paper } from '../workspace/index.ts';

// "[[", the shortest run without a line break, "]]".
const WIKI_LINK = /\[\[(.*?)\]\]/g;

/** The concepts of the wiki-links in a notes text, in order; "[[]]" gives "". */
export function wikiConcepts(notes: unknown): string[] {
  if (typeof notes !== 'string' || !notes.includes('[[')) return [];
  return Array.from(notes.matchAll(WIKI_LINK), (m) => m[1]);
}

/**
 * The Papers of `all` (in their order) connected to `paper`: those sharing a
 * concept with it (exact, case-sensitive), and those whose notes hold
 * "[[" + its title + "]]". A Paper is never connected to itself.
 */
export function relatedPapers(paper: Paper, all: readonly Paper[]): Paper[] {
  const mine = new Set(wikiConcepts(paper.notes));
  const link = typeof paper.title === 'string' ? `[[${paper.title}]]` : null;
  return all.filter((other) => {
    if (other.id === paper.id) return false;
    const notes = typeof other.notes === 'string' ? other.notes : '';
    if (link !== null && notes.includes(link)) return true;
    return mine.size > 0 && wikiConcepts(notes).some((c) => mine.has(c));
  });
}
