// The one place a stored web page is shown. The page is display material
// only, and shown offline: it goes into a sandboxed frame without any
// permission (no scripts, an origin of its own), and its document starts with
// a content-security policy that allows no network at all (inline styles,
// data: images and fonts only). The window holding the frame carries the same
// policy, which the frame's document also inherits.

export const SNAPSHOT_POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:";

const POLICY_META = `<meta http-equiv="Content-Security-Policy" content="${SNAPSHOT_POLICY}">`;

/** The stored page with the policy as the first thing its document reads (after a doctype, which must stay first). */
export function inertSnapshotHtml(html: string): string {
  const doctype = /^\s*<!doctype[^>]*>/i.exec(html);
  if (!doctype) return POLICY_META + html;
  return doctype[0] + POLICY_META + html.slice(doctype[0].length);
}

/** Opens a window showing `html` in the inert frame, titled `title`. */
export function openSnapshotWindow(title: string, html: string): void {
  const w = window.open('', '_blank');
  if (!w) return;
  const doc = w.document;
  doc.open();
  doc.write(`<!DOCTYPE html><html><head><meta charset="utf-8">${POLICY_META}<title></title></head><body></body></html>`);
  doc.close();
  doc.title = title;
  const style = doc.createElement('style');
  style.textContent = 'html,body{margin:0;height:100%;}iframe{border:0;width:100%;height:100%;display:block;}';
  doc.head.append(style);
  const frame = doc.createElement('iframe');
  frame.setAttribute('sandbox', '');
  frame.setAttribute('referrerpolicy', 'no-referrer');
  frame.srcdoc = inertSnapshotHtml(html);
  doc.body.append(frame);
}
