// The library detail panel: one Paper with its status, tags, notes and the
// Papers its wiki-links connect it to.
//
// The panel keeps no state beyond what it shows: every drawing reads the
// store and replaces the whole panel; edits in the notes editor live only
// there until "Save Notes". Drawings may overlap (quick clicks, a status
// change then a click); only the newest one started draws.

import {
  getPaper,
  readAllPapers,
  updatePaperFields,
  deletePaper as removePaper,
  showToast,
  debugLog,
  setRichHtml,
  settings,
  STATUSES,
  viewElement,
  type Paper,
} from '../workspace/index.ts';
import { warpToZodavezi, fmt } from '../writing/index.ts';
import { relatedPapers } from './wiki-links.ts';

const NOTES_PLACEHOLDER = 'Start analysis...';

let drawing = 0;

// Looked up inside the library view: user content (the draft, notes) may carry any id.
function panel(): HTMLElement | null {
  return viewElement('library')?.querySelector<HTMLElement>('#libDetail') ?? null;
}

function node<K extends keyof HTMLElementTagNameMap>(tag: K, className = '', text?: string): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function asText(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

function showMessage(text: string, withIcon: boolean): void {
  const box = node('div', 'lib-detail-message text-sec');
  if (withIcon) box.append(node('i', 'bi bi-journal-bookmark lib-detail-icon'));
  box.append(node('div', '', text));
  panel()?.replaceChildren(box);
}

function statusOf(p: Paper): string {
  return typeof p.status === 'string' && p.status ? p.status : 'toread';
}

function headerRow(p: Paper): HTMLElement {
  const row = node('div', 'lib-detail-bar');
  const left = node('div', 'lib-detail-badges');
  left.append(node('span', 'badge bg-secondary', asText(p.source)));
  const status = statusOf(p);
  const known = STATUSES.find((s) => s.value === status);
  left.append(node('span', `status-badge${known ? ` ${known.style}` : ''}`, status.toUpperCase()));

  const right = node('div', 'lib-detail-actions');
  if (p.doi) {
    const doi = node('a', 'btn btn-sm btn-outline-info', 'DOI / Source');
    doi.href = settings().doiResolver + String(p.doi);
    doi.target = '_blank';
    doi.rel = 'noopener';
    right.append(doi);
  }
  const select = node('select', 'form-select form-select-sm lumeo-input lib-status-select');
  for (const s of STATUSES) {
    const opt = node('option', '', s.label);
    opt.value = s.value;
    select.append(opt);
  }
  select.value = known ? status : 'toread';
  select.addEventListener('change', () => void updatePaperStatus(p.id, select.value));
  right.append(select);
  const warp = node('button', 'btn btn-link btn-sm text-warning lib-warp');
  warp.type = 'button';
  warp.append(node('i', 'bi bi-send'), ' Warp to Writer');
  warp.addEventListener('click', () => warp2Writer(p.id));
  right.append(warp);
  if (p.cachedHTML) {
    const snap = node('button', 'btn btn-sm btn-outline-secondary', 'View Offline Snapshot');
    snap.type = 'button';
    snap.addEventListener('click', () => void viewSnapshot(p.id));
    right.append(snap);
  }
  row.append(left, right);
  return row;
}

// The writer may not be ready; a failure there must not break the panel.
function warp2Writer(id: string): void {
  Promise.resolve()
    .then(() => warpToZodavezi(id))
    .catch((err) => debugLog(err instanceof Error ? err.message : String(err), 'err'));
}

function abstractBox(p: Paper): HTMLElement {
  const box = node('div', 'lib-abstract text-sec');
  box.dir = 'auto';
  const text = asText(p.abstract);
  box.append(node('strong', '', 'Abstract:'), ' ', text ? text : 'No abstract available.');
  return box;
}

function tagsBlock(p: Paper): HTMLElement {
  const block = node('div', 'lib-tags-block');
  const input = node('input', 'form-control form-control-sm lumeo-input lib-tags-input');
  input.type = 'text';
  input.value = asText(p.tags);
  input.setAttribute('aria-label', 'Tags (comma-separated)');
  let committed = input.value;
  const commit = () => {
    // Blur after Enter, or a blur caused by the redraw, must not write twice.
    if (input.value === committed) return;
    committed = input.value;
    void updatePaperTags(p.id, input.value);
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
    }
  });
  input.addEventListener('blur', commit);
  block.append(node('small', 'text-sec lib-label', 'Tags (comma-separated)'), input);
  return block;
}

const TOOLBAR: Array<[command: string, icon: string, label: string]> = [
  ['bold', 'bi-type-bold', 'Bold'],
  ['italic', 'bi-type-italic', 'Italic'],
  ['underline', 'bi-type-underline', 'Underline'],
  ['insertUnorderedList', 'bi-list-ul', 'Bulleted list'],
];

