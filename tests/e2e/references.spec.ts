// Reference import, export and duplicates, through the sidebar and the
// library view as a user works them.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/references');
const BIB = path.join(FIXTURES, 'exported library with accents and a broken entry.bib');
const RIS = path.join(FIXTURES, 'database export with several authors.ris');
const CSL = path.join(FIXTURES, 'three references.json');
const RICH = path.join(FIXTURES, 'books chapters theses and organisations.bib');

function store<T = unknown>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(({ op, args }) => (window as any).__lumeo[op](...args), { op, args }) as Promise<T>;
}

/** Chooses `file` through "Import References". */
async function importFile(page: Page, file: string | { name: string; mimeType: string; buffer: Buffer }): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Import References').click()]);
  await chooser.setFiles(file);
}

/** Picks an export from the library's menu and returns the downloaded file's name and text. */
async function exportAs(
  page: Page,
  format: 'bibtex' | 'ris' | 'csl',
  scope: 'library' | 'search',
): Promise<{ name: string; text: string }> {
  await page.getByRole('button', { name: 'Export References' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.locator(`#exportRefsMenu [data-export="${format}"][data-scope="${scope}"]`).click(),
  ]);
  return { name: download.suggestedFilename(), text: (await readFile((await download.path())!)).toString('utf8') };
}

test('import through the sidebar: notice, skipped entry named, duplicates merged, curation kept', async ({ page, tid }) => {
  // Three imports in one test: allowed more time on a loaded machine.
  test.slow();
  await openApp(page, tid);
  const chooser = page.locator('#refsFileInput');
  expect(await chooser.getAttribute('accept')).toBe('.bib,.ris,.json,.txt');

  await importFile(page, BIB);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 5, merged 0 duplicates, skipped 1');
  await expect(page.locator('#view-library')).toBeVisible();
  expect((await consoleLines(page)).some((l) => l.startsWith('WARN: Skipped broken2018: '))).toBe(true);
  await expect(page.locator('#libList')).toContainText('تحلیل شبكه‌های اجتماعی در پژوهش‌های علمي');
  await expect(page.locator('#libList')).toContainText('Étude des réseaux à grande échelle');

  // The user curates the paper; a second copy arrives by RIS (same DOI, other case).
  const id = 'CR-10.1234/jcs.2019.0042';
  await store(page, 'updatePaperFields', id, { status: 'analyzed', tags: 'mine', notes: '<p>my notes</p>', abstract: '' });
  await importFile(page, RIS);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 2, merged 1 duplicates, skipped 0');
  const merged = await store<Rec>(page, 'getPaper', id);
  expect(merged).toMatchObject({
    status: 'analyzed',
    tags: 'mine',
    notes: '<p>my notes</p>',
    title: 'The DNA of Networks: Growth & Decay',
    source: 'BibTeX',
    // The emptied abstract is filled from the RIS copy.
    abstract: 'A second copy of a paper that the BibTeX file also holds.',
  });
  expect(await store(page, 'countPapers')).toBe(7);

  // The same file again adds nothing.
  await importFile(page, BIB);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 0, merged 5 duplicates, skipped 1');
  expect(await store(page, 'countPapers')).toBe(7);
});

test('a file in no known format is refused and changes nothing', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', [{ id: 'S2-1', title: 'kept', timestamp: 1 }]);
  await importFile(page, {
    name: 'notes.txt',
    mimeType: 'text/plain',
    buffer: Buffer.from('Just my reading notes.\nNothing @ all here.'),
  });
  await expect(page.locator('#toastMsg')).toHaveText('Import failed: This file is not BibTeX, RIS or CSL-JSON.');
  expect(await store(page, 'readAllPapers')).toEqual([{ id: 'S2-1', title: 'kept', timestamp: 1 }]);
  expect((await consoleLines(page)).some((l) => l.startsWith('ERR: Import of notes.txt failed'))).toBe(true);
});

