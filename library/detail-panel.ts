// The library detail panel: one Paper with its status, tags, notes and the
// Papers its wiki-links connect it to.
//
// A drawing reads the store and replaces the whole panel; edits in the notes
// editor live only there until "Save Notes", edits in the metadata form until
// "Save Metadata". Drawings may overlap (quick
// clicks, a status change then a click); only the newest one started draws.
//
// Nothing is written from a stale view: the panel remembers the record it was
// drawn from, and each write (notes, status, tags) goes through only if the
// stored field still holds the value drawn, and only to a Paper that exists
// (the check runs in the write's transaction, so another window's change is
// seen). Otherwise nothing is overwritten, the user's text stays where it is,
// and a notice says why. When the shown Paper changes in the store (another
// window, an archive load), the panel is redrawn, unless the editor holds
// unsaved notes, the metadata form unsaved edits, or the tags field is being
// edited: then it says so instead.

import {
  getPaper,
  readAllPapers,
  updatePaperFieldsIf,
  onPapersChanged,
  storageFailureText,
  alertBox,
  viewElement,
  deletePaper as removePaper,
  showToast,
  debugLog,
  setRichHtml,
  settings,
  STATUSES,
  PREFIX,
  make as node,
  fieldText as asText,
  type Paper,
} from '../workspace/index.ts';
import { warpToZodavezi, fmt } from '../writing/index.ts';
import { attachPdf, keepsFiles, openKeptPdf } from '../reading/index.ts';
import { relatedPapers } from './wiki-links.ts';
import { draftOf, metadataWrite, nameRole, type MetadataDraft } from './metadata-edit.ts';
import { metadataForm, type MetadataForm } from './metadata-form.ts';
import { openSnapshotWindow } from './snapshot-frame.ts';

const NOTES_PLACEHOLDER = 'Start analysis...';

let drawing = 0;

const CHANGED_ELSEWHERE =
  'This Paper was changed elsewhere: your notes are kept in the editor; reload the Paper to see the change';
const GONE = 'This Paper is no longer in the library';
const META_CHANGED_ELSEWHERE =
  'This Paper was changed elsewhere: your edits are kept in the form; reload the Paper to see the change';

/** What the panel shows: the record it was drawn from and its controls. */
interface Shown {
  id: string;
  drawn: Paper;
  editor: HTMLElement;
  /** The editor's content as drawn or last saved; anything else is unsaved. */
  baseline: string;
  tags: HTMLInputElement;
  status: HTMLSelectElement;
  badge: HTMLElement;
  scroll: HTMLElement;
  warned: boolean;
  /** The metadata form while it is open, with the form's content as drawn. */
  meta: { form: MetadataForm; before: MetadataDraft } | null;
  metaToggle: HTMLElement;
  titleEl: HTMLElement;
}

let shown: Shown | null = null;
let following = false;

/** Whether the detail panel holds notes that "Save Notes" has not stored. */
export function hasUnsavedNotes(): boolean {
  return !!shown && shown.editor.isConnected && shown.editor.innerHTML !== shown.baseline;
}

function editingMetadata(s: Shown): boolean {
  return !!s.meta && s.meta.form.el.isConnected && s.meta.form.dirty();
}

/** Whether the detail panel holds edits not stored yet: notes, or the metadata form's. */
export function hasUnsavedEdits(): boolean {
  return hasUnsavedNotes() || (!!shown && editingMetadata(shown));
}

function editingTags(s: Shown): boolean {
  return document.activeElement === s.tags && s.tags.value !== asText(s.drawn.tags);
}

function sameRecord(a: Paper, b: Paper): boolean {
  try {
    return JSON.stringify(a) === JSON.stringify(b);
  } catch {
    return false;
  }
}

// Follows store changes of the shown Paper, from this window or another.
function follow(): void {
  if (following) return;
  following = true;
  onPapersChanged((c) => {
    const s = shown;
    if (!s) return;
    const touched = c.kind === 'reset' || (c.kind === 'upsert' ? c.papers.some((p) => p.id === s.id) : c.ids.includes(s.id));
    // After this task, so a write of this panel has recorded what it wrote first.
    if (touched) setTimeout(() => void followChange(s), 0);
  });
}