function notesBlock(p: Paper): HTMLElement {
  const block = node('div', 'lib-notes-block');
  const bar = node('div', 'lib-notes-toolbar');
  for (const [command, icon, label] of TOOLBAR) {
    const b = node('button', 'lib-tool');
    b.type = 'button';
    b.title = label;
    b.setAttribute('aria-label', label);
    b.dataset.command = command;
    b.append(node('i', `bi ${icon}`));
    bar.append(b);
  }
  const save = node('button', 'btn btn-sm btn-success lib-save-notes');
  save.type = 'button';
  save.append(node('i', 'bi bi-check-lg'), ' Save Notes');
  save.addEventListener('click', () => void saveNote(p.id));
  bar.append(save);
  // Pressing a tool must leave the focus and the selection in the editor.
  bar.addEventListener('mousedown', (e) => {
    if ((e.target as Element).closest('.lib-tool')) e.preventDefault();
  });
  bar.addEventListener('click', (e) => {
    const tool = (e.target as Element).closest<HTMLElement>('.lib-tool');
    if (tool?.dataset.command) fmt(tool.dataset.command);
  });

  const editor = node('div', 'lib-notes-editor');
  editor.id = `richNote-${p.id}`;
  editor.contentEditable = 'true';
  editor.dir = 'auto';
  editor.setAttribute('role', 'textbox');
  editor.setAttribute('aria-multiline', 'true');
  const notes = asText(p.notes);
  if (notes) setRichHtml(editor, notes);
  else editor.textContent = NOTES_PLACEHOLDER;
  block.append(node('small', 'text-sec lib-label', 'My Notes & Analysis'), bar, editor);
  return block;
}

function backlinks(related: readonly Paper[]): HTMLElement | null {
  if (!related.length) return null;
  const box = node('div', 'lib-backlinks');
  box.append(node('small', 'text-sec lib-label', 'Connected Thoughts (Zettelkasten)'));
  for (const r of related) {
    const line = node('div', 'small');
    const link = node('a', 'wiki-link', asText(r.title));
    link.href = '#';
    link.addEventListener('click', (e) => {
      e.preventDefault();
      void loadLibDetail(r.id);
    });
    line.append(link);
    box.append(line);
  }
  return box;
}

function layout(p: Paper, related: readonly Paper[]): HTMLElement {
  const col = node('div', 'lib-detail-scroll');
  const title = node('h3', 'text-main lib-detail-title', asText(p.title));
  title.dir = 'auto';
  col.append(title, headerRow(p), abstractBox(p), tagsBlock(p), notesBlock(p));
  const links = backlinks(related);
  if (links) col.append(links);
  const del = node('button', 'btn btn-outline-danger lib-delete', 'Delete Paper from Library');
  del.type = 'button';
  del.addEventListener('click', () => void deletePaper(p.id));
  col.append(del);
  return col;
}

/** Shows the Paper `id` in the panel, with its connected Papers; an unknown id shows "Paper not found.". */
export async function loadLibDetail(id: string): Promise<void> {
  const mine = ++drawing;
  const p = await getPaper(id);
  if (mine !== drawing) return;
  if (!p) {
    showMessage('Paper not found.', false);
    return;
  }
  const all = await readAllPapers();
  if (mine !== drawing) return;
  panel()?.replaceChildren(layout(p, relatedPapers(p, all)));
}

/** "Save Notes": stores the editor's rich text as the Paper's notes. */
export async function saveNote(id: string): Promise<void> {
  const editor = Array.from(panel()?.querySelectorAll<HTMLElement>('.lib-notes-editor') ?? []).find(
    (e) => e.id === `richNote-${id}`,
  );
  if (!editor) return;
  await updatePaperFields(id, { notes: editor.innerHTML });
  showToast('Notes Saved');
}

// Redraws the panel with `id` after a write, unless the user opened another
// Paper while the write ran (leaving a tags field by clicking another row).
function redrawAfterWrite(id: string, drawnBefore: number): void {
  if (drawing === drawnBefore) void loadLibDetail(id);
}

/** Writes the status, starts redrawing the panel and tells the user. */
export async function updatePaperStatus(id: string, newStatus: string): Promise<void> {
  const before = drawing;
  await updatePaperFields(id, { status: newStatus });
  redrawAfterWrite(id, before);
  showToast('Status Updated');
}

/** Writes the tags exactly as typed, starts redrawing the panel and tells the user. */
export async function updatePaperTags(id: string, newTags: string): Promise<void> {
  const before = drawing;
  await updatePaperFields(id, { tags: newTags });
  redrawAfterWrite(id, before);
  showToast('Tags Updated');
}

/** Asks, then deletes the Paper, redraws the list and empties the panel. */
export async function deletePaper(id: string): Promise<void> {
  if (!window.confirm('Delete this paper?')) return;
  await removePaper(id);
  drawing++;
  showMessage('Select a paper.', false);
  showToast('Paper Deleted.');
}

/**
 * Shows the Paper's stored page in a new window. The page is display
 * material only: it goes into a sandboxed frame without script permission,
 * which also gives it an origin of its own.
 */
export async function viewSnapshot(id: string): Promise<void> {
  const p = await getPaper(id);
  if (!p) return;
  const w = window.open('', '_blank');
  if (!w) return;
  const doc = w.document;
  doc.open();
  doc.write('<!DOCTYPE html><html><head><meta charset="utf-8"><title></title></head><body></body></html>');
  doc.close();
  doc.title = asText(p.title) || 'Offline Snapshot';
  const style = doc.createElement('style');
  style.textContent = 'html,body{margin:0;height:100%;}iframe{border:0;width:100%;height:100%;display:block;}';
  doc.head.append(style);
  const frame = doc.createElement('iframe');
  frame.setAttribute('sandbox', '');
  frame.setAttribute('referrerpolicy', 'no-referrer');
  frame.srcdoc = asText(p.cachedHTML);
  doc.body.append(frame);
}

