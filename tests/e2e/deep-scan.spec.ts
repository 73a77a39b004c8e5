// Deep Scan against the fake Semantic Scholar lookup.
import type { Page } from '@playwright/test';
import { test, expect, openApp, setScenario, requestsOf } from './helpers.ts';

const S2_FIRST = '364f41481d962e90a4fef1d545207aac3512ddee'; // first Semantic Scholar result
const S2_SECOND = 'eaac5433ceeab8d93c3f2eb36f3bffdc915d8086'; // a paper the lookup does not know
const FIELDS =
  'title,abstract,venue,year,authors,externalIds,url,openAccessPdf,citationCount,referenceCount,influentialCitationCount';

async function search(page: Page, query: string): Promise<void> {
  await page.locator('#searchQuery').fill(query);
  await page.locator('#searchQuery').press('Enter');
  await expect(page.locator('.search-waiting')).toHaveCount(0, { timeout: 10_000 });
}

// The kit ignores Escape while the dialog is still fading in; it takes focus once shown.
async function escape(page: Page): Promise<void> {
  const dialog = page.locator('#deepScanModal');
  await expect(dialog).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
}

const cards = (page: Page) => page.locator('#searchResults .result-card');
const readAll = (page: Page) => page.evaluate(() => (window as any).__lumeo.readAllPapers());
const lookups = async (tid: string) =>
  (await requestsOf(tid)).filter((r) => r.service === 's2' && r.path !== '/graph/v1/paper/search');

async function expectView(page: Page, v: { title: string; badges: string[]; abstract: string; facts: string }) {
  const body = page.locator('#deepScanBody');
  await expect(body.locator('h5')).toHaveText(v.title);
  await expect(body.locator('.badge')).toHaveText(v.badges);
  // Inner text, so the line breaks between the labelled parts read as spaces.
  await expect(body.locator('.deep-abstract')).toHaveText(`Abstract: ${v.abstract}`, { useInnerText: true });
  await expect(body.locator('.deep-facts')).toHaveText(v.facts, { useInnerText: true });
}

test('a Semantic Scholar result is looked up by its id, shown enriched and saved over the earlier Paper', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await search(page, 'citation networks');
  const card = cards(page).first();
  await card.getByRole('button', { name: 'Library' }).click();
  await expect.poll(async () => (await readAll(page)).length).toBe(1);
  // The user has started reading it and taken a note.
  await page.evaluate(
    (id) => (window as any).__lumeo.updatePaperFields(id, { status: 'reading', notes: '<p>mine</p>' }),
    `S2-${S2_FIRST}`,
  );

  await card.getByRole('button', { name: 'Deep Scan' }).click();
  const dialog = page.locator('#deepScanModal');
  await expect(dialog).toBeVisible();
  await expect(dialog.locator('.modal-title')).toHaveText('Deep Knowledge Scan');
  await expectView(page, {
    title: 'Citation Networks in Persian Scholarly Publishing',
    badges: ['2020', 'Scientometrics (Springer)', '125 Citations'],
    abstract:
      'We map the citation network of Persian-language journals between 2000 and 2019, compare it with English-language venues and trace how regional work is cited abroad.',
    facts: 'Authors: Leila Rahimi, Omid Karimi, Hamid Sadeghi Ref Count: 48 | Influential: 9',
  });
  // By paperId although the result also has a DOI, through relay 1 only.
  const got = await lookups(tid);
  expect(got.map((r) => [r.path, new URLSearchParams(r.search).get('fields')])).toEqual([
    [`/graph/v1/paper/${S2_FIRST}`, FIELDS],
  ]);
  expect((await requestsOf(tid)).filter((r) => r.service === 'relay2')).toEqual([]);

  const save = page.getByRole('button', { name: 'Add Enriched to Library' });
  await expect(save).toBeEnabled();
  await save.click();
  await expect(dialog).toBeHidden();
  await expect(page.locator('#toastMsg')).toHaveText('Saved to Library!');
  await expect.poll(async () => (await readAll(page))[0]?.url).toBe(`https://www.semanticscholar.example/paper/${S2_FIRST}`);
  const papers = await readAll(page);
  expect(papers).toHaveLength(1);
  expect(papers[0]).toMatchObject({
    id: `S2-${S2_FIRST}`,
    paperId: S2_FIRST,
    title: 'Citation Networks in Persian Scholarly Publishing',
    author: 'Leila Rahimi',
    year: 2020,
    venue: 'Scientometrics (Springer)',
    citations: 125,
    pdf: 'https://arxiv.example/pdf/2001.01234v2.pdf',
    doi: '10.5555/s2.2020.001',
    source: 'Semantic Scholar',
    // The enriched candidate carries no status or notes of its own, so the stored ones stay.
    status: 'reading',
    tags: '',
    notes: '<p>mine</p>',
  });
});

