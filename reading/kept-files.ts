// Kept files: PDFs the host keeps in the app's data folder, named by the
// SHA-256 of their bytes. The page asks for them by that id only; bytes cross
// the bridge as base64. Without a host that keeps files (a plain browser) the
// reader works as before and keeps nothing.

interface AttachmentsHost {
  put(data: string): Promise<string>;
  get(id: string): Promise<string>;
  remove(id: string): Promise<void>;
}

function host(): AttachmentsHost | null {
  const h = (window as { __HOST__?: { attachments?: AttachmentsHost } }).__HOST__;
  return h?.attachments ?? null;
}

/** Whether this window's host keeps files. */
export function keepsFiles(): boolean {
  return host() !== null;
}

/** The SHA-256 of `bytes` as lowercase hex, as the host names the kept file. */
export async function contentHash(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

function toBase64(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => {
      const url = String(r.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    r.onerror = () => reject(r.error ?? new Error('could not read the file'));
    r.readAsDataURL(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  });
}

function fromBase64(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

function hostError(err: unknown): Error {
  return new Error(err instanceof Error ? err.message : String(err));
}

/** Keeps `bytes`; resolves to the kept file's id. A refusal (a full disk) rejects with the host's text. */
export async function keepBytes(bytes: Uint8Array): Promise<string> {
  const h = host();
  if (!h) throw new Error('This window cannot keep files.');
  const data = await toBase64(bytes);
  try {
    return await h.put(data);
  } catch (err) {
    throw hostError(err);
  }
}

/** The bytes of kept file `id`. */
export async function readKept(id: string): Promise<Uint8Array> {
  const h = host();
  if (!h) throw new Error('This window cannot open kept files.');
  try {
    return fromBase64(await h.get(id));
  } catch (err) {
    throw hostError(err);
  }
}

/** Removes kept file `id`. */
export async function removeKept(id: string): Promise<void> {
  const h = host();
  if (!h) return;
  try {
    await h.remove(id);
  } catch (err) {
    throw hostError(err);
  }
}
