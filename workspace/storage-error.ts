// Storage failures in words a user can act on.

// What the engines say when the disk or the origin's quota is full: WebKit
// reports a full disk as a failure to put an index record.
const FULL = /quota|disk|space|full|putting index record/i;

/** The reason a write to the library failed, naming the likely cause first. */
export function storageFailureText(err: unknown): string {
  const name = err instanceof Error ? err.name : '';
  const msg = err instanceof Error ? err.message : String(err);
  if (name === 'QuotaExceededError' || FULL.test(msg)) return `the library could not be written — the disk may be full (${msg})`;
  return `the library could not be written (${msg})`;
}
