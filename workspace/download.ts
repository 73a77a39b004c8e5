// Downloads of in-memory data, with their outcome.
//
// The page hands a blob to the engine's download facility. Inside the host,
// the host (whose bridge object says `reportsDownloads: true`) reports each
// download's outcome back to the page as a
// "lumeo-download" event on `window`, with detail
// `{ suggested, file, ok, error }` (`suggested` is the name the page asked
// for, `file` the name written, which differs when a file of that name
// already existed). Without a host (a plain browser) the engine gives no
// outcome, so the download counts as written once it has been handed over.

export type DownloadOutcome = { ok: true; file: string } | { ok: false; error: string };

interface HostReport {
  suggested?: unknown;
  file?: unknown;
  ok?: unknown;
  error?: unknown;
}

const pending = new Map<string, Array<(o: DownloadOutcome) => void>>();
let listening = false;

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener('lumeo-download', (e) => {
    const d = ((e as CustomEvent).detail ?? {}) as HostReport;
    const name = String(d.suggested ?? '');
    const waiters = pending.get(name);
    const resolve = waiters?.shift();
    if (waiters && !waiters.length) pending.delete(name);
    if (!resolve) return;
    resolve(
      d.ok === true ? { ok: true, file: String(d.file ?? name) } : { ok: false, error: String(d.error ?? 'unknown reason') },
    );
  });
}

// Only a host that says so reports outcomes; a page without one (or a test double) gets none.
function hostReports(): boolean {
  const host = (window as unknown as { __HOST__?: { reportsDownloads?: unknown } }).__HOST__;
  return typeof host === 'object' && host !== null && host.reportsDownloads === true;
}

/** Hands `blob` to the engine as a download named `name`; resolves with what became of it. */
export function downloadBlob(blob: Blob, name: string): Promise<DownloadOutcome> {
  listen();
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.hidden = true;
  const outcome = hostReports()
    ? new Promise<DownloadOutcome>((resolve) => {
        const list = pending.get(name) ?? [];
        list.push(resolve);
        pending.set(name, list);
      })
    : Promise.resolve<DownloadOutcome>({ ok: true, file: name });
  document.body.append(a);
  a.click();
  a.remove();
  // The engine reads the blob after this task; release it once the download surely has it.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
  return outcome;
}
