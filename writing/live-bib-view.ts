// The live bibliography strip. Every run reads the draft's text and cited
// Papers and replaces the list in one step; runs may overlap (one per key
// release), and only the newest one started draws. A run that finds the same
// entries as the list already shows leaves the list alone.

import {
  readPapersByIds,
  fieldText,
  make,
  paperText,
  structuredNames,
  nameText,
  yearText,
  type Paper,
} from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { bibEntries, type BibEntry, type BibPaper } from './live-bib.ts';
import { citedIds } from './cited.ts';

const BLOCK = /^(ADDRESS|ARTICLE|ASIDE|BLOCKQUOTE|DIV|DL|DD|DT|FIGURE|FOOTER|H[1-6]|HEADER|HR|LI|OL|P|PRE|SECTION|TABLE|TR|UL)$/;

let generation = 0;
let drawnKey: string | null = null;

/** The draft's text as read: block boundaries and line breaks become line feeds. */
export function draftText(editor: HTMLElement): string {
  const out: string[] = [];
  const walk = (el: Element): void => {
    for (let n = el.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === Node.TEXT_NODE) out.push((n as Text).data);
      else if (n.nodeType === Node.ELEMENT_NODE) {
        const tag = (n as Element).tagName;
        if (tag === 'BR') {
          out.push('\n');
          continue;
        }
        const block = BLOCK.test(tag);
        if (block) out.push('\n');
        walk(n as Element);
        if (block) out.push('\n');
      }
    }
  };
  walk(editor);
  return out.join('');
}

function entryLine(e: BibEntry): HTMLElement {
  const line = make('div', 'live-bib-entry');
  if (e.pieces) line.append(...e.pieces.map((t, i) => (i % 2 ? t : paperText(t))));
  else line.append(e.parts[0]);
  if (e.parts[1]) line.append(make('i', '', e.parts[1]));
  if (e.parts[2]) line.append(e.parts[2]);
  return line;
}

function bibPaper(p: Paper): BibPaper {
  const b: BibPaper = {
    author: fieldText(p.author),
    year: yearText(p.year),
    title: fieldText(p.title),
    venue: fieldText(p.venue),
  };
  const names = structuredNames(p);
  if (names) b.names = names.map(nameText);
  return b;
}

/** Recomputes the live bibliography from the draft and redraws its list. */
export async function updateLiveBib(): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  const mine = ++generation;
  const text = draftText(r.editor);
  const ids = citedIds(r.editor);
  const papers = ids.length ? await readPapersByIds(ids) : [];
  if (mine !== generation) return;
  const entries = bibEntries(text, papers.map(bibPaper));
  const key = entries.map((e) => e.key).join('\u0000');
  if (key === drawnKey) return;
  drawnKey = key;
  if (!entries.length) r.bibList.replaceChildren(make('div', 'small text-muted', 'No citations detected yet.'));
  else r.bibList.replaceChildren(...entries.map(entryLine));
}
