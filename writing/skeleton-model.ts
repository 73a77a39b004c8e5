// The Skeleton: an ordered list of sections, each holding copies of the
// Papers dropped on it. Plain records and free functions; the view draws
// them and the compile turns them into the draft's headings.

/** The Paper texts a section keeps, copied at the moment of the drop. */
export interface SkeletonPaper {
  id: string;
  title: string;
  author: string;
  year: string;
  notes: string;
  abstract: string;
}

export interface SkeletonSection {
  /** As typed, never trimmed. */
  title: string;
  papers: SkeletonPaper[];
}

export function initialSkeleton(): SkeletonSection[] {
  return ['Introduction', 'Literature Review', 'Methodology'].map((title) => ({ title, papers: [] }));
}

/**
 * A section's id: its title with each run of white space (any Unicode space,
 * no-break spaces, tabs and line breaks included) as one "-". The id may
 * hold any other character, so it is only ever compared, never put into a
 * selector.
 */
export function sectionId(title: string): string {
  return title.replace(/\p{White_Space}+/gu, '-');
}

/** The node's label: the title and its number of Papers. */
export function sectionLabel(s: SkeletonSection): string {
  return `${s.title} (${s.papers.length})`;
}

/** The first 30 characters of a title (whole characters, never half a pair) and "...". */
function titleHead(title: string): string {
  return `${Array.from(title).slice(0, 30).join('')}...`;
}

/**
 * Adds a Paper to a section unless the section holds its id already; gives
 * the notice to show.
 */
export function addPaperToSection(s: SkeletonSection, p: SkeletonPaper): { added: boolean; notice: string } {
  if (s.papers.some((x) => x.id === p.id)) return { added: false, notice: `${titleHead(p.title)} is already in this section.` };
  s.papers.push(p);
  return { added: true, notice: `${titleHead(p.title)} added to ${s.title}` };
}

/** Removes the Paper with `id` from a section; true when it was there. */
export function removePaperFromSection(s: SkeletonSection, id: string): boolean {
  const i = s.papers.findIndex((x) => x.id === id);
  if (i < 0) return false;
  s.papers.splice(i, 1);
  return true;
}

/** Index of the first of `ids` equal to the section id of `title`, or -1. */
export function findSectionIndex(ids: readonly string[], title: string): number {
  return ids.indexOf(sectionId(title));
}
