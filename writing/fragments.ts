// The fragments the writer puts into the draft, built as DOM. Paper fields
// enter as text; notes are rich text and enter only through the sanitizer.

import { make, fieldText, setRichHtml, type Paper } from '../workspace/index.ts';
import { citationText } from './citation-text.ts';
import { citationElement, citeWork } from './linked-cite.ts';

/** "(author, year)" of a Paper, through the one text rule. */
export function paperCitation(p: Paper): string {
  return citationText(fieldText(p.author), fieldText(p.year));
}

/** Sanitized rich text as nodes, ready to be appended. */
export function richNodes(html: string): Node[] {
  const holder = make('div');
  setRichHtml(holder, html);
  return Array.from(holder.childNodes);
}

function fragmentOf(nodes: Array<Node | string>): DocumentFragment {
  const f = document.createDocumentFragment();
  f.append(...nodes);
  return f;
}

/** A space, the coloured "(author, year)" span, a space; no Paper id. */
export function inlineCitation(author: string, year: string): DocumentFragment {
  const span = make('span', '', citationText(author, year));
  span.setAttribute('style', 'color:var(--accent)');
  return fragmentOf([' ', span, ' ']);
}

/** A linked citation of `p` in the writer's style. */
export function linkedCitation(p: Paper): HTMLElement {
  return citationElement([citeWork(p)]);
}

/** What a dropped Paper inserts: with its notes (OK) or the citation only (Cancel); both linked to it. */
export function dropFragment(p: Paper, withNotes: boolean): DocumentFragment {
  if (withNotes) {
    const quote = make('blockquote');
    const notes = fieldText(p.notes);
    if (notes) quote.append(...richNodes(notes));
    else quote.textContent = fieldText(p.abstract);
    const cite = make('p', 'small text-muted');
    cite.append(linkedCitation(p));
    return fragmentOf([quote, cite]);
  }
  return fragmentOf([linkedCitation(p), ' ']);
}

/** The whole Paper as sent by "Warp to Writer", closed by its linked citation. */
export function warpBlock(p: Paper): DocumentFragment {
  const title = make('h3', '', fieldText(p.title));
  title.setAttribute('style', 'color:#f59e0b');
  const notes = make('div');
  notes.append(...richNodes(fieldText(p.notes)));
  return fragmentOf([
    make('br'),
    make('hr'),
    title,
    make('blockquote', '', fieldText(p.abstract)),
    notes,
    citationLine(p),
    make('br'),
  ]);
}

function citationLine(p: Paper): HTMLElement {
  const line = make('p', 'small text-muted');
  line.append(linkedCitation(p));
  return line;
}