test('Find Duplicates lists the groups; a merge asks first and leaves one Paper', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', [
    {
      id: 'CR-10.1/abc',
      title: 'Graph methods',
      doi: '10.1/abc',
      year: 2020,
      status: 'toread',
      tags: 'graphs',
      notes: '<p>first</p>',
      timestamp: 3,
    },
    {
      id: 'IMP-x',
      title: 'Graph Methods.',
      doi: '10.1/ABC',
      year: 2020,
      abstract: 'Longer abstract here',
      status: 'analyzed',
      tags: 'methods, Graphs',
      notes: '<p>second</p>',
      timestamp: 2,
    },
    { id: 'SIM-1', title: 'شبكه علمي', year: 1400, timestamp: 1 },
    { id: 'SIM-2', title: 'شبکه علمی', year: 1400, timestamp: 1 },
    { id: 'S2-9', title: 'Unrelated', timestamp: 1 },
  ]);
  await page.getByText('Library', { exact: true }).click();
  await page.getByRole('button', { name: 'Find Duplicates' }).click();
  const dialog = page.locator('#dupModal');
  await expect(dialog).toBeVisible();
  await expect(page.locator('#dupCount')).toHaveText('2 groups');

  // Dismissing hides a group; cancelling the confirmation changes nothing.
  await dialog.locator('.dup-group', { hasText: 'شبکه علمی' }).getByRole('button', { name: 'Dismiss' }).click();
  await expect(page.locator('#dupCount')).toHaveText('1 group');
  const group = dialog.locator('.dup-group', { hasText: 'Graph methods' });
  const asked: string[] = [];
  page.once('dialog', (d) => (asked.push(d.message()), d.dismiss()));
  await group.getByRole('button', { name: 'Merge' }).click();
  await expect.poll(() => asked.length).toBe(1);
  expect(await store(page, 'countPapers')).toBe(5);

  page.once('dialog', (d) => (asked.push(d.message()), d.accept()));
  await group.getByRole('button', { name: 'Merge' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Merged 2 Papers into one');
  expect(asked[1]).toBe('Merge 2 Papers into "Graph methods"? 1 will be deleted.');
  await expect(page.locator('.dup-empty')).toHaveText('No duplicates found.');
  expect(await store(page, 'getPaper', 'IMP-x')).toBeUndefined();
  expect(await store(page, 'getPaper', 'CR-10.1/abc')).toEqual({
    id: 'CR-10.1/abc',
    title: 'Graph methods',
    doi: '10.1/abc',
    year: 2020,
    abstract: 'Longer abstract here',
    status: 'analyzed',
    tags: 'graphs, methods',
    notes: '<p>first</p><hr><p>second</p>',
    timestamp: 3,
  });
  // A dismissed group stays hidden when the list is opened again.
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toBeHidden();
  await page.getByRole('button', { name: 'Find Duplicates' }).click();
  await expect(page.locator('#dupCount')).toHaveText('0 groups');
});

/** A library of the CSL-JSON list and the BibTeX export (8 Papers). */
async function importBoth(page: Page): Promise<Rec[]> {
  await importFile(page, CSL);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 3, merged 0 duplicates, skipped 0');
  await importFile(page, BIB);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 5, merged 0 duplicates, skipped 1');
  return store<Rec[]>(page, 'readAllPapers');
}

test('export the whole library or only the current search', async ({ page, tid }) => {
  await openApp(page, tid, { noHost: true });
  await importBoth(page);
  const bib = await exportAs(page, 'bibtex', 'library');
  expect(bib.name).toBe('LumeoLibrary.bib');
  await expect(page.locator('#toastMsg')).toHaveText('Exported 8 references to LumeoLibrary.bib');
  // Each entry keeps the key it came with.
  expect(bib.text).toContain('@article{mueller2019dna,');
  expect(bib.text).toContain('title = {{The DNA of Networks: Growth \\& Decay}}');
  expect(bib.text).toContain('تحلیل شبكه‌های اجتماعی');
  const csl = await exportAs(page, 'csl', 'library');
  expect(JSON.parse(csl.text)).toHaveLength(8);

  await page.locator('#libSearch').fill('sleep');
  await page.locator('#libSearch').press('p');
  await page.locator('#libSearch').press('Backspace');
  await expect(page.locator('#libList .lib-row')).toHaveCount(1);
  const ris = await exportAs(page, 'ris', 'search');
  expect(ris.name).toBe('LumeoSearch.ris');
  expect(ris.text.match(/^TY {2}- /gm)).toHaveLength(1);
  expect(ris.text).toContain('TI  - Sleep and memory consolidation');
});

test('a BibTeX export imported into an empty library gives back the same Papers', async ({ page, tid, browser }) => {
  // Two libraries in one test: allowed more time on a loaded machine.
  test.slow();
  await openApp(page, tid, { noHost: true });
  const library = await importBoth(page);
  const bib = await exportAs(page, 'bibtex', 'library');
  const context2 = await browser.newContext();
  const page2 = await context2.newPage();
  await openApp(page2, tid);
  await importFile(page2, { name: 'LumeoLibrary.bib', mimeType: 'text/plain', buffer: Buffer.from(bib.text) });
  await expect(page2.locator('#toastMsg')).toHaveText('Imported 8, merged 0 duplicates, skipped 0');
  const fields = (p: Rec) => [
    p.title,
    p.author,
    p.year,
    p.venue,
    p.doi,
    p.abstract,
    p.tags,
    p.notes,
    p.pages,
    p.volume,
    p.issue,
    p.url,
    p.status,
  ];
  const back = await store<Rec[]>(page2, 'readAllPapers');
  expect(back.map(fields).sort()).toEqual(library.map(fields).sort());
  await context2.close();
});

test('the host reports where the export landed', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.evaluate(() => ((window as any).__HOST__.reportsDownloads = true));
  await store(page, 'bulkUpsertPapers', [{ id: 'S2-1', title: 'One', author: 'Ann Lee', year: 2020, timestamp: 1 }]);
  await page.getByText('Library', { exact: true }).click();
  await page.getByRole('button', { name: 'Export References' }).click();
  await Promise.all([
    page.waitForEvent('download'),
    page.locator('#exportRefsMenu [data-export="bibtex"][data-scope="library"]').click(),
  ]);
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent('lumeo-download', { detail: { suggested: 'LumeoLibrary.bib', file: 'LumeoLibrary (1).bib', ok: true } }),
    ),
  );
  await expect(page.locator('#toastMsg')).toHaveText('Exported 1 reference to LumeoLibrary (1).bib');
});

