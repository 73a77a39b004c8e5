// The citation view, "Vuzoridi Dozude": the whole library as references in
// one of four styles, with ticks, copy and a Word-compatible export.
//
// The rows' references and ticks are kept in data, not in the DOM: the list
// draws its first screen at once and the rest in slices between tasks, so a
// library of 10,000 Papers paints as fast as one of 50, and "Select All",
// copy and export never walk the list's elements. A newer drawing (another
// style, the filter) abandons the slices of an older one.
//
// The filter's text stays while the page lives, across visits and styles, and
// copy and export take only the rows it shows; so while it narrows the list
// the header says "N of M shown", and each notice says how many entries it holds.
//
// Copy writes to the clipboard within the click that asked for it (engines
// refuse clipboard writes outside a user gesture); the plain text is built
// at once and the HTML version, which keeps the italics for a word
// processor, is handed over as a promise.

import {
  readAllPapers,
  showToast,
  make,
  paperText,
  downloadBlob,
  nextTask,
  viewElement,
  type Paper,
} from '../workspace/index.ts';
import {
  isCiteStyle,
  referenceSegments,
  referenceText,
  bibKeys,
  copiedText,
  paperRuns,
  refFields,
  refNames,
  type CiteStyle,
  type RefFields,
  type Segment,
} from './citation-styles.ts';
import { foldForFilter } from './paper-filter.ts';
import { wordDocument, wordBytes } from './word-document.ts';
import { writerRefs } from './writer-refs.ts';
import { draftText } from './live-bib-view.ts';
import { scanCitations } from './live-bib.ts';
import { citationText } from './citation-text.ts';
import { citedIds } from './cited.ts';

/** Rows drawn at once; the rest follow in slices. */
const FIRST_ROWS = 40;
const SLICE_ROWS = 400;

interface CiteRefs {
  list: HTMLElement;
  filter: HTMLInputElement;
  count: HTMLElement;
}

let refs: CiteRefs | null = null;
let style: CiteStyle = 'APA';
let fields: RefFields[] = [];
let keys: string[] | null = null;
let segs: Array<Segment[] | undefined> = [];
let folded: Array<string | undefined> = [];
let plain: Array<string | undefined> = [];
let ticked = new Uint8Array(0);
let shown: number[] = [];
let readGen = 0;
let drawGen = 0;

function citeRefs(): CiteRefs | null {
  if (refs) return refs;
  const view = viewElement('citation');
  const list = view?.querySelector<HTMLElement>('[data-part="cite-list"]');
  const filter = view?.querySelector<HTMLInputElement>('[data-part="cite-filter"]');
  const count = view?.querySelector<HTMLElement>('[data-part="cite-count"]');
  if (!view || !list || !filter || !count) return null;
  refs = { list, filter, count };
  wireCitationView(view, refs);
  return refs;
}

function toFields(p: Paper): RefFields {
  return refFields(p);
}

function segmentsOf(i: number): Segment[] {
  let s = segs[i];
  if (!s) {
    s = referenceSegments(fields[i], style, keys ? keys[i] : undefined);
    segs[i] = s;
  }
  return s;
}

/** A row's text as copied, kept once made: copying 10,000 rows only joins them. */
function plainOf(i: number): string {
  let t = plain[i];
  if (t === undefined) {
    t = referenceText(segmentsOf(i));
    plain[i] = t;
  }
  return t;
}

function foldedOf(i: number): string {
  let f = folded[i];
  if (f === undefined) {
    f = foldForFilter(plainOf(i));
    folded[i] = f;
  }
  return f;
}

function appendSegments(el: HTMLElement, list: readonly Segment[]): void {
  for (const s of list) el.append(s.italic ? make('i', '', s.text) : s.text);
}

/**
 * As appendSegments, with each of the Paper's own texts in a span of its own: a direction
 * control inside a title or a name then reorders nothing after it on the line.
 */
function appendIsolated(el: HTMLElement, list: readonly Segment[], f: RefFields): void {
  const own = [f.title, f.venue, ...refNames(f)];
  for (const s of list) {
    if (s.italic) el.append(make('i', '', s.text));
    else for (const r of paperRuns(s.text, own)) el.append(r.paper ? paperText(r.text) : r.text);
  }
}

