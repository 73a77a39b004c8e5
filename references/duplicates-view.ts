// "Find Duplicates": the library's likely duplicate groups in a dialog, each
// merged into one Paper (after a confirmation, in one transaction) or
// dismissed; below them the possible duplicates (one title, told apart by
// author, year or DOI), with the reason, for the user to merge or keep.
// Dismissed groups stay hidden while the program runs.

import { Modal } from 'bootstrap';
import {
  readAllPapers,
  replacePapers,
  showToast,
  debugLog,
  make,
  fieldText,
  paperTexts,
  STATUSES,
  recordDedupe,
  type Paper,
} from '../workspace/index.ts';
import { findDuplicateGroups, findPossibleDuplicates, mergeGroup, pickSurvivor } from './duplicates.ts';

const DIALOG_ID = 'dupModal';
// Groups drawn at a time; more follow on request, so a huge list stays quick.
const PAGE = 50;

const dismissed = new Set<string>();
const groupKey = (g: readonly Paper[]) =>
  g
    .map((p) => p.id)
    .sort()
    .join('\u0000');

function dialog(): { root: HTMLElement; body: HTMLElement; count: HTMLElement } {
  let root = document.getElementById(DIALOG_ID);
  if (!root) {
    root = make('div', 'modal fade');
    root.id = DIALOG_ID;
    root.tabIndex = -1;
    root.setAttribute('aria-labelledby', 'dupModalTitle');
    const box = make('div', 'modal-dialog modal-lg modal-dialog-scrollable');
    const content = make('div', 'modal-content dup-content');
    const header = make('div', 'modal-header');
    const title = make('h5', 'modal-title', 'Duplicates');
    title.id = 'dupModalTitle';
    const count = make('span', 'dup-count text-sec ms-2');
    count.id = 'dupCount';
    const close = make('button', 'btn-close btn-close-white');
    close.type = 'button';
    close.setAttribute('data-bs-dismiss', 'modal');
    close.setAttribute('aria-label', 'Close');
    title.append(count);
    header.append(title, close);
    const body = make('div', 'modal-body');
    body.id = 'dupList';
    content.append(header, body);
    box.append(content);
    root.append(box);
    document.body.append(root);
  }
  return { root, body: document.getElementById('dupList')!, count: document.getElementById('dupCount')! };
}

function statusLabel(v: unknown): string {
  return STATUSES.find((s) => s.value === v)?.label ?? 'To Read';
}

function paperRow(p: Paper, kept: boolean): HTMLElement {
  const row = make('div', 'dup-paper');
  const title = make('div', 'dup-title', fieldText(p.title) || '(untitled)');
  title.dir = 'auto';
  if (kept) title.prepend(make('span', 'badge bg-success me-2', 'kept'));
  const meta = make('div', 'dup-meta text-sec');
  meta.append(
    ...paperTexts(
      [fieldText(p.author), fieldText(p.year), fieldText(p.source), statusLabel(p.status), p.id].filter(Boolean),
      ' • ',
    ),
  );
  meta.dir = 'auto';
  row.append(title, meta);
  return row;
}

function groupCard(group: Paper[], onDone: () => void, reason?: string): HTMLElement {
  const card = make('div', reason ? 'dup-group dup-possible' : 'dup-group');
  if (reason) card.append(make('div', 'dup-reason text-warning small mb-1', `Possible duplicates: ${reason}`));
  const survivor = pickSurvivor(group);
  for (const p of [survivor, ...group.filter((q) => q !== survivor)]) card.append(paperRow(p, p === survivor));
  const actions = make('div', 'dup-actions');
  const merge = make('button', 'btn btn-sm btn-warning', 'Merge');
  merge.type = 'button';
  const dismiss = make('button', 'btn btn-sm btn-outline-secondary', 'Dismiss');
  dismiss.type = 'button';
  actions.append(merge, dismiss);
  card.append(actions);
  dismiss.addEventListener('click', () => {
    dismissed.add(groupKey(group));
    card.remove();
    onDone();
  });
  merge.addEventListener('click', async () => {
    const others = group.filter((p) => p !== survivor);
    const title = fieldText(survivor.title) || survivor.id;
    if (!confirm(`Merge ${group.length} Papers into "${title}"? ${others.length} will be deleted.`)) return;
    merge.disabled = dismiss.disabled = true;
    try {
      await replacePapers(
        [mergeGroup(group, survivor)],
        others.map((p) => p.id),
      );
    } catch (err) {
      const msg = err instanceof Error ? err.message : String(err);
      showToast(`Error merging: ${msg}`);
      debugLog(msg, 'err');
      merge.disabled = dismiss.disabled = false;
      return;
    }
    void recordDedupe(survivor.id, others);
    card.remove();
    showToast(`Merged ${group.length} Papers into one`);
    onDone();
  });
  return card;
}

/** Finds the library's likely and possible duplicates and shows them for merging or dismissal. */
export async function showDuplicates(): Promise<void> {
  const { root, body, count } = dialog();
  const papers = await readAllPapers();
  const likely = findDuplicateGroups(papers);
  const cards: Array<{ group: Paper[]; reason?: string }> = [
    ...likely.map((group) => ({ group })),
    ...findPossibleDuplicates(papers, likely).map((g) => ({ group: g.papers, reason: g.reason })),
  ].filter((c) => !dismissed.has(groupKey(c.group)));
  let left = cards.length;
  const setCount = () => {
    count.textContent = `${left} ${left === 1 ? 'group' : 'groups'}`;
    if (!left) body.replaceChildren(make('div', 'dup-empty text-sec', 'No duplicates found.'));
  };
  const onDone = () => {
    left--;
    setCount();
  };
  body.replaceChildren();
  let drawn = 0;
  const more = make('button', 'btn btn-sm btn-outline-secondary w-100', 'Show more');
  more.type = 'button';
  const drawPage = () => {
    more.remove();
    for (const c of cards.slice(drawn, drawn + PAGE)) body.append(groupCard(c.group, onDone, c.reason));
    drawn = Math.min(cards.length, drawn + PAGE);
    if (drawn < cards.length) body.append(more);
  };
  more.addEventListener('click', drawPage);
  drawPage();
  setCount();
  Modal.getOrCreateInstance(root).show();
}
