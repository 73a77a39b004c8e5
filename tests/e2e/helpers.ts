// Shared end-to-end helpers: a fresh Workspace per test, pointed at the fake
// services, with a host double that records every open request.
import { test as base, expect, type Page } from '@playwright/test';

export const PORT = Number(process.env.E2E_PORT ?? 4780);
export const ORIGIN = `http://127.0.0.1:${PORT}`;

/** The host's open pattern, applied by the double as the host applies it. */
export const OPEN_PATTERN = '^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+';
export const OPEN_REFUSAL = `Scoped command argument at position 0 was found, but failed regex validation ${OPEN_PATTERN}`;

export interface AppOptions {
  /** Leave `__HOST__` undefined, as in a plain browser. */
  noHost?: boolean;
  /** Scenario for this test's fake services. */
  scenario?: Record<string, unknown>;
  /** Extra settings overrides. */
  settings?: Record<string, string>;
  /** Give the host double kept files, held in the tab's session storage so they outlive a reload. */
  keepsFiles?: boolean;
}

export function serviceSettings(testId: string): Record<string, string> {
  const base = `${ORIGIN}/t/${testId}`;
  return {
    semanticScholar: `${base}/s2`,
    crossref: `${base}/crossref`,
    duckduckgo: `${base}/ddg`,
    relay1: `${base}/relay1`,
    relay2: `${base}/relay2`,
  };
}

export async function setScenario(testId: string, scenario: Record<string, unknown>): Promise<void> {
  const r = await fetch(`${ORIGIN}/__scenario/${testId}`, { method: 'POST', body: JSON.stringify(scenario) });
  if (!r.ok) throw new Error(`scenario not set: ${r.status}`);
}

export async function requestsOf(testId: string): Promise<Array<{ service: string; path: string; search: string; url: string }>> {
  return (await fetch(`${ORIGIN}/__requests/${testId}`)).json();
}

/** Opens a fresh Workspace (fresh storage per test through the test's own context). */
export async function openApp(page: Page, testId: string, opts: AppOptions = {}): Promise<void> {
  if (opts.scenario) await setScenario(testId, opts.scenario);
  const settings = { ...serviceSettings(testId), ...(opts.settings ?? {}) };
  await page.addInitScript(
    ({ settings, pattern, refusal, noHost, keepsFiles }) => {
      (window as any).__LUMEO_SETTINGS__ = settings;
      (window as any).__opened = [];
      if (noHost) return;
      const re = new RegExp(pattern);
      (window as any).__HOST__ = {
        shell: {
          open(path: string) {
            if (!re.test(path)) return Promise.reject(refusal);
            (window as any).__opened.push(path);
            return Promise.resolve();
          },
        },
      };
      if (!keepsFiles) return;
      // As the host does: named by the SHA-256 of the bytes, reached by that id only.
      const key = (id: string) => `kept:${id}`;
      (window as any).__HOST__.attachments = {
        async put(data: string) {
          const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
          const id = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
          sessionStorage.setItem(key(id), data);
          return id;
        },
        async get(id: string) {
          if (!/^[0-9a-f]{64}$/.test(id)) throw "invalid arguments for attachments.get: id must be a kept file's id";
          const data = sessionStorage.getItem(key(id));
          if (data === null) throw 'the kept file is missing';
          return data;
        },
        async remove(id: string) {
          sessionStorage.removeItem(key(id));
        },
      };
    },
    { settings, pattern: OPEN_PATTERN, refusal: OPEN_REFUSAL, noHost: !!opts.noHost, keepsFiles: !!opts.keepsFiles },
  );
  await page.goto(`${ORIGIN}/page/home.html`);
  await expect(page.locator('#view-search')).toBeVisible();
}

/** The ids of the files the host double keeps. */
export function keptFiles(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    Object.keys(sessionStorage)
      .filter((k) => k.startsWith('kept:'))
      .map((k) => k.slice(5)),
  );
}

/** Addresses the host double was asked to open. */
export function opened(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as any).__opened as string[]);
}

/** The console's lines as "KIND: message" texts, oldest first. */
export function consoleLines(page: Page): Promise<string[]> {
  return page.$$eval('#debugLog .log-line', (els) =>
    els.map((el) => `${el.querySelector('.log-kind')!.textContent} ${el.querySelector('.log-msg')!.textContent}`),
  );
}

/**
 * Starts counting, in the page, the answers whose body has been read as text;
 * returns how many of those read so far have `part` in their address. A test of
 * a superseded request waits on it: once the answer is read, the page has
 * handled it (the rest of that handling runs before the test's next look).
 */
export async function watchAnswersRead(page: Page): Promise<(part: string) => Promise<number>> {
  await page.evaluate(() => {
    const read: string[] = ((window as any).__answersRead = []);
    const text = Response.prototype.text;
    Response.prototype.text = async function (this: Response) {
      const body = await text.call(this);
      read.push(this.url);
      return body;
    };
  });
  return (part) => page.evaluate((p) => ((window as any).__answersRead as string[]).filter((u) => u.includes(p)).length, part);
}

/** A test id safe to use in a URL path. */
export function idOf(testId: string): string {
  return testId.replace(/[^a-zA-Z0-9_-]/g, '_');
}

export const test = base.extend<{ tid: string }>({
  tid: async ({}, use, info) => {
    await use(idOf(info.testId));
  },
});
export { expect };
