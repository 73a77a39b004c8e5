// The detail panel's metadata editor: a Persian result corrected by hand
// shows the correction in the library list, the citation styles and an
// export; edits never overwrite a change made elsewhere.
import { readFile } from 'node:fs/promises';
import type { Locator, Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

const RESULT: Rec = {
  id: 'SIM-k3x9q2m7a',
  title: 'تاریخ بیهقی',
  author: 'Vodevov Result',
  year: 2026,
  venue: 'Ganjoor',
  source: 'Ganjoor',
  abstract: 'No preview.',
  pdf: 'https://ganjoor.net/beyhaghi',
  status: 'toread',
  tags: '',
  notes: '',
  timestamp: 10,
};

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

function stored(page: Page, id: string): Promise<Rec | undefined> {
  return page.evaluate((id) => (window as any).__lumeo.getPaper(id), id);
}

const panel = (page: Page) => page.locator('#libDetail');
const form = (page: Page) => page.locator('#libDetail .lib-meta-form');
const toast = (page: Page) => page.locator('#toastMsg');

async function openEditor(page: Page, title: string): Promise<void> {
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: title }).click();
  await expect(panel(page).locator('h3')).toHaveText(title);
  await panel(page).getByRole('button', { name: 'Edit Metadata' }).click();
  await expect(form(page)).toBeVisible();
}

// The citation styles view in `style`; its references are read with retrying assertions, since a
// list drawn from an earlier visit may be replaced while it is read.
async function citationList(page: Page, style: string): Promise<Locator> {
  await page.locator('#nav-citation').click();
  await page.locator('#view-citation button', { hasText: style }).click();
  if (style === 'BibTeX') await expect(page.locator('#view-citation')).toHaveAttribute('data-cite-style', 'BIB');
  return page.locator('#view-citation .cite-text');
}

