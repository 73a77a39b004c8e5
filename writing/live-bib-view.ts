// The live bibliography strip and the reference list in the paper. Every run
// reads the draft's text and cited Papers and replaces the list in one step;
// runs may overlap (one per key release), and only the newest one started
// draws. A run that finds the same entries as the list already shows leaves
// the list alone. Both follow the writer's style: the cited Papers' full
// references in reference-list order, then the author–year citations typed
// by hand that no cited Paper accounts for, as stubs.

import { readPapersByIds, fieldText, make, yearText } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { scanCitations, patternEntry, type BibEntry } from './live-bib.ts';
import { citationText } from './citation-text.ts';
import { citedIds } from './cited.ts';
import { mostlyPersian } from './in-text.ts';
import { writerStyle, CITE_CLASS } from './linked-cite.ts';
import {
  referenceOf,
  referenceNodes,
  referenceKey,
  sortedPapers,
  referenceSection,
  syncReferenceSection,
  REF_LIST_ATTR,
  type Reference,
} from './reference-list.ts';
import { markDraftChanged } from './draft.ts';

const BLOCK = /^(ADDRESS|ARTICLE|ASIDE|BLOCKQUOTE|DIV|DL|DD|DT|FIGURE|FOOTER|H[1-6]|HEADER|HR|LI|OL|P|PRE|SECTION|TABLE|TR|UL)$/;

let generation = 0;
let drawnKey: string | null = null;

/**
 * The draft's text as read: block boundaries and line breaks become line
 * feeds. `leave` may leave out the reference list ('list') or everything
 * the writer made rather than the user typed ('made': also linked citations).
 */
export function draftText(editor: HTMLElement, leave: 'none' | 'list' | 'made' = 'none'): string {
  const out: string[] = [];
  const walk = (el: Element): void => {
    for (let n = el.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === Node.TEXT_NODE) out.push((n as Text).data);
      else if (n.nodeType === Node.ELEMENT_NODE) {
        const tag = (n as Element).tagName;
        if (leave !== 'none' && isMade(n as Element, leave)) continue;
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

function isMade(el: Element, leave: 'list' | 'made'): boolean {
  if (el.tagName === 'SECTION') return el.hasAttribute(REF_LIST_ATTR);
  return leave === 'made' && el.tagName === 'SPAN' && el.classList.contains(CITE_CLASS);
}

function stubLine(e: BibEntry): HTMLElement {
  return make('div', 'live-bib-entry', e.parts[0]);
}

function referenceLine(r: Reference): HTMLElement {
  const line = make('div', 'live-bib-entry');
  line.dir = 'auto';
  line.append(...referenceNodes(r));
  return line;
}

let pending: ReturnType<typeof setTimeout> | null = null;

/** Runs `updateLiveBib` once typing pauses (a key release asks for it on every key). */
export function scheduleLiveBib(): void {
  if (pending) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    void updateLiveBib();
  }, 150);
}

/** Recomputes the live bibliography and the paper's reference list from the draft and redraws them. */
export async function updateLiveBib(): Promise<void> {
  const r = writerRefs();
  if (!r) return;
  const mine = ++generation;
  const ids = citedIds(r.editor);
  const papers = ids.length ? await readPapersByIds(ids) : [];
  if (mine !== generation) return;
  const typed = draftText(r.editor, 'made');
  const persianPaper = mostlyPersian(typed);
  const style = writerStyle();
  const refs = sortedPapers(papers, persianPaper).map((p) => referenceOf(p, style));
  // Typed author–year citations that no cited Paper accounts for give stubs.
  const accounted = new Set(papers.map((p) => citationText(fieldText(p.author), yearText(p.year))));
  const stubs = new Map<string, BibEntry>();
  for (const c of scanCitations(typed)) {
    if (accounted.has(citationText(c.name, c.year))) continue;
    const e = patternEntry(c);
    stubs.set(e.key, e);
  }
  const stubList = [...stubs.values()].sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  const section = referenceSection(r.editor);
  if (section && syncReferenceSection(section, persianPaper, refs)) markDraftChanged();
  const key = [style, ...refs.map(referenceKey), ...stubList.map((e) => e.key)].join('\u0000');
  if (key === drawnKey) return;
  drawnKey = key;
  if (!refs.length && !stubList.length) r.bibList.replaceChildren(make('div', 'small text-muted', 'No citations detected yet.'));
  else r.bibList.replaceChildren(...refs.map(referenceLine), ...stubList.map(stubLine));
}
