// Views and what each does when it is shown.

/**
 * The one registry of view entry actions: each subsystem registers what its
 * view does when it is shown. `delayMs` lets a newly shown view get its size
 * first (the graph waits 100 ms, the board 50 ms).
 */
export interface ViewEntry {
  enter: () => unknown;
  delayMs?: number;
}

const entries = new Map<string, ViewEntry[]>();

/** Registers what happens when view `id` is shown; the start-up module calls it once per view. */
export function onViewEntry(id: string, entry: ViewEntry): void {
  const list = entries.get(id) ?? [];
  list.push(entry);
  entries.set(id, list);
}

// Entry actions are started, not awaited; a failure reaches the rejection trap.
function start(action: () => unknown): void {
  const r = action();
  if (r && typeof (r as Promise<unknown>).then === 'function') void r;
}

/** Runs the entry actions of view `id`, each after its delay. */
export function enterView(id: string): void {
  for (const entry of entries.get(id) ?? []) {
    if (entry.delayMs) setTimeout(() => start(entry.enter), entry.delayMs);
    else start(entry.enter);
  }
}

/** Runs the entry actions of view `id` at once, without their delays (a forced refresh). */
export function refreshView(id: string): void {
  for (const entry of entries.get(id) ?? []) start(entry.enter);
}