function drawRow(i: number): HTMLElement {
  const row = make('div', 'cite-row');
  row.dataset.i = String(i);
  const box = make('input', 'form-check-input cite-check');
  box.type = 'checkbox';
  box.checked = ticked[i] === 1;
  box.setAttribute('aria-label', 'Use this reference');
  const text = make('div', 'cite-text');
  text.dir = 'auto';
  if (style === 'BIB') appendSegments(text, segmentsOf(i));
  else appendIsolated(text, segmentsOf(i), fields[i]);
  plainOf(i);
  row.append(box, text);
  return row;
}

function rowsOf(from: number, to: number): DocumentFragment {
  const f = document.createDocumentFragment();
  for (let k = from; k < to; k++) f.append(drawRow(shown[k]));
  return f;
}

/** Replaces the list by the shown rows: the first screen now, the rest in slices. */
async function drawList(r: CiteRefs): Promise<void> {
  const mine = ++drawGen;
  if (!fields.length) {
    r.list.replaceChildren(make('p', 'text-muted cite-empty', 'No papers in library to generate citations.'));
    return;
  }
  if (!shown.length) {
    r.list.replaceChildren(make('p', 'text-muted cite-empty', 'No references match the filter.'));
    return;
  }
  const first = Math.min(FIRST_ROWS, shown.length);
  r.list.replaceChildren(rowsOf(0, first));
  r.list.scrollTop = 0;
  for (let at = first; at < shown.length; at += SLICE_ROWS) {
    await nextTask();
    if (mine !== drawGen) return;
    r.list.append(rowsOf(at, Math.min(shown.length, at + SLICE_ROWS)));
  }
}

function applyFilter(r: CiteRefs): void {
  const q = foldForFilter(r.filter.value.trim());
  shown = [];
  for (let i = 0; i < fields.length; i++) if (q === '' || foldedOf(i).includes(q)) shown.push(i);
  const narrowed = q !== '' && fields.length > 0;
  r.count.textContent = narrowed ? `${shown.length} of ${fields.length} shown` : '';
  r.count.hidden = !narrowed;
}

function entries(n: number): string {
  return n === 1 ? '1 entry' : `${n} entries`;
}

/** Draws the whole library in `code` (APA, MLA, CHI or BIB), every row ticked. */
export async function genCite(code: string): Promise<void> {
  const r = citeRefs();
  if (!r) return;
  const mine = ++readGen;
  const papers = await readAllPapers();
  if (mine !== readGen) return;
  style = isCiteStyle(code) ? code : 'APA';
  fields = papers.map(toFields);
  keys = style === 'BIB' ? bibKeys(fields.map((f) => f.id)) : null;
  segs = new Array(fields.length);
  folded = new Array(fields.length);
  plain = new Array(fields.length);
  ticked = new Uint8Array(fields.length).fill(1);
  r.list.closest('.view')?.setAttribute('data-cite-style', style);
  applyFilter(r);
  await drawList(r);
}

/** Ticks (true) or unticks (false) every row the list shows. */
export function toggleCiteSelection(state: boolean): void {
  const r = citeRefs();
  if (!r) return;
  const v = state ? 1 : 0;
  for (const i of shown) ticked[i] = v;
  for (const box of r.list.querySelectorAll<HTMLInputElement>('.cite-check')) box.checked = state;
}

/** Ticks exactly the shown rows whose Paper the draft cites (by a cited element or an author–year citation). */
export function tickCitedInDraft(): number {
  const r = citeRefs();
  const editor = writerRefs()?.editor;
  if (!r || !editor) return 0;
  const ids = new Set(citedIds(editor));
  const texts = new Set(scanCitations(draftText(editor)).map((c) => citationText(c.name, c.year)));
  let n = 0;
  for (const i of shown) {
    const f = fields[i];
    const cited = ids.has(f.id) || texts.has(citationText(f.author, f.year));
    ticked[i] = cited ? 1 : 0;
    if (cited) n++;
  }
  for (const box of r.list.querySelectorAll<HTMLInputElement>('.cite-check')) {
    box.checked = ticked[Number((box.parentElement as HTMLElement).dataset.i)] === 1;
  }
  return n;
}

