// The reference list in the paper: a section at the draft's end, made from
// the cited Papers in the writer's style and sorted as reference lists are.
// It is not editable (it is made, not written) and carries no Paper ids, so
// it never counts as a citation itself; every run of the live bibliography
// makes it again when what it would show has changed.

import { make, fieldText, yearText, type Paper } from '../workspace/index.ts';
import { referenceSegments, refFields, type Segment } from './citation-styles.ts';
import { sortReferences, referencesHeading, type WriterStyle } from './in-text.ts';
import { paperNames } from './linked-cite.ts';

export const REF_LIST_ATTR = 'data-ref-list';

/** A Paper's reference in the writer's style, as segments. */
export function referenceOf(p: Paper, style: WriterStyle): Segment[] {
  return referenceSegments(refFields(p), style);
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

function segmentNodes(segs: readonly Segment[]): Array<Node | string> {
  return segs.map((s) => (s.italic ? make('i', '', s.text) : s.text));
}

function sectionKey(heading: string, refs: readonly Segment[][]): string {
  return [heading, ...refs.map((r) => r.map((s) => (s.italic ? `<i>${s.text}</i>` : s.text)).join(''))].join('\u0000');
}

/** A new reference list section. */
export function referenceListElement(heading: string, refs: readonly Segment[][]): HTMLElement {
  const section = make('section', 'ref-list-section');
  section.setAttribute(REF_LIST_ATTR, '');
  section.contentEditable = 'false';
  fillSection(section, heading, refs);
  return section;
}

function fillSection(section: HTMLElement, heading: string, refs: readonly Segment[][]): void {
  const h = make('h2', '', heading);
  h.dir = 'auto';
  const entries = refs.map((segs) => {
    const p = make('p', 'ref-entry');
    p.dir = 'auto';
    p.append(...segmentNodes(segs));
    return p;
  });
  if (!entries.length) entries.push(make('p', 'ref-entry ref-empty', '—'));
  section.replaceChildren(h, ...entries);
  section.dataset.key = sectionKey(heading, refs);
}

/** Brings the draft's reference list up to date; true when it changed. */
export function syncReferenceSection(section: HTMLElement, persianPaper: boolean, refs: readonly Segment[][]): boolean {
  const heading = referencesHeading(persianPaper);
  if (section.contentEditable !== 'false') section.contentEditable = 'false';
  if (section.dataset.key === sectionKey(heading, refs)) return false;
  fillSection(section, heading, refs);
  return true;
}