test("a Persian result's authors and year corrected: the list, the styles and the export follow", async ({ page, tid }) => {
  test.slow();
  await openApp(page, tid);
  await seed(page, [RESULT]);
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: 'تاریخ بیهقی' }).click();
  // A result still holding its made-up author offers to complete it: the form opens on the author, the year marked too.
  await panel(page).getByRole('button', { name: 'Complete Author and Year' }).click();
  await expect(form(page)).toBeVisible();

  // The result's one author text is offered as a person to correct; every field follows its text's direction.
  const f = form(page);
  await expect(f.getByLabel('Author 1: family name')).toBeFocused();
  await expect(f.locator('.lib-meta-placeholder')).toHaveCount(2);
  await expect(f.getByLabel('Author 1: family name')).toHaveValue('Result');
  await expect(f.getByLabel('Author 1: given names')).toHaveValue('Vodevov');
  for (const input of await f.locator('input[type="text"]').all()) await expect(input).toHaveAttribute('dir', 'auto');
  await expect(f.getByLabel('Title')).toHaveJSProperty('dir', 'auto');

  await f.getByLabel('Author 1: family name').fill('بیهقی');
  await f.getByLabel('Author 1: given names').fill('ابوالفضل');
  // An organisation is added, then moved first and back: it stays one name.
  await f.getByRole('button', { name: 'Add Author' }).click();
  await f.getByLabel('Author 2: kind').selectOption('org');
  await f.getByLabel('Author 2: organisation name').fill('Food and Agriculture Organization');
  await f.getByRole('button', { name: 'Move author 2 up' }).click();
  await expect(f.getByLabel('Author 1: organisation name')).toHaveValue('Food and Agriculture Organization');
  await f.getByRole('button', { name: 'Move author 2 up' }).click();
  // A third name, added by mistake, removed again.
  await f.getByRole('button', { name: 'Add Author' }).click();
  await f.getByLabel('Author 3: family name').fill('Mistake');
  await f.getByRole('button', { name: 'Remove author 3' }).click();
  await expect(f.locator('.lib-meta-name')).toHaveCount(2);

  // A year in letters is refused with a reason; typed in Persian digits it is read as its number.
  await f.getByLabel('Year').fill('1387a');
  await f.getByRole('button', { name: 'Save Metadata' }).click();
  await expect(f.getByRole('alert')).toContainText('The year must be a whole number');
  expect((await stored(page, RESULT.id))!.year).toBe(2026);
  await f.getByLabel('Year').fill('۱۳۸۷');
  await f.getByLabel('Type').selectOption({ label: 'Book' });
  await f.getByLabel('Publisher').fill('دنیای کتاب');
  await f.getByRole('button', { name: 'Save Metadata' }).click();
  await expect(toast(page)).toHaveText('Metadata Saved');
  await expect(form(page)).toHaveCount(0);

  const p = (await stored(page, RESULT.id))!;
  expect(p.author).toBe('ابوالفضل بیهقی, Food and Agriculture Organization');
  expect(p.year).toBe(1387);
  expect(p.csl).toEqual({
    author: [{ family: 'بیهقی', given: 'ابوالفضل' }, { literal: 'Food and Agriculture Organization' }],
    issued: { 'date-parts': [[1387]] },
    type: 'book',
    publisher: 'دنیای کتاب',
  });
  // Curation is untouched.
  expect([p.status, p.tags, p.notes, p.timestamp]).toEqual(['toread', '', '', 10]);

  // The library list.
  const row = page.locator('.lib-row', { hasText: 'تاریخ بیهقی' });
  await expect(row.locator('.lib-row-authors')).toHaveText('ابوالفضل بیهقی, Food and Agriculture Organization');
  await expect(row.locator('.lib-row-year')).toHaveText(' • 1387');

  // The citation styles: two names, the organisation never split; BibTeX in its full name form.
  await expect(await citationList(page, 'APA 7')).toHaveText(
    ['ابوالفضل بیهقی & Food and Agriculture Organization (1387). تاریخ بیهقی. Ganjoor.'],
    { useInnerText: true },
  );
  await expect(await citationList(page, 'Chicago')).toHaveText(
    ['ابوالفضل بیهقی and Food and Agriculture Organization. "تاریخ بیهقی." Ganjoor (1387).'],
    { useInnerText: true },
  );
  await expect((await citationList(page, 'BibTeX')).first()).toContainText(
    'author = "بیهقی, ابوالفضل and {Food and Agriculture Organization}", title = "تاریخ بیهقی", journal = "Ganjoor", year = "1387"',
    { useInnerText: true },
  );

  // The BibTeX export of the library.
  await page.locator('#nav-library').click();
  await page.getByRole('button', { name: 'Export References' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.locator('#exportRefsMenu [data-export="bibtex"][data-scope="library"]').click(),
  ]);
  const bib = (await readFile((await download.path())!)).toString('utf8');
  expect(bib).not.toContain('Vodevov');
  expect(bib).toMatch(/author\s*=\s*\{[^\n]*بیهقی[^\n]*Food and Agriculture Organization/);
  expect(bib).toMatch(/(year|date)\s*=\s*[{"]?1387\b/);

  // An emptied year is no year: shown and cited as "n.d.", never 0.
  await openEditor(page, 'تاریخ بیهقی');
  await form(page).getByLabel('Year').fill('');
  await form(page).getByRole('button', { name: 'Save Metadata' }).click();
  await expect(toast(page)).toHaveText('Metadata Saved');
  const cleared = (await stored(page, RESULT.id))!;
  expect('year' in cleared).toBe(false);
  expect((cleared.csl as Rec).issued).toBeUndefined();
  await expect(row.locator('.lib-row-year')).toHaveText(' • n.d.');
  await expect(await citationList(page, 'APA 7')).toHaveText(
    ['ابوالفضل بیهقی & Food and Agriculture Organization (n.d.). تاریخ بیهقی. Ganjoor.'],
    { useInnerText: true },
  );
});

test('an edit never overwrites a change made elsewhere, and unsaved edits survive it', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [{ ...RESULT, notes: 'kept' }]);
  await openEditor(page, 'تاریخ بیهقی');
  await form(page).getByLabel('Venue').fill('Noormags');
  // Another window changes the venue meanwhile: the form and its edit stay, with a word why.
  await page.evaluate((id) => (window as any).__lumeo.updatePaperFields(id, { venue: 'Magiran' }), RESULT.id);
  await expect(panel(page).locator('.lib-stale')).toContainText('your edits are kept in the form');
  await expect(form(page).getByLabel('Venue')).toHaveValue('Noormags');
  await form(page).getByRole('button', { name: 'Save Metadata' }).click();
  await expect(toast(page)).toContainText('This Paper was changed elsewhere');
  expect((await stored(page, RESULT.id))!.venue).toBe('Magiran');

  // Escape with unsaved edits asks first; saving nothing changed closes the form without a write.
  const questions: string[] = [];
  page.on('dialog', (d) => {
    questions.push(d.message());
    void d.accept();
  });
  await form(page).getByLabel('Venue').press('Escape');
  expect(questions).toEqual(['Discard the unsaved metadata edits?']);
  await expect(form(page)).toHaveCount(0);
  await page.locator('.lib-row', { hasText: 'تاریخ بیهقی' }).click();
  await panel(page).getByRole('button', { name: 'Edit Metadata' }).click();
  await expect(form(page).getByLabel('Venue')).toHaveValue('Magiran');
  // Enter in a field saves.
  await form(page).getByLabel('Venue').press('Enter');
  await expect(toast(page)).toHaveText('No metadata changed');
  expect((await stored(page, RESULT.id))!.csl).toBeUndefined();
});
