// Linked citations: a citation in the draft is one unit that names its works.
//
//   <span class="cite" contenteditable="false">(<span class="cite-work" data-paper-id="ID">Smith, 2020</span>; …)</span>
//
// The outer span is not editable, so the engine treats it as one character:
// the caret stands before or after it, never inside; typing beside it never
// enters it; a deletion takes it whole. Each work carries its Paper id, so a
// click opens the Reference pane and "Cited" and the bibliography see it.
// The texts are made from the Paper's names and year in the writer's style
// and made again when the style changes or a Paper is edited.

import { make, fieldText, readPapersByIds, structuredNames, yearText, type Paper } from '../workspace/index.ts';
import { namesOf, inTextPart, persianNames, groupSeparator, type WriterStyle } from './in-text.ts';
import type { FilterFields } from './paper-filter.ts';

export const CITE_CLASS = 'cite';
const WORK_CLASS = 'cite-work';

let style: WriterStyle = 'APA';

/** The writer's style. */
export function writerStyle(): WriterStyle {
  return style;
}

export function setWriterStyleValue(s: WriterStyle): void {
  style = s;
}

/** One work of a citation: its Paper id, its text and whether it is in Persian. */
export interface CiteWork {
  id: string;
  text: string;
  persian: boolean;
}

/**
 * The names a Paper is cited by: its record's names (authors, else editors)
 * when it has them; else its author text split by the one rule, each piece
 * read as a person, so "Aisha Müller" is cited by the family name "Müller".
 */
export function paperNames(p: Paper): ReturnType<typeof namesOf> {
  return namesOf(structuredNames(p), fieldText(p.author));
}

/** A Paper's work in a citation, in style `s`. */
export function citeWork(p: Paper, s: WriterStyle = style): CiteWork {
  const names = paperNames(p);
  return { id: p.id, text: inTextPart(names, yearText(p.year), s, fieldText(p.title)), persian: persianNames(names) };
}

/** Whether `n` is a linked citation. */
export function isCitation(n: Node | null): n is HTMLElement {
  return (
    !!n && n.nodeType === Node.ELEMENT_NODE && (n as Element).classList.contains(CITE_CLASS) && (n as Element).tagName === 'SPAN'
  );
}

function fillCitation(el: HTMLElement, works: readonly CiteWork[]): void {
  const sep = groupSeparator(works.map((w) => w.persian));
  const nodes: Array<Node | string> = ['('];
  works.forEach((w, i) => {
    if (i) nodes.push(sep);
    const span = make('span', WORK_CLASS, w.text);
    span.dataset.paperId = w.id;
    if (w.persian) span.lang = 'fa';
    nodes.push(span);
  });
  nodes.push(')');
  el.replaceChildren(...nodes);
  el.dir = works.length && works.every((w) => w.persian) ? 'rtl' : 'auto';
}

/** A new citation of `works`. */
export function citationElement(works: readonly CiteWork[]): HTMLElement {
  const el = make('span', CITE_CLASS);
  el.contentEditable = 'false';
  fillCitation(el, works);
  return el;
}

/** The works of a citation, in order, as they are shown. */
export function citationWorks(el: HTMLElement): CiteWork[] {
  return Array.from(el.querySelectorAll<HTMLElement>(`.${WORK_CLASS}[data-paper-id]`), (w) => ({
    id: w.dataset.paperId ?? '',
    text: w.textContent ?? '',
    persian: w.lang === 'fa',
  }));
}

/** Adds a work to a citation (a group); a work already in it is not added twice. */
export function joinCitation(el: HTMLElement, work: CiteWork): void {
  const works = citationWorks(el);
  if (works.some((w) => w.id === work.id)) return;
  fillCitation(el, [...works, work]);
}

/**
 * The citation standing right before a collapsed caret, with nothing typed
 * between (white space aside), or null.
 */
export function citationBefore(editor: HTMLElement, caret: Range | null): HTMLElement | null {
  if (!caret || !caret.collapsed || !editor.contains(caret.startContainer)) return null;
  let node: Node | null = caret.startContainer;
  let offset = caret.startOffset;
  if (node.nodeType === Node.TEXT_NODE) {
    if ((node as Text).data.slice(0, offset).trim() !== '') return null;
    offset = -1;
  } else {
    const before: Node | null = node.childNodes[offset - 1] ?? null;
    if (!before) offset = -1;
    else {
      node = before;
      if (isCitation(node)) return node;
      if (node.nodeType === Node.TEXT_NODE && (node as Text).data.trim() === '') offset = -1;
      else return null;
    }
  }
  // Step back over siblings that are white space only.
  for (let prev = node.previousSibling; prev; prev = prev.previousSibling) {
    if (isCitation(prev)) return prev;
    if (prev.nodeType === Node.TEXT_NODE && (prev as Text).data.trim() === '') continue;
    return null;
  }
  return null;
}

/** Makes every citation of the draft one unit again (after stored or pasted HTML came in). */
export function linkCitations(editor: HTMLElement): void {
  for (const el of editor.querySelectorAll<HTMLElement>(`span.${CITE_CLASS}`))
    if (el.contentEditable !== 'false') el.contentEditable = 'false';
}

/**
 * Makes every citation's text again from its Papers in the writer's style.
 * A Paper no longer in the library keeps the text it had. Gives the number
 * of citations whose text changed.
 */
export async function restyleCitations(editor: HTMLElement): Promise<number> {
  const cites = Array.from(editor.querySelectorAll<HTMLElement>(`span.${CITE_CLASS}`));
  if (!cites.length) return 0;
  const ids = new Set<string>();
  for (const c of cites) for (const w of citationWorks(c)) ids.add(w.id);
  const papers = new Map((await readPapersByIds(ids)).map((p) => [p.id, p]));
  let changed = 0;
  for (const c of cites) {
    if (!editor.contains(c)) continue;
    const before = citationWorks(c);
    const after = before.map((w) => {
      const p = papers.get(w.id);
      return p ? citeWork(p) : w;
    });
    if (after.some((w, i) => w.text !== before[i].text)) {
      fillCitation(c, after);
      changed++;
    }
  }
  return changed;
}

/** The texts the Papers filters search: title, author, tags, year and DOI. */
export function paperFilterFields(p: Paper): FilterFields {
  return {
    title: fieldText(p.title),
    author: fieldText(p.author),
    tags: fieldText(p.tags),
    year: fieldText(p.year),
    doi: fieldText(p.doi),
  };
}
