// "In library" on result cards: a card whose result is already a Paper shows
// the mark instead of its save button, and follows the store (a save shows
// the mark, a delete brings the button back). The library's keys are rebuilt
// once per batch of store changes, only while cards are drawn.

import { readAllPapers, onPapersChanged, make, type Candidate } from '../workspace/index.ts';
import { libraryKeys, persianMatch, scholarlyMatch, type LibraryKeys } from './in-library.ts';

interface Tracked {
  card: HTMLElement;
  candidate: Candidate;
  persian: boolean;
  save: HTMLElement;
  mark: HTMLElement;
}

let tracked: Tracked[] = [];
let keys: Promise<LibraryKeys> | null = null;
let listening = false;
let queued = false;

function currentKeys(): Promise<LibraryKeys> {
  keys ??= readAllPapers().then(libraryKeys);
  return keys;
}

function apply(t: Tracked, k: LibraryKeys): void {
  const id = t.persian ? persianMatch(t.candidate, k) : scholarlyMatch(t.candidate, k);
  t.save.classList.toggle('hidden', id !== null);
  t.mark.classList.toggle('hidden', id === null);
  t.card.classList.toggle('in-library', id !== null);
}

async function refresh(): Promise<void> {
  tracked = tracked.filter((t) => t.card.isConnected);
  if (!tracked.length) return;
  const k = await currentKeys();
  for (const t of tracked) apply(t, k);
}

function listen(): void {
  if (listening) return;
  listening = true;
  onPapersChanged(() => {
    keys = null;
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      void refresh();
    });
  });
}

/**
 * Puts an "In library" mark beside `save` on `card` and shows whichever
 * holds for `candidate` now and after every store change.
 */
export function trackLibraryMark(card: HTMLElement, candidate: Candidate, save: HTMLElement, persian: boolean): void {
  listen();
  const mark = make('span', 'btn btn-sm btn-success disabled in-library-mark hidden');
  mark.setAttribute('aria-disabled', 'true');
  mark.append(make('i', 'bi bi-check2'), ' In library');
  save.after(mark);
  const t: Tracked = { card, candidate, persian, save, mark };
  tracked.push(t);
  void currentKeys().then((k) => apply(t, k));
}