async function followChange(s: Shown): Promise<void> {
  if (shown !== s) return;
  const p = await getPaper(s.id);
  if (shown !== s || (p && sameRecord(p, s.drawn))) return;
  if (hasUnsavedNotes() || editingTags(s) || editingMetadata(s)) {
    if (!s.warned) {
      s.warned = true;
      const text = !p ? GONE : hasUnsavedNotes() || editingTags(s) ? CHANGED_ELSEWHERE : META_CHANGED_ELSEWHERE;
      s.scroll.prepend(alertBox('warning', text, 'mb-3 lib-stale'));
    }
    return;
  }
  if (!p) {
    drawing++;
    shown = null;
    showMessage('Select a paper.', false);
    return;
  }
  const top = s.scroll.scrollTop;
  await loadLibDetail(s.id);
  if (shown && shown.id === s.id) shown.scroll.scrollTop = top;
}

function failed(err: unknown): void {
  const msg = err instanceof Error ? err.message : String(err);
  debugLog(msg, 'err');
  showToast(`Error: ${storageFailureText(err)}`);
}

let panelEl: HTMLElement | null = null;

// Found once and kept: a note or a draft holding an element with the same id cannot take its place.
function panel(): HTMLElement | null {
  if (!panelEl || !panelEl.isConnected) panelEl = viewElement('library')?.querySelector<HTMLElement>('#libDetail') ?? null;
  return panelEl;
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

interface Controls {
  status: HTMLSelectElement;
  badge: HTMLElement;
  tags: HTMLInputElement;
  editor: HTMLElement;
  metaToggle: HTMLElement;
  title: HTMLElement;
}

function statusBadge(badge: HTMLElement, status: string): void {
  const known = STATUSES.find((s) => s.value === status);
  badge.className = `status-badge${known ? ` ${known.style}` : ''}`;
  badge.textContent = status.toUpperCase();
}

function headerRow(p: Paper, c: Partial<Controls>): HTMLElement {
  const row = node('div', 'lib-detail-bar');
  const left = node('div', 'lib-detail-badges');
  left.append(node('span', 'badge bg-secondary', asText(p.source)));
  const status = statusOf(p);
  const known = STATUSES.find((s) => s.value === status);
  const badge = node('span');
  statusBadge(badge, status);
  c.badge = badge;
  left.append(badge);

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
  c.status = select;
  right.append(select);
  const edit = node('button', 'btn btn-sm btn-outline-secondary lib-meta-toggle');
  edit.type = 'button';
  edit.setAttribute('aria-expanded', 'false');
  edit.append(node('i', 'bi bi-pencil-square'), ' Edit Metadata');
  edit.addEventListener('click', () => toggleMetadata(p.id));
  c.metaToggle = edit;
  right.append(edit);
  if (holdsPlaceholder(p)) {
    const complete = node('button', 'btn btn-sm btn-outline-warning lib-meta-complete');
    complete.type = 'button';
    complete.title = 'This result still has the author and year it was saved with';
    complete.append(node('i', 'bi bi-person-exclamation'), ' Complete Author and Year');
    complete.addEventListener('click', () => completePlaceholder(p.id));
    right.append(complete);
  }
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

function tagsBlock(p: Paper, c: Partial<Controls>): HTMLElement {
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
  c.tags = input;
  block.append(node('small', 'text-sec lib-label', 'Tags (comma-separated)'), input);
  return block;
}

const TOOLBAR: Array<[command: string, icon: string, label: string]> = [
  ['bold', 'bi-type-bold', 'Bold'],
  ['italic', 'bi-type-italic', 'Italic'],
  ['underline', 'bi-type-underline', 'Underline'],
  ['insertUnorderedList', 'bi-list-ul', 'Bulleted list'],
];

function notesBlock(p: Paper, c: Partial<Controls>): HTMLElement {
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
  c.editor = editor;
  block.append(node('small', 'text-sec lib-label', 'My Notes & Analysis'), bar, editor);
  return block;
}

function backlinks(related: readonly Paper[]): HTMLElement | null {
  if (!related.length) return null;
  const box = node('div', 'lib-backlinks');
  box.append(node('small', 'text-sec lib-label', 'Connected Thoughts (Zettelkasten)'));
  for (const r of related) {
    const line = node('div', 'small');
    line.dir = 'auto';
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

/**
 * The Paper's kept PDF: "Open PDF" (or "Show in PDF" at a clipping's page) and
 * "Attach PDF…"; a PDF dropped on the panel is attached too. Null when this
 * window keeps no files and the Paper has none.
 */
function pdfRow(p: Paper, col: HTMLElement): HTMLElement | null {
  const keeps = keepsFiles();
  if (!keeps && !p.keptFile) return null;
  const row = node('div', 'lib-pdf-row d-flex gap-2 mb-3');
  if (p.keptFile) {
    const open = node('button', 'btn btn-sm btn-outline-info', p.keptPage ? 'Show in PDF' : 'Open PDF');
    open.type = 'button';
    open.addEventListener('click', () => void openKeptPdf(p));
    row.append(open);
  }
  if (keeps && !p.keptPage) {
    const input = node('input') as HTMLInputElement;
    input.type = 'file';
    input.accept = '.pdf,application/pdf';
    input.hidden = true;
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      input.value = '';
      if (file) void attachPdf(p.id, file);
    });
    const attach = node('button', 'btn btn-sm btn-outline-light', 'Attach PDF…');
    attach.type = 'button';
    attach.addEventListener('click', () => input.click());
    row.append(attach, input);
    col.addEventListener('dragover', (e) => {
      if (e.dataTransfer?.types.includes('Files')) e.preventDefault();
    });
    col.addEventListener('drop', (e) => {
      const file = e.dataTransfer?.files[0];
      if (!file) return;
      e.preventDefault();
      void attachPdf(p.id, file);
    });
  }
  return row;
}

function layout(p: Paper, related: readonly Paper[], c: Partial<Controls>): HTMLElement {
  const col = node('div', 'lib-detail-scroll');
  const title = node('h3', 'text-main lib-detail-title', asText(p.title));
  title.dir = 'auto';
  c.title = title;
  col.append(title, headerRow(p, c));
  const pdf = pdfRow(p, col);
  if (pdf) col.append(pdf);
  col.append(abstractBox(p), tagsBlock(p, c), notesBlock(p, c));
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
    shown = null;
    showMessage('Paper not found.', false);
    return;
  }
  const all = await readAllPapers();
  if (mine !== drawing) return;
  const c: Partial<Controls> = {};
  const col = layout(p, relatedPapers(p, all), c);
  panel()?.replaceChildren(col);
  follow();
  shown = {
    id: p.id,
    drawn: p,
    editor: c.editor!,
    baseline: c.editor!.innerHTML,
    tags: c.tags!,
    status: c.status!,
    badge: c.badge!,
    scroll: col,
    warned: false,
    meta: null,
    metaToggle: c.metaToggle!,
    titleEl: c.title!,
  };
}

/** Opens the metadata form under the panel's header, or closes it (an unsaved edit is asked about first). */
export function toggleMetadata(id: string): void {
  const s = shown;
  if (!s || s.id !== id) return;
  if (s.meta) {
    closeMetadata(s, true);
    return;
  }
  const before = draftOf(s.drawn);
  const form = metadataForm(
    before,
    nameRole(s.drawn),
    () => void saveMetadata(id),
    () => closeMetadata(s, true),
  );
  s.meta = { form, before };
  s.metaToggle.setAttribute('aria-expanded', 'true');
  s.metaToggle.classList.add('active');
  s.scroll.querySelector('.lib-detail-bar')?.after(form.el);
  form.el.querySelector('input')?.focus();
}

// A Persian web result is saved with a made-up author and the year it was saved.
const PLACEHOLDER_AUTHOR = 'Vodevov Result';

function holdsPlaceholder(p: Paper): boolean {
  return p.id.startsWith(PREFIX.persianWeb) && p.author === PLACEHOLDER_AUTHOR;
}

/** Opens the metadata form on the fields a saved result still holds made up: the author (focused, selected) and the year. */
export function completePlaceholder(id: string): void {
  const s = shown;
  if (!s || s.id !== id) return;
  if (!s.meta) toggleMetadata(id);
  const form = s.meta?.form.el;
  if (!form) return;
  const author = form.querySelector<HTMLInputElement>('.lib-meta-name input');
  const year = form.querySelector<HTMLInputElement>('input[aria-label="Year"]');
  for (const el of [author?.closest('.lib-meta-name'), year]) el?.classList.add('lib-meta-placeholder');
  author?.focus();
  author?.select();
}

function closeMetadata(s: Shown, ask: boolean): void {
  if (!s.meta) return;
  if (ask && s.meta.form.dirty() && !window.confirm('Discard the unsaved metadata edits?')) return;
  s.meta.form.el.remove();
  s.meta = null;
  s.metaToggle.setAttribute('aria-expanded', 'false');
  s.metaToggle.classList.remove('active');
}

/**
 * "Save Metadata": writes the changed fields into the Paper's full record and
 * its flat fields, unless one of them changed elsewhere since the form was drawn.
 */
export async function saveMetadata(id: string): Promise<void> {
  const s = shown;
  if (!s || s.id !== id || !s.meta) return;
  const { form, before } = s.meta;
  const write = metadataWrite(s.drawn, before, form.current());
  if (typeof write === 'string') {
    form.showError(write);
    return;
  }
  form.showError(null);
  if (write === null) {
    closeMetadata(s, false);
    showToast('No metadata changed');
    return;
  }
  let outcome;
  try {
    outcome = await updatePaperFieldsIf(id, write.expected, write.changes);
  } catch (err) {
    failed(err);
    return;
  }
  if (outcome === 'missing') return showToast(GONE);
  if (outcome === 'changed') return showToast(META_CHANGED_ELSEWHERE);
  // Taken before the store's change is followed, so it is not mistaken for another window's.
  s.drawn = (await getPaper(id)) ?? s.drawn;
  showToast('Metadata Saved');
  if (shown !== s) return;
  if (hasUnsavedNotes() || editingTags(s)) {
    // Unsaved notes stay: only the title and the form follow the write.
    s.titleEl.textContent = asText(s.drawn.title);
    closeMetadata(s, false);
    return;
  }
  const top = s.scroll.scrollTop;
  await loadLibDetail(id);
  if (shown && shown.id === id) shown.scroll.scrollTop = top;
}

/** "Save Notes": stores the editor's rich text as the Paper's notes, unless they changed elsewhere since drawn. */
export async function saveNote(id: string): Promise<void> {
  const s = shown;
  if (!s || s.id !== id || !s.editor.isConnected) return;
  const html = s.editor.innerHTML;
  let outcome;
  try {
    outcome = await updatePaperFieldsIf(id, { notes: s.drawn.notes }, { notes: html });
  } catch (err) {
    failed(err);
    return;
  }
  if (outcome === 'missing') return showToast(GONE);
  if (outcome === 'changed') return showToast(CHANGED_ELSEWHERE);
  s.drawn = { ...s.drawn, notes: html };
  s.baseline = html;
  showToast('Notes Saved');
}

// Writes one field of the shown Paper if it still holds the drawn value; on
// any failure the control goes back to the stored value.
async function writeField(id: string, field: 'status' | 'tags', value: string, restore: (p: Paper) => void): Promise<boolean> {
  const s = shown && shown.id === id ? shown : null;
  const expected: Partial<Paper> = s ? { [field]: s.drawn[field] } : {};
  let outcome;
  try {
    outcome = await updatePaperFieldsIf(id, expected, { [field]: value });
  } catch (err) {
    failed(err);
    if (s) restore(s.drawn);
    return false;
  }
  if (outcome !== 'written') {
    showToast(outcome === 'missing' ? GONE : CHANGED_ELSEWHERE);
    if (s) restore(s.drawn);
    return false;
  }
  if (s) s.drawn = { ...s.drawn, [field]: value };
  return true;
}

/** Writes the status and shows it in the panel; the notes editor is left as it is. */
export async function updatePaperStatus(id: string, newStatus: string): Promise<void> {
  const restore = (p: Paper) => {
    const stored = statusOf(p);
    shown!.status.value = STATUSES.some((x) => x.value === stored) ? stored : 'toread';
  };
  if (!(await writeField(id, 'status', newStatus, restore))) return;
  if (shown?.id === id) statusBadge(shown.badge, newStatus);
  showToast('Status Updated');
}

/** Writes the tags exactly as typed; the notes editor is left as it is, so typing goes on there. */
export async function updatePaperTags(id: string, newTags: string): Promise<void> {
  const restore = (p: Paper) => {
    shown!.tags.value = asText(p.tags);
  };
  if (!(await writeField(id, 'tags', newTags, restore))) return;
  showToast('Tags Updated');
}

/** Asks, then deletes the Paper, redraws the list and empties the panel. */
export async function deletePaper(id: string): Promise<void> {
  if (!window.confirm('Delete this paper?')) return;
  try {
    await removePaper(id);
  } catch (err) {
    failed(err);
    return;
  }
  drawing++;
  shown = null;
  showMessage('Select a paper.', false);
  showToast('Paper Deleted.');
}

/** Shows the Paper's stored page, offline and inert, in a new window. */
export async function viewSnapshot(id: string): Promise<void> {
  const p = await getPaper(id);
  if (!p) return;
  openSnapshotWindow(asText(p.title) || 'Offline Snapshot', asText(p.cachedHTML));
}
