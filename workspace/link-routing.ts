// Hands outside links to the host's open operation so they open in the
// default browser rather than inside the Workspace window.

import { doiHost } from './settings.ts';

type OpenFn = (path: string) => Promise<unknown>;

/** The four tests the routing makes on a link, all case-sensitive. */
export function classifyLink(address: string, target: string | null, doi: string) {
  const web = address.startsWith('http://') || address.startsWith('https://');
  const newWindow = target === '_blank';
  const isDoi = doi !== '' && address.includes(doi);
  const local = address.includes('localhost') || address.includes('127.0.0.1') || address.includes('lumeo');
  return { web, newWindow, isDoi, local, claim: web && (newWindow || isDoi) && !local };
}

/** Installs the capture-phase click rule; the open operation is looked up once, now. */
export function installLinkRouting(): void {
  const host = (window as unknown as { __HOST__?: { shell?: { open?: unknown } } }).__HOST__;
  const rawOpen = host?.shell?.open;
  const open: OpenFn | null = typeof rawOpen === 'function' ? (p: string) => (rawOpen as OpenFn).call(host!.shell, p) : null;
  const doi = doiHost();
  document.addEventListener(
    'click',
    async (e: MouseEvent) => {
      const start = e.target instanceof Element ? e.target : null;
      const link = start?.closest('a');
      if (!link) return;
      const raw = link.getAttribute('href');
      if (!raw) return;
      const address = link.href;
      if (!address) return;
      if (!classifyLink(address, link.getAttribute('target'), doi).claim) return;
      e.preventDefault();
      if (open) {
        // A refusal is not caught here: it reaches the rejection trap.
        await open(address);
      } else {
        window.open(address, '_blank');
      }
    },
    true,
  );
}
