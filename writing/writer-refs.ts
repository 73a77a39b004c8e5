// The writer's own elements, looked up once when the writer is wired (the
// draft then holds only its hint). Later lookups by id or class could find
// elements of the draft instead, which is user content.

import { viewElement } from '../workspace/index.ts';

export interface WriterRefs {
  view: HTMLElement;
  editor: HTMLElement;
  toolbar: HTMLElement;
  dropdown: HTMLElement;
  bib: HTMLElement;
  bibList: HTMLElement;
  refPane: HTMLElement;
  refContent: HTMLElement;
  refPapers: HTMLElement;
  refSearch: HTMLInputElement;
  refList: HTMLElement;
  menu: HTMLElement;
  menuFilter: HTMLInputElement;
  menuList: HTMLElement;
  notice: HTMLElement;
  words: HTMLElement;
  style: HTMLSelectElement;
  draftsMenu: HTMLElement;
  draftsList: HTMLElement;
}

let refs: WriterRefs | null = null;

function part<T extends HTMLElement>(view: HTMLElement, name: string): T {
  const el = view.querySelector<T>(`[data-part="${name}"]`);
  if (!el) throw new Error(`Writer markup lacks ${name}`);
  return el;
}

/** The writer's elements; null when the page has no writer view. */
export function writerRefs(): WriterRefs | null {
  if (refs) return refs;
  const view = viewElement('writer');
  if (!view) return null;
  refs = {
    view,
    editor: part(view, 'editor'),
    toolbar: part(view, 'toolbar'),
    dropdown: part(view, 'dropdown'),
    bib: part(view, 'bib'),
    bibList: part(view, 'bib-list'),
    refPane: part(view, 'ref-pane'),
    refContent: part(view, 'ref-content'),
    refPapers: part(view, 'ref-papers'),
    refSearch: part(view, 'ref-search'),
    refList: part(view, 'ref-list'),
    menu: part(view, 'menu'),
    menuFilter: part(view, 'menu-filter'),
    menuList: part(view, 'menu-list'),
    notice: part(view, 'notice'),
    words: part(view, 'words'),
    style: part(view, 'style'),
    draftsMenu: part(view, 'drafts-menu'),
    draftsList: part(view, 'drafts-list'),
  };
  return refs;
}

/** Whether the writer view is on screen. */
export function writerShown(): boolean {
  const r = writerRefs();
  return !!r && !r.view.classList.contains('hidden');
}
