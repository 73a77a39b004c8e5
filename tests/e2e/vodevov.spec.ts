// The Vodevov Engine against the fake search endpoint and relays: results
// labelled by site, failures said as such, hostile pages running nothing,
// and snapshots stored only when they are pages.
import type { Page } from '@playwright/test';
import { test, expect, openApp, setScenario, requestsOf, consoleLines, opened, watchAnswersRead, ORIGIN } from './helpers.ts';

async function crawl(page: Page, query: string): Promise<void> {
  await page.locator('#nav-vodevov').click();
  await page.locator('#vodevovQuery').fill(query);
  await page.locator('#vodevovQuery').press('Enter');
}

const status = (page: Page) => page.locator('#vodevovStatus');
const results = (page: Page) => page.locator('#vodevovResults');
const cards = (page: Page) => page.locator('#vodevovResults .result-card');
const papers = (page: Page) =>
  page.evaluate(() => (window as any).__lumeo.readAllPapers()) as Promise<Array<Record<string, any>>>;

test('a Persian query lists six results labelled by site, through relay 1 only; the cards save and open outside', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  const statuses: string[] = [];
  await page.exposeFunction('__noteStatus', (t: string) => statuses.push(t));
  await page.evaluate(() => {
    const line = document.getElementById('vodevovStatus')!;
    new MutationObserver((records) => {
      for (const r of records)
        (window as any).__noteStatus(
          Array.from(r.addedNodes, (n) => n.textContent)
            .join('')
            .trim(),
        );
    }).observe(line, { childList: true });
  });
  await crawl(page, 'شعر حافظ');
  await expect(status(page)).toHaveText('Vodevov Engine finished.');
  expect(statuses).toEqual(['Activating Proxy Tunnel...', 'Fetching HTML...', 'Parsing Results...', 'Vodevov Engine finished.']);

  await expect(cards(page)).toHaveCount(6);
  expect(await cards(page).locator('.result-source').allTextContents()).toEqual([
    'sid.ir',
    'Ganjoor',
    'Noormags',
    'Magiran',
    'sid.ir',
    'Persian Web',
  ]);
  // Titles spread over lines with <b> come out as one line of text; the ZWNJ of "پژوهش‌های" stays.
  await expect(cards(page).nth(0).locator('.result-title')).toHaveText('تحلیل شعر حافظ در پژوهش\u200Cهای ادبی', {
    useInnerText: false,
  });
  await expect(cards(page).nth(0).locator('.vodevov-snippet')).toHaveText(
    'این مقاله به بررسی شعر حافظ می\u200Cپردازد و ساختار غزل را نشان می\u200Cدهد.',
  );
  await expect(cards(page).nth(2).locator('.vodevov-snippet')).toHaveText('No preview.');
  expect(
    await cards(page)
      .locator('.vodevov-open')
      .evaluateAll((as) => as.map((a) => a.getAttribute('href'))),
  ).toEqual([
    'https://www.sid.ir/paper/51234/fa',
    'https://ganjoor.net/hafez/ghazal/sh1',
    'https://www.noormags.ir/view/fa/articlepage/1122',
    'https://www.magiran.com/p2233445',
    'https://www.sid.ir/journal/88?from=magiran&section=2',
    'https://blog.example.org/%D8%AD%D8%A7%D9%81%D8%B8',
  ]);
  expect((await consoleLines(page)).filter((l) => l.includes('Vodevov'))).toEqual(['SYS: Vodevov Crawl: شعر حافظ']);

  const reqs = await requestsOf(tid);
  expect(reqs.filter((r) => r.service === 'relay1')).toHaveLength(1);
  expect(reqs.filter((r) => r.service === 'relay2')).toHaveLength(0);
  const ddg = reqs.filter((r) => r.service === 'ddg');
  expect(ddg).toHaveLength(1);
  expect(new URLSearchParams(ddg[0].search).get('q')).toBe(
    'شعر حافظ site:sid.ir OR site:ganjoor.net OR site:noormags.ir OR site:magiran.com',
  );

  await cards(page).nth(1).getByRole('link', { name: 'Open Source' }).click();
  await expect.poll(() => opened(page)).toEqual(['https://ganjoor.net/hafez/ghazal/sh1']);

  // A saved result shows "In library" instead of its button; the card without a snippet stores "No preview.".
  await cards(page).nth(2).getByRole('button', { name: 'Add to Library' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Saved to Library!');
  await expect(cards(page).nth(2).locator('.in-library-mark')).toBeVisible();
  await expect(cards(page).nth(2).getByRole('button', { name: 'Add to Library' })).toBeHidden();
  await expect(cards(page).nth(1).locator('.in-library-mark')).toBeHidden();
  expect(await papers(page)).toHaveLength(1);
  const [p] = await papers(page);
  expect(p.id).toMatch(/^SIM-[0-9a-z]{9}$/);
  expect(p).toMatchObject({
    title: 'نقد ادبی دیوان حافظ',
    author: 'Vodevov Result',
    year: new Date().getFullYear(),
    venue: 'Noormags',
    abstract: 'No preview.',
    source: 'Noormags',
    pdf: 'https://www.noormags.ir/view/fa/articlepage/1122',
  });
  // The same search again: the result is known by its address, though its card has a new id.
  await page.evaluate(() => document.getElementById('vodevovResults')!.replaceChildren());
  await crawl(page, 'شعر حافظ');
  await expect(cards(page)).toHaveCount(6);
  await expect(status(page)).toHaveText('Vodevov Engine finished.');
  await expect(cards(page).nth(2).locator('.in-library-mark')).toBeVisible();
  await expect(cards(page).locator('.in-library-mark:visible')).toHaveCount(1);
  // Deleted from the library, the result can be added again.
  await page.evaluate((id) => (window as any).__lumeo.deletePaper(id), p.id);
  await expect(cards(page).nth(2).getByRole('button', { name: 'Add to Library' })).toBeVisible();

  // An empty query does nothing.
  await page.locator('#vodevovQuery').fill('');
  await page.locator('#btnVodevov').click();
  expect((await consoleLines(page)).filter((l) => l.includes('Vodevov'))).toHaveLength(2);
});

test('no results, a robot check and a relay refusal are each said as such; the word "anomaly" in results is no robot check', async ({
  page,
  tid,
}) => {
  await openApp(page, tid, {
    scenario: { ddgByQuery: { nothing: 'none', robots: 'robot', 'anomaly detection': 'anomaly-detection' } },
  });

  await crawl(page, 'nothing');
  await expect(status(page)).toHaveText('No results.');
  await expect(results(page).locator('.alert-warning')).toHaveText('No results.');

  await crawl(page, 'robots');
  await expect(status(page)).toHaveText('Failed!');
  await expect(results(page).locator('.alert-warning')).toHaveText(
    'The search engine asked for a human check. Wait a few minutes and try again.',
  );

  // The word "anomaly" in results is no robot check.
  await crawl(page, 'anomaly detection');
  await expect(status(page)).toHaveText('Vodevov Engine finished.');
  await expect(cards(page)).toHaveCount(2);

  await setScenario(tid, { relay1: 429 });
  await crawl(page, 'nothing');
  await expect(status(page)).toHaveText('Failed!');
  await expect(results(page).locator('.alert-danger')).toHaveText('Crawling failed.');
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual([
    'ERR: Crawling failed: the relay answered with status 429',
  ]);
  expect((await requestsOf(tid)).filter((r) => r.service === 'relay2')).toHaveLength(0);
});

test('a relay that never answers ends as a failure after 30 s', async ({ page, tid }) => {
  await page.clock.install();
  await openApp(page, tid, { scenario: { relay1: 'hang' } });
  await crawl(page, 'شعر');
  await expect(status(page)).toHaveText('Fetching HTML...');
  await expect.poll(async () => (await requestsOf(tid)).filter((r) => r.service === 'relay1').length).toBe(1);
  await page.clock.runFor(29_000);
  await expect(status(page)).toHaveText('Fetching HTML...');
  await page.clock.runFor(1_500);
  await expect(status(page)).toHaveText('Failed!');
  await expect(results(page).locator('.alert-danger')).toHaveText('Crawling failed.');
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual(['ERR: Timed out after 30 s']);
});

test('only the newest search started is drawn', async ({ page, tid }) => {
  await openApp(page, tid, {
    scenario: { delayByQuery: { slow: 2000 }, ddgByQuery: { slow: 'results', fast: 'anomaly-detection' } },
  });
  const answersRead = await watchAnswersRead(page);
  await crawl(page, 'slow');
  await page.locator('#vodevovQuery').fill('fast');
  await page.locator('#vodevovQuery').press('Enter');
  await expect(cards(page)).toHaveCount(2);
  await expect.poll(async () => (await requestsOf(tid)).filter((r) => r.service === 'ddg').length).toBe(2);
  // The slow answer read: its search has ended, and whatever it would draw is drawn.
  await expect.poll(() => answersRead('slow'), { timeout: 10_000 }).toBe(1);
  await expect(cards(page)).toHaveCount(2);
  await expect(status(page)).toHaveText('Vodevov Engine finished.');
});

test('a hostile result page runs nothing and loads nothing; script links are not offered', async ({ page, tid }) => {
  const foreign: string[] = [];
  page.on('request', (r) => {
    if (!r.url().startsWith(ORIGIN)) foreign.push(r.url());
  });
  const dialogs: string[] = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    void d.dismiss();
  });
  await openApp(page, tid, { scenario: { ddg: 'hostile' } });
  await crawl(page, 'x');
  await expect(status(page)).toHaveText('Vodevov Engine finished.');
  await expect(cards(page)).toHaveCount(1);
  await expect(cards(page).locator('.result-title')).toHaveText('<img src=x onerror="window.top.__pwned=\'title\'"> عنوان');
  await expect(cards(page).locator('.vodevov-snippet')).toContainText("<script>window.top.__pwned='snippet'</script> خلاصه");
  // Nothing more happens: a script or load let through would have run or been asked for within this time.
  await page.waitForTimeout(300);
  expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
  expect(dialogs).toEqual([]);
  expect(foreign).toEqual([]);
  expect(
    await page.locator('#vodevovResults img, #vodevovResults svg, #vodevovResults iframe, #vodevovResults script').count(),
  ).toBe(0);
});