function tickedRows(): number[] {
  return shown.filter((i) => ticked[i] === 1);
}

/** The ticked rows' text for copying (each followed by two line feeds), or null with a notice. */
export function getSelectedCitationsText(): string | null {
  const rows = tickedRows();
  if (!rows.length) {
    showToast('No citations selected.');
    return null;
  }
  return copiedText(rows.map(plainOf));
}

function htmlOf(rows: readonly number[]): string {
  const holder = make('div');
  for (const i of rows) {
    if (style === 'BIB') {
      // A word processor folds a paragraph's line feeds; preformatted text keeps the entry's lines.
      holder.append(make('pre', '', segmentsOf(i)[0].text));
    } else {
      const p = make('p');
      appendSegments(p, segmentsOf(i));
      holder.append(p);
    }
  }
  // Built as elements and serialized: every text from a Paper is escaped by the engine.
  return holder.innerHTML;
}

/** The ticked rows as HTML paragraphs (italic venue kept), or null with a notice. */
export function getSelectedCitationsHTML(): string | null {
  const rows = tickedRows();
  if (!rows.length) {
    showToast('No citations selected.');
    return null;
  }
  return htmlOf(rows);
}

/** "Copy": the ticked references to the clipboard as plain text and as HTML. */
export function copyCitations(): Promise<void> {
  const text = getSelectedCitationsText();
  if (text === null) return Promise.resolve();
  const rows = tickedRows();
  let write: Promise<void>;
  try {
    if (typeof ClipboardItem === 'function' && navigator.clipboard?.write) {
      const html = nextTask().then(() => new Blob([htmlOf(rows)], { type: 'text/html' }));
      const item = new ClipboardItem({ 'text/plain': new Blob([text], { type: 'text/plain' }), 'text/html': html });
      write = navigator.clipboard.write([item]);
    } else {
      write = navigator.clipboard.writeText(text);
    }
  } catch (err) {
    write = Promise.reject(err);
  }
  return write.then(
    () => showToast(`Selected Citations Copied! (${entries(rows.length)})`),
    (err: unknown) => showToast(`Copy failed: ${err instanceof Error ? err.message : String(err)}`),
  );
}

/** ".DOC": the ticked references as a Word-compatible document, "Lumeo_Citations.doc". */
export async function exportCitationsDoc(): Promise<void> {
  const n = tickedRows().length;
  const html = getSelectedCitationsHTML();
  if (html === null) return;
  const doc = wordDocument(html);
  const blob = new Blob([wordBytes(doc) as BlobPart], { type: 'application/vnd.ms-word;charset=utf-8' });
  const outcome = await downloadBlob(blob, 'Lumeo_Citations.doc');
  showToast(outcome.ok ? `Citations Exported to .DOC (${entries(n)})` : `Export failed: ${outcome.error}`);
}

function wireCitationView(view: HTMLElement, r: CiteRefs): void {
  view.addEventListener('click', (e) => {
    const b = (e.target as Element).closest<HTMLElement>('[data-style],[data-act]');
    if (!b || !view.contains(b)) return;
    if (b.dataset.style) void genCite(b.dataset.style);
    else if (b.dataset.act === 'cite-all') toggleCiteSelection(true);
    else if (b.dataset.act === 'cite-none') toggleCiteSelection(false);
    else if (b.dataset.act === 'cite-copy') void copyCitations();
    else if (b.dataset.act === 'cite-doc') void exportCitationsDoc();
    else if (b.dataset.act === 'cite-cited') {
      const n = tickCitedInDraft();
      showToast(n ? `${n} cited ${n === 1 ? 'Paper' : 'Papers'} ticked.` : 'No Papers of this list are cited in the draft.');
    }
  });
  r.list.addEventListener('change', (e) => {
    const box = e.target as HTMLInputElement;
    const row = box.closest<HTMLElement>('.cite-row');
    if (row && box.classList.contains('cite-check')) ticked[Number(row.dataset.i)] = box.checked ? 1 : 0;
  });
  let pending = 0;
  r.filter.addEventListener('input', () => {
    // One redraw per burst of typing.
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(() => {
      applyFilter(r);
      void drawList(r);
    });
  });
}
