// The relay chain as Global Search uses it for Semantic Scholar, against
// fake relays that fail in the ways public relays do.
import type { Page } from '@playwright/test';
import { test, expect, openApp, setScenario, requestsOf, consoleLines } from './helpers.ts';

async function search(page: Page, query: string): Promise<void> {
  await page.locator('#searchQuery').fill(query);
  await page.locator('#searchQuery').press('Enter');
  await expect(page.locator('.search-waiting')).toHaveCount(0, { timeout: 10_000 });
}

// The query a relay request carried inside its encoded target.
function queryOf(r: { service: string; url: string }): string | null {
  const encoded = r.service === 'relay1' ? r.url.replace(/^\/\?/, '') : r.url.replace(/^\/raw\?url=/, '');
  return new URL(decodeURIComponent(encoded)).searchParams.get('query');
}

test('relay 1 failing in each way hands over to relay 2; a JSON answer from relay 1 ends the chain', async ({ page, tid }) => {
  await openApp(page, tid, { scenario: { crossref: 'works-empty' } });
  const CASES: Array<[relay1: unknown, relay2: unknown, s2Badge: string, relay2Asked: boolean]> = [
    ['pass', 'pass', 'ok: Semantic Scholar', false],
    [429, 'pass', 'ok: Semantic Scholar', true],
    [500, 'pass', 'ok: Semantic Scholar', true],
    ['html', 'pass', 'ok: Semantic Scholar', true],
    ['text', 'pass', 'ok: Semantic Scholar', true],
    ['down', 'pass', 'ok: Semantic Scholar', true],
    ['null', 'pass', 'err: Semantic Scholar (Limit)', false],
    [429, 'html', 'err: Semantic Scholar (Limit)', true],
  ];
  for (const [i, [relay1, relay2, s2Badge, relay2Asked]] of CASES.entries()) {
    const what = `relay 1 answering ${JSON.stringify(relay1)}, relay 2 ${JSON.stringify(relay2)}`;
    await setScenario(tid, { relay1, relay2 });
    const query = `relay case ${i}`;
    await search(page, query);
    await expect(page.locator('#apiStatusBar .api-status').first(), what).toHaveText(s2Badge.replace(/^\w+: /, ''));
    await expect(page.locator('#apiStatusBar .api-status').first(), what).toHaveClass(
      s2Badge.startsWith('ok') ? /api-ok/ : /api-err/,
    );
    const mine = (await requestsOf(tid)).filter((r) => r.service.startsWith('relay') && queryOf(r) === query);
    // The engine itself may resend a GET whose connection dropped; what counts is which relays were asked, in order.
    expect([...new Set(mine.map((r) => r.service))], what).toEqual(relay2Asked ? ['relay1', 'relay2'] : ['relay1']);
    await expect(page.locator('#searchResults .result-card'), what).toHaveCount(s2Badge.startsWith('ok') ? 15 : 0);
  }
  // Failures of single relays, and of both, are silent.
  const lines = (await consoleLines(page)).filter((l) => !l.startsWith('SYS'));
  expect(lines.filter((l) => !l.startsWith('INFO'))).toEqual([]);
  await expect(page.locator('#liveToast')).toBeHidden();
});

test('a query with spaces, "&", "?", "#" and Persian letters reaches both services as typed', async ({ page, tid }) => {
  await openApp(page, tid);
  const query = '  a&b? c=d #1 ü تحلیل  ';
  await search(page, query);
  const got = await requestsOf(tid);
  const received = (service: string) =>
    got.filter((r) => r.service === service).map((r) => new URLSearchParams(r.search).get('query'));
  expect(received('s2')).toEqual([query]);
  expect(received('crossref')).toEqual([query]);
  expect((await consoleLines(page)).at(-2)).toBe(`INFO: Searching Global Index: ${query}`);
});