const SID_PAGE = 'https://www.sid.ir/paper/51234/fa';

test('a snapshot stores the page without its scripts, with the address as text in its notes', async ({ page, tid }) => {
  const body =
    '<!doctype html><html><head><meta charset="utf-8"><title>SID</title><script src="https://evil.example/a.js"></script></head>' +
    '<body><h1>مقاله</h1><script>\nwindow.top.__pwned = 1;\n</script><p>متن</p><SCRIPT>kept()</SCRIPT><img src=x onerror="window.top.__pwned=2"></body></html>';
  // The fifth result's address holds "&section=".
  const address = 'https://www.sid.ir/journal/88?from=magiran&section=2';
  await openApp(page, tid, { scenario: { remotePages: { [address]: { body } } } });
  await crawl(page, 'شعر حافظ');
  await cards(page).nth(4).getByRole('button', { name: 'Snapshot' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Snapshot Saved to Library!');
  const [snap] = await papers(page);
  expect(snap.id).toMatch(/^WAYBACK-[0-9a-z]{9}$/);
  expect(snap).toMatchObject({
    title: '[SNAPSHOT] فهرست مقالات نشریه',
    author: 'Vodevov Wayback',
    year: new Date().getFullYear(),
    venue: 'Offline Cache',
    abstract: `Cached HTML snapshot of ${address}`,
    source: 'Wayback',
    status: 'analyzed',
    tags: 'snapshot, offline',
    notes: 'Original URL: https://www.sid.ir/journal/88?from=magiran&amp;section=2',
    cachedHTML:
      '<!doctype html><html><head><meta charset="utf-8"><title>SID</title></head>' +
      '<body><h1>مقاله</h1><p>متن</p><SCRIPT>kept()</SCRIPT><img src=x onerror="window.top.__pwned=2"></body></html>',
  });
  expect(typeof snap.timestamp).toBe('number');
  // Saving the notes unchanged keeps the address as it was.
  await page.locator('#nav-library').click();
  await page.locator('.lib-row').first().click();
  await expect(page.locator(`#richNote-${snap.id}`)).toHaveText(`Original URL: ${address}`);
  await page.getByRole('button', { name: 'Save Notes' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Notes Saved');
  await expect
    .poll(async () => (await papers(page))[0].notes)
    .toBe('Original URL: https://www.sid.ir/journal/88?from=magiran&amp;section=2');
  expect((await requestsOf(tid)).filter((r) => r.service === 'relay2')).toHaveLength(0);
});

test('a snapshot is refused for a relay error, a PDF and an empty page; a windows-1256 page is decoded', async ({
  page,
  tid,
}) => {
  // "سلام دنيا" in windows-1256 (its 0xED is the Arabic yeh, U+064A).
  const cp1256 = Buffer.concat([
    Buffer.from('<html><head><meta charset="windows-1256"></head><body>'),
    Buffer.from([0xd3, 0xe1, 0xc7, 0xe3, 0x20, 0xcf, 0xe4, 0xed, 0xc7]),
    Buffer.from('</body></html>'),
  ]);
  await openApp(page, tid);
  await crawl(page, 'شعر حافظ');
  await expect(cards(page)).toHaveCount(6);
  const snapshot = async (answer: Record<string, unknown>) => {
    await setScenario(tid, { remotePages: { [SID_PAGE]: answer } });
    await page.evaluate(() => (document.getElementById('toastMsg')!.textContent = ''));
    await cards(page).nth(0).getByRole('button', { name: 'Snapshot' }).click();
  };
  await snapshot({ status: 429, type: 'text/html', body: '<html>Too many</html>' });
  await expect(page.locator('#toastMsg')).toHaveText('Snapshot failed.');
  await snapshot({ type: 'application/pdf', body: '%PDF-1.7' });
  await expect(page.locator('#toastMsg')).toHaveText('Snapshot failed.');
  await snapshot({ body: '' });
  await expect(page.locator('#toastMsg')).toHaveText('Snapshot failed.');
  expect(await papers(page)).toHaveLength(0);
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual([
    `ERR: Snapshot of ${SID_PAGE} failed: the relay answered with status 429`,
    `ERR: Snapshot of ${SID_PAGE} failed: the answer is not a web page (application/pdf)`,
    `ERR: Snapshot of ${SID_PAGE} failed: the page is empty`,
  ]);
  await snapshot({ type: 'text/html', base64: cp1256.toString('base64') });
  await expect(page.locator('#toastMsg')).toHaveText('Snapshot Saved to Library!');
  expect((await papers(page))[0].cachedHTML).toBe(
    '<html><head><meta charset="windows-1256"></head><body>سلام دن\u064Aا</body></html>',
  );
});
