// Split-stream mode and the Skeleton: the outline pane of sections that
// collect dropped Papers, compiled into headings at the end of the draft.
//
// Compile appends through the draft's one insertion entry point, so the
// user's caret and the engine's undo history survive. The jump compares ids
// inside the draft; a section id is made from user text and is never put
// into a selector.

import { getPaper, showToast, make, fieldText, type Paper } from '../workspace/index.ts';
import { writerRefs } from './writer-refs.ts';
import { appendToDraft, draftCaret, restoreDraftCaret, markDraftChanged } from './draft.ts';
import { openRefPane, closeRefPane } from './ref-pane.ts';
import { richNodes } from './fragments.ts';
import {
  initialSkeleton,
  sectionId,
  sectionLabel,
  addPaperToSection,
  removePaperFromSection,
  type SkeletonSection,
  type SkeletonPaper,
} from './skeleton-model.ts';

let split = false;
const skeleton: SkeletonSection[] = initialSkeleton();

interface OutlineRefs {
  outline: HTMLElement;
  sections: HTMLElement;
}
let outlineRefs: OutlineRefs | null = null;

/** Whether split-stream mode is on. */
export function isSplitStream(): boolean {
  return split;
}

/** The Skeleton's sections (read-only view, for tests and benchmarks). */
export function skeletonSections(): readonly SkeletonSection[] {
  return skeleton;
}

function refs(): OutlineRefs | null {
  if (outlineRefs) return outlineRefs;
  const view = writerRefs()?.view;
  const outline = view?.querySelector<HTMLElement>('[data-part="outline"]');
  const sections = outline?.querySelector<HTMLElement>('[data-part="skel-sections"]');
  if (!outline || !sections) return null;
  outlineRefs = { outline, sections };
  wireOutline(outlineRefs);
  return outlineRefs;
}

/** The Skeleton as stored with its draft: plain copies of its sections. */
export function skeletonCopy(): SkeletonSection[] {
  return skeleton.map((s) => ({ title: s.title, papers: s.papers.map((p) => ({ ...p })) }));
}

/** Puts a stored Skeleton (or, for anything unreadable, a fresh one) in place and draws it. */
export function setSkeleton(stored: unknown): void {
  const sections = Array.isArray(stored) ? stored.filter(isSection) : null;
  skeleton.splice(0, skeleton.length, ...(sections ?? initialSkeleton()));
  if (split) renderSkeleton();
}

function isSection(s: unknown): s is SkeletonSection {
  const x = s as SkeletonSection;
  return !!x && typeof x.title === 'string' && Array.isArray(x.papers) && x.papers.every((p) => p && typeof p.id === 'string');
}

/** Turns split-stream mode on or off (as a stored draft had it). */
export function setSplitStream(on: boolean): void {
  if (on !== split) toggleWriterMode(false);
}

/** The "Split-Stream" button: the outline pane, the Reference pane and the bibliography strip. */
export function toggleWriterMode(byUser = true): void {
  const w = writerRefs();
  const o = refs();
  if (!w || !o) return;
  split = !split;
  if (byUser) markDraftChanged();
  o.outline.classList.toggle('hidden', !split);
  w.bib.classList.toggle('hidden', !split);
  if (split) {
    openRefPane();
    renderSkeleton();
  } else {
    closeRefPane();
  }
}

function paperLine(p: SkeletonPaper): HTMLElement {
  const line = make('div', 'skel-paper');
  const title = make('span', 'skel-paper-title', p.title || p.id);
  title.dir = 'auto';
  line.title = p.title;
  const x = make('button', 'skel-x', '×');
  x.type = 'button';
  x.dataset.act = 'remove-paper';
  x.dataset.id = p.id;
  x.setAttribute('aria-label', 'Remove from section');
  line.append(title, x);
  return line;
}

function sectionBlock(s: SkeletonSection, i: number): HTMLElement {
  const block = make('div', 'skel-section');
  block.dataset.index = String(i);
  const node = make('div', 'skel-node');
  node.setAttribute('role', 'button');
  node.tabIndex = 0;
  const label = make('span', 'skel-node-label', sectionLabel(s));
  label.dir = 'auto';
  const x = make('button', 'skel-x', '×');
  x.type = 'button';
  x.dataset.act = 'remove-section';
  x.setAttribute('aria-label', 'Delete section');
  node.append(label, x);
  const zone = make('div', 'skel-drop');
  zone.append(...s.papers.map(paperLine));
  block.append(node, zone);
  return block;
}

/** Draws the section list from the Skeleton. */
export function renderSkeleton(): void {
  const o = refs();
  if (!o) return;
  o.sections.replaceChildren(...skeleton.map(sectionBlock));
}

/** "+ Section": asks for a title and appends an empty section. */
export function addSkeletonNode(): void {
  const title = window.prompt('Enter new section title:', '');
  if (!title) return;
  skeleton.push({ title, papers: [] });
  markDraftChanged();
  renderSkeleton();
  showToast(`Section "${title}" added.`);
}

function paperCopy(p: Paper): SkeletonPaper {
  return {
    id: p.id,
    title: fieldText(p.title),
    author: fieldText(p.author),
    year: fieldText(p.year),
    notes: fieldText(p.notes),
    abstract: fieldText(p.abstract),
  };
}

/** A drop of a Paper id on a section's zone. */
export async function dropOnSection(section: SkeletonSection, id: string): Promise<void> {
  if (!id) return;
  const p = await getPaper(id);
  if (!p) return;
  const { added, notice } = addPaperToSection(section, paperCopy(p));
  if (added) {
    markDraftChanged();
    renderSkeleton();
  }
  showToast(notice);
}