test('a Crossref result is looked up by DOI; missing data and unknown papers are reported in the dialog', async ({
  page,
  tid,
}) => {
  await openApp(page, tid, {
    scenario: { crossrefByQuery: { 'no doi': 'works-without-doi' }, s2SearchByQuery: { 'no doi': 'search-none' } },
  });
  await search(page, 'citation networks');
  const dialog = page.locator('#deepScanModal');
  const body = page.locator('#deepScanBody');
  const save = page.getByRole('button', { name: 'Add Enriched to Library' });

  // Crossref: the DOI's "/" stays a path separator; an answer without an
  // abstract and with a count of 0 keeps the candidate's.
  await cards(page).nth(15).getByRole('button', { name: 'Deep Scan' }).click();
  await expectView(page, {
    title: 'Open Citations and the Crossref Graph',
    badges: ['2015', 'Learned Publishing', '77 Citations'],
    abstract: 'Abstract not typically provided by Crossref API.',
    facts: 'Authors: Ali Hosseini, Maryam Shirazi Ref Count: 0 | Influential: 0',
  });
  expect((await lookups(tid)).map((r) => r.path)).toEqual(['/graph/v1/paper/DOI:10.5555/cr.2013.001']);
  await save.click();
  await expect(dialog).toBeHidden();
  await expect.poll(async () => (await readAll(page)).length).toBe(1);
  expect((await readAll(page))[0]).toMatchObject({
    id: 'CR-10.5555/cr.2013.001',
    citations: 77,
    pdf: null,
    url: expect.stringMatching(/^https:\/\/www\.semanticscholar\.example\/paper\//),
    status: 'toread',
    tags: '',
    notes: '',
  });

  // An unknown paper answered with 404 by the service: no data.
  await cards(page).nth(1).getByRole('button', { name: 'Deep Scan' }).click();
  await expect(body.locator('.alert-warning')).toHaveText('Deep Scan returned no data. Try again or check network.');
  await expect(save).toBeDisabled();
  await dialog.locator('.modal-footer').getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toBeHidden();

  // The same paper answered with an error object and a success status: the candidate's own values.
  await setScenario(tid, { s2PaperNotFoundStatus: 200 });
  await cards(page).nth(1).getByRole('button', { name: 'Deep Scan' }).click();
  await expectView(page, {
    title: 'Graph Methods for Literature Discovery',
    badges: ['2021', 'Journal of Informetrics', '85 Citations'],
    abstract: 'A survey of graph-based methods that help researchers find related work.',
    facts: 'Authors: Unknown Ref Count: 0 | Influential: 0',
  });
  await expect(save).toBeEnabled();
  await escape(page);
  // The 404 passed both relays (two lookups); the error object ended at relay 1.
  expect((await lookups(tid)).map((r) => r.path).slice(1)).toEqual(Array(3).fill(`/graph/v1/paper/${S2_SECOND}`));

  // A result with neither a Semantic Scholar id nor a DOI: nothing is asked.
  await search(page, 'no doi');
  await cards(page).first().getByRole('button', { name: 'Deep Scan' }).click();
  await expect(body.locator('.alert-danger')).toHaveText('Cannot Deep Scan: No S2 ID or DOI found.');
  await expect(save).toBeDisabled();
  expect(await lookups(tid)).toHaveLength(4);
});

test('overlapping scans: the last to finish fills the dialog, and the save button follows what it shows', async ({
  page,
  tid,
}) => {
  await openApp(page, tid, { scenario: { delayByPaper: { [S2_FIRST]: 4000, [S2_SECOND]: 3000 } } });
  await search(page, 'citation networks');
  const dialog = page.locator('#deepScanModal');
  const save = page.getByRole('button', { name: 'Add Enriched to Library' });

  // Scan the first result (answered after 4 s), close the dialog, and scan a
  // paper the lookup does not know (its 404 passes both relays, 3 s each).
  await cards(page).nth(0).getByRole('button', { name: 'Deep Scan' }).click();
  await escape(page);
  await cards(page).nth(1).getByRole('button', { name: 'Deep Scan' }).click();
  await expect(page.locator('#deepScanBody')).toContainText('Querying Semantic Graph...');
  await expect(save).toBeDisabled();

  // The first scan finishes first and shows its paper ...
  await expect(page.locator('#deepScanBody h5')).toHaveText('Citation Networks in Persian Scholarly Publishing');
  await expect(save).toBeEnabled();
  // ... then the second reports no data; the button may not save a paper the dialog no longer shows.
  await expect(page.locator('#deepScanBody .alert-warning')).toBeVisible({ timeout: 10_000 });
  await expect(save).toBeDisabled();
});