test('a file in a legacy encoding is read only after the user chooses it', async ({ page, tid }) => {
  await openApp(page, tid);
  // "کتاب فارسي" in Windows-1256 (which spells ی with the Arabic yeh), with no declaration of its encoding.
  const title = [0x98, 0xca, 0xc7, 0xc8, 0x20, 0xdd, 0xc7, 0xd1, 0xd3, 0xed];
  const file = {
    name: 'persian.bib',
    mimeType: 'text/plain',
    buffer: Buffer.concat([Buffer.from('@book{k1,\n  title = {'), Buffer.from(title), Buffer.from('},\n  year = {1387}\n}\n')]),
  };
  const dialog = page.locator('#refsEncodingModal');
  await importFile(page, file);
  await expect(dialog).toBeVisible();
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Import cancelled: nothing was imported.');
  expect(await store(page, 'countPapers')).toBe(0);

  await importFile(page, file);
  await expect(dialog.getByRole('combobox', { name: 'Encoding' })).toHaveValue('windows-1256');
  await expect(dialog.locator('.refs-encoding-preview')).toContainText('کتاب فارسي');
  await dialog.getByRole('button', { name: 'Import' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Imported 1, merged 0 duplicates, skipped 0');
  const [paper] = await store<Rec[]>(page, 'readAllPapers');
  expect([paper.title, paper.year]).toEqual(['کتاب فارسي', 1387]);
});

test('two works of one title by different authors are both kept and shown as possible duplicates', async ({ page, tid }) => {
  await openApp(page, tid);
  const bib =
    '@book{a, author={Lee, Ann}, title={Collected Poems}}\n@book{b, author={Chen, Bo}, title={Collected Poems}}\n@book{c, title={}}\n@book{d, author={Roe, Rita}}\n';
  await importFile(page, { name: 'poems.bib', mimeType: 'text/plain', buffer: Buffer.from(bib) });
  await expect(page.locator('#toastMsg')).toHaveText('Imported 3, merged 0 duplicates, skipped 1');
  await page.getByRole('button', { name: 'Find Duplicates' }).click();
  const dialog = page.locator('#dupModal');
  await expect(page.locator('#dupCount')).toHaveText('1 group');
  const group = dialog.locator('.dup-group');
  await expect(group.locator('.dup-reason')).toHaveText('Possible duplicates: Same title, different first authors');
  await expect(group.locator('.dup-paper')).toHaveCount(2);
  await group.getByRole('button', { name: 'Dismiss' }).click();
  await expect(page.locator('.dup-empty')).toHaveText('No duplicates found.');
  expect(await store(page, 'countPapers')).toBe(3);
});

test('full records survive "Save .Lumeo" and "Load Archive", and come back out in every format', async ({
  page,
  tid,
  browser,
}) => {
  test.slow();
  await openApp(page, tid, { noHost: true });
  await importFile(page, RICH);
  await expect(page.locator('#toastMsg')).toHaveText('Imported 10, merged 0 duplicates, skipped 0');
  const library = await store<Rec[]>(page, 'readAllPapers');
  const thesis = library.find(
    (p) => (p.csl as { type?: string } | undefined)?.type === 'thesis' && p.title === 'Fisheries in Transition',
  );
  expect((thesis?.csl as { author?: unknown }).author).toEqual([
    { literal: 'Food and Agriculture Organization of the United Nations' },
  ]);

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByText('Save .Lumeo').click()]);
  const archive = await readFile((await download.path())!);
  const context2 = await browser.newContext();
  const page2 = await context2.newPage();
  await openApp(page2, tid, { noHost: true });
  const [chooser] = await Promise.all([page2.waitForEvent('filechooser'), page2.getByText('Load Archive').click()]);
  await chooser.setFiles({ name: 'LumeoArchive.Lumeo', mimeType: 'application/json', buffer: archive });
  await expect(page2.locator('#toastMsg')).toHaveText('Imported 10 Papers');
  expect(await store(page2, 'readAllPapers')).toEqual(library);

  const bib = await exportAs(page2, 'bibtex', 'library');
  expect(bib.text).toContain('@phdthesis{fao01,');
  expect(bib.text).toContain('author = {{Food and Agriculture Organization of the United Nations}}');
  expect(bib.text).toContain('author = {Vázques de Parga, Luis and Pimentel, Jr., Thomas}');
  expect(bib.text).toContain('@incollection{parga99,');
  const ris = await exportAs(page2, 'ris', 'library');
  expect(ris.text).toContain('AU  - Pimentel, Thomas, Jr.');
  const csl = JSON.parse((await exportAs(page2, 'csl', 'library')).text) as Array<{ id: string; type: string }>;
  expect(csl.find((i) => i.id === 'roe03')?.type).toBe('report');
  await context2.close();
});