/** The compiled headings and per-Paper paragraphs of the whole Skeleton. */
export function compiledFragment(sections: readonly SkeletonSection[]): DocumentFragment {
  const frag = document.createDocumentFragment();
  for (const s of sections) {
    const h = make('h2', '', s.title);
    h.id = sectionId(s.title);
    h.setAttribute('style', 'color:var(--accent); margin-top: 30px;');
    frag.append(h);
    for (const p of s.papers) {
      const para = make('p');
      const span = make('span');
      span.dataset.paperId = p.id;
      span.setAttribute('style', 'cursor:pointer; color:var(--text-sec);');
      if (p.notes) span.append(...richNodes(p.notes));
      else span.textContent = p.abstract;
      para.append(make('b', '', `According to ${p.author} (${p.year}):`), ' ', span);
      frag.append(para);
    }
  }
  return frag;
}

/** "Compile Draft": appends the Skeleton's headings and paragraphs after everything the draft holds. */
export function compileDraft(): void {
  if (!skeleton.length) {
    showToast('The Skeleton has no sections to compile.');
    return;
  }
  // The caret stays where the user was writing, also when the draft has the focus.
  const editor = writerRefs()?.editor;
  const caret = editor && document.activeElement === editor ? draftCaret() : null;
  const ok = appendToDraft(compiledFragment(skeleton));
  if (caret) restoreDraftCaret(caret);
  if (!ok) {
    showToast('Compile failed: the draft did not take the sections.');
    return;
  }
  showToast('Draft Compiled! Check the editor.');
}

/** The first element of the draft whose id equals `id`, compared as text. */
export function findInDraft(editor: HTMLElement, id: string): HTMLElement | null {
  for (const el of editor.querySelectorAll<HTMLElement>('[id]')) if (el.id === id) return el;
  return null;
}

/** A click on a section node: scrolls the draft to the section's first heading. */
export function scrollToSection(title: string): void {
  const editor = writerRefs()?.editor;
  const target = editor ? findInDraft(editor, sectionId(title)) : null;
  if (!editor || !target) {
    showToast(`Section "${title}" not found in draft yet.`);
    return;
  }
  editor.scrollTop += target.getBoundingClientRect().top - editor.getBoundingClientRect().top - editor.clientTop;
  showToast(`Scrolled to "${title}"`);
}

function sectionOf(el: Element): SkeletonSection | null {
  const block = el.closest<HTMLElement>('.skel-section');
  return block ? (skeleton[Number(block.dataset.index)] ?? null) : null;
}

function clearHighlights(o: OutlineRefs): void {
  for (const z of o.sections.querySelectorAll('.skel-drop.drag-over')) z.classList.remove('drag-over');
}

function wireOutline(o: OutlineRefs): void {
  o.outline.querySelector('[data-act="skel-add"]')?.addEventListener('click', () => addSkeletonNode());
  const compile = o.outline.querySelector<HTMLElement>('[data-act="skel-compile"]');
  compile?.addEventListener('click', () => compileDraft());
  // Compile and the jump leave the keyboard focus (and so the caret) in the draft.
  compile?.addEventListener('mousedown', (e) => e.preventDefault());
  o.sections.addEventListener('mousedown', (e) => {
    if ((e.target as Element).closest('.skel-node')) e.preventDefault();
  });
  o.sections.addEventListener('click', (e) => {
    const t = e.target as Element;
    const section = sectionOf(t);
    if (!section) return;
    const act = t.closest<HTMLElement>('[data-act]');
    if (act?.dataset.act === 'remove-section') {
      skeleton.splice(skeleton.indexOf(section), 1);
      markDraftChanged();
      renderSkeleton();
      showToast(`Section "${section.title}" removed.`);
    } else if (act?.dataset.act === 'remove-paper') {
      if (removePaperFromSection(section, act.dataset.id ?? '')) {
        markDraftChanged();
        renderSkeleton();
      }
    } else if (t.closest('.skel-node')) {
      scrollToSection(section.title);
    }
  });
  o.sections.addEventListener('keydown', (e) => {
    const node = (e.target as Element).closest('.skel-node');
    const section = node ? sectionOf(node) : null;
    if (section && (e.key === 'Enter' || e.key === ' ') && e.target === node) {
      e.preventDefault();
      scrollToSection(section.title);
    }
  });
  // The zone holds the Papers' lines: leaving into one of them is no leave,
  // so the highlight stays steady while the pointer crosses them.
  o.sections.addEventListener('dragover', (e) => {
    const zone = (e.target as Element).closest('.skel-drop');
    if (!zone) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    zone.classList.add('drag-over');
  });
  o.sections.addEventListener('dragleave', (e) => {
    const zone = (e.target as Element).closest('.skel-drop');
    const to = e.relatedTarget as Node | null;
    if (zone && !(to && zone.contains(to))) zone.classList.remove('drag-over');
  });
  o.sections.addEventListener('drop', (e) => {
    const zone = (e.target as Element).closest('.skel-drop');
    if (!zone) return;
    e.preventDefault();
    clearHighlights(o);
    const section = sectionOf(zone);
    const dt = e.dataTransfer;
    if (!section || !dt || dt.files.length) return;
    void dropOnSection(section, dt.getData('text/plain'));
  });
  document.addEventListener('dragend', () => clearHighlights(o));
}
