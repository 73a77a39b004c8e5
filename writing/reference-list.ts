// The reference list in the paper: a section at the draft's end, made from
// the cited Papers in the writer's style and sorted as reference lists are.
// It is not editable (it is made, not written) and carries no Paper ids, so
// it never counts as a citation itself; every run of the live bibliography
// makes it again when what it would show has changed.

import { make, fieldText, yearText, paperText, type Paper } from '../workspace/index.ts';
import { referenceSegments, refFields, refNames, paperRuns, type Segment } from './citation-styles.ts';
import { sortReferences, referencesHeading, type WriterStyle } from './in-text.ts';
import { paperNames } from './linked-cite.ts';

export const REF_LIST_ATTR = 'data-ref-list';

/** A reference: its segments, and the Paper's own words in it (title, venue, names), each drawn isolated. */
export interface Reference {
  segs: Segment[];
  own: string[];
}

/** A Paper's reference in the writer's style. */
export function referenceOf(p: Paper, style: WriterStyle): Reference {
  const f = refFields(p);
  return { segs: referenceSegments(f, style), own: [f.title, f.venue, ...refNames(f)] };
}

/**
 * A reference as nodes: italic runs in <i>, the Paper's own words each in a
 * bidi-isolated span, so a direction control in one reorders nothing after it.
 */
export function referenceNodes(r: Reference): Array<Node | string> {
  const out: Array<Node | string> = [];
  for (const s of r.segs) {
    if (s.italic) out.push(make('i', '', s.text));
    else for (const run of paperRuns(s.text, r.own)) out.push(run.paper ? paperText(run.text) : run.text);
  }
  return out;
}

/** The cited Papers in reference-list order. */
export function sortedPapers(papers: readonly Paper[], persianFirst: boolean): Paper[] {
  const rows = papers.map((p) => ({ p, names: paperNames(p), year: yearText(p.year), title: fieldText(p.title) }));
  return sortReferences(rows, persianFirst).map((r) => r.p);
}

/** The draft's reference list, when it has one. */
export function referenceSection(editor: HTMLElement): HTMLElement | null {
  return editor.querySelector<HTMLElement>(`section[${REF_LIST_ATTR}]`);
}

/** A reference's identity: its text with the italic runs marked. */
export function referenceKey(r: Reference): string {
  return r.segs.map((s) => (s.italic ? `<i>${s.text}</i>` : s.text)).join('');
}

function sectionKey(heading: string, refs: readonly Reference[]): string {
  return [heading, ...refs.map(referenceKey)].join('\u0000');
}

/** A new reference list section. */
export function referenceListElement(heading: string, refs: readonly Reference[]): HTMLElement {
  const section = make('section', 'ref-list-section');
  section.setAttribute(REF_LIST_ATTR, '');
  section.contentEditable = 'false';
  fillSection(section, heading, refs);
  return section;
}

function fillSection(section: HTMLElement, heading: string, refs: readonly Reference[]): void {
  const h = make('h2', '', heading);
  h.dir = 'auto';
  const entries = refs.map((r) => {
    const p = make('p', 'ref-entry');
    p.dir = 'auto';
    p.append(...referenceNodes(r));
    return p;
  });
  if (!entries.length) entries.push(make('p', 'ref-entry ref-empty', '—'));
  section.replaceChildren(h, ...entries);
  section.dataset.key = sectionKey(heading, refs);
}

/** Brings the draft's reference list up to date; true when it changed. */
export function syncReferenceSection(section: HTMLElement, persianPaper: boolean, refs: readonly Reference[]): boolean {
  const heading = referencesHeading(persianPaper);
  if (section.contentEditable !== 'false') section.contentEditable = 'false';
  if (section.dataset.key === sectionKey(heading, refs)) return false;
  fillSection(section, heading, refs);
  return true;
}
