// Vuzoridi Dozude: the library in four styles, ticks, copy to the clipboard
// (text and HTML) and the Word-compatible export.
import { readFile } from 'node:fs/promises';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

// The machine that runs the suite is shared; these tests drive many real drags and clicks.
test.describe.configure({ timeout: 90_000 });

const PAPERS: Rec[] = [
  { id: 'CR-10.1038/nature123', title: 'The "big" {idea', author: 'A; B; C', year: 2021, venue: 'Nature', timestamp: 3 },
  { id: 'S2-abc123', title: 'Deep Nets', author: 'Smith, John', year: 2020, venue: 'NeurIPS', timestamp: 2 },
  { id: 'S2-b', title: 'یادگیری عمیق', author: 'Smith J.', year: 0, timestamp: 1 },
];

const V = '#view-citation';
const rows = (page: Page) => page.locator(`${V} .cite-row`);
const texts = (page: Page) => page.locator(`${V} .cite-text`);
const checks = (page: Page) => page.locator(`${V} .cite-check`);
const toast = (page: Page) => page.locator('body > .toast-area #toastMsg');
const button = (page: Page, name: string) => page.locator(`${V} button`, { hasText: name });

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

async function openCitations(page: Page): Promise<void> {
  await page.locator('#nav-citation').click();
  await expect(page.locator(`${V} h3`)).toHaveText('Vuzoridi Dozude');
}

function clipboard(page: Page): Promise<{ text: string; html: string }> {
  return page.evaluate(async () => {
    const [item] = await navigator.clipboard.read();
    const text = await (await item.getType('text/plain')).text();
    const html = item.types.includes('text/html') ? await (await item.getType('text/html')).text() : '';
    return { text, html };
  });
}

test('each style renders the library in id order; entering shows APA', async ({ page, tid }) => {
  await openApp(page, tid);
  await openCitations(page);
  await expect(page.locator(`${V} .cite-list`)).toHaveText('No papers in library to generate citations.');
  await seed(page, PAPERS);
  await button(page, 'MLA 9').click();
  await expect(texts(page)).toHaveText([
    'A, et al. "The "big" {idea." Nature, 2021.',
    'Smith, et al. "Deep Nets." NeurIPS, 2020.',
    // No year (the 0 that meant none): MLA leaves the date out, the others write "n.d.".
    'Smith J. "یادگیری عمیق."',
  ]);
  await expect(texts(page).first().locator('i')).toHaveText('Nature');
  await button(page, 'Chicago').click();
  await expect(texts(page)).toHaveText([
    'A and B, C. "The "big" {idea." Nature (2021).',
    'Smith and John. "Deep Nets." NeurIPS (2020).',
    'Smith J. "یادگیری عمیق." (n.d.).',
  ]);
  await expect(texts(page).locator('i')).toHaveCount(0);
  await button(page, 'BibTeX').click();
  await expect(texts(page).first()).toHaveText(
    '@article{CR101038nature123, author = "A and B and C", title = "The {"}big{"} \\textbraceleft{}idea", journal = "Nature", year = "2021" }',
  );
  await expect(texts(page).nth(1)).toContainText('@article{S2abc123,');
  // Leaving and entering again shows APA, all rows ticked.
  await checks(page).first().uncheck();
  await page.locator('#nav-library').click();
  await openCitations(page);
  await expect(texts(page)).toHaveText([
    'A et al. (2021). The "big" {idea. Nature.',
    'Smith & John (2020). Deep Nets. NeurIPS.',
    'Smith J. (n.d.). یادگیری عمیق.',
  ]);
  await expect(checks(page)).toHaveCount(3);
  for (const c of await checks(page).all()) await expect(c).toBeChecked();
  // The list is readable: dark text on the white area, in the dark theme too.
  const colors = await texts(page)
    .first()
    .evaluate((el) => [getComputedStyle(el).color, getComputedStyle(el.closest('.cite-area')!).backgroundColor]);
  expect(colors).toEqual(['rgb(33, 37, 41)', 'rgb(255, 255, 255)']);
});

test('ticks, Select All, Deselect, the filter and copy with text and HTML', async ({ page, context, tid }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openCitations(page);
  await expect(rows(page)).toHaveCount(3);

  await checks(page).nth(1).uncheck();
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('Selected Citations Copied! (2 entries)');
  let clip = await clipboard(page);
  expect(clip.text).toBe('A et al. (2021). The "big" {idea. Nature.\n\nSmith J. (n.d.). یادگیری عمیق.\n\n');
  expect(clip.html).toContain('<p>A et al. (2021). The "big" {idea. <i>Nature</i>.</p>');

  await button(page, 'Deselect').click();
  await page.evaluate(() => navigator.clipboard.writeText('untouched'));
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('No citations selected.');
  expect((await clipboard(page)).text).toBe('untouched');

  // The filter folds Persian letter forms; Select All acts on the rows shown.
  await page.locator(`${V} [data-part="cite-filter"]`).fill('يادگيري');
  await expect(rows(page)).toHaveCount(1);
  await button(page, 'Select All').click();
  await page.locator(`${V} [data-part="cite-filter"]`).fill('');
  await expect(rows(page)).toHaveCount(3);
  await expect(checks(page).nth(0)).not.toBeChecked();
  await expect(checks(page).nth(2)).toBeChecked();

  // BibTeX copies as one line per entry.
  await button(page, 'BibTeX').click();
  await checks(page).nth(1).uncheck();
  await checks(page).nth(2).uncheck();
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('Selected Citations Copied! (1 entry)');
  clip = await clipboard(page);
  expect(clip.text).toBe(
    '@article{CR101038nature123, author = "A and B and C", title = "The {"}big{"} \\textbraceleft{}idea", journal = "Nature", year = "2021" }\n\n',
  );
});

test('a filter kept from an earlier visit says how many rows it shows; copy and export say how many they hold', async ({
  page,
  context,
  tid,
}) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openCitations(page);
  const filter = page.locator(`${V} [data-part="cite-filter"]`);
  const count = page.locator(`${V} [data-part="cite-count"]`);
  await expect(rows(page)).toHaveCount(3);
  await expect(count).toBeHidden();
  await filter.fill('smith');
  await expect(count).toHaveText('2 of 3 shown');

  // The filter survives leaving the view; coming back, the view says so.
  await page.locator('#nav-library').click();
  await openCitations(page);
  await expect(filter).toHaveValue('smith');
  await expect(rows(page)).toHaveCount(2);
  await expect(count).toHaveText('2 of 3 shown');
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('Selected Citations Copied! (2 entries)');
  expect((await clipboard(page)).text.split('\n\n')).toHaveLength(3);
  const [download] = await Promise.all([page.waitForEvent('download'), button(page, '.DOC').click()]);
  expect((await readFile((await download.path())!)).toString('utf8').match(/<p>/g)).toHaveLength(2);
  await expect(toast(page)).toHaveText('Citations Exported to .DOC (2 entries)');

  await filter.fill('nothing like it');
  await expect(count).toHaveText('0 of 3 shown');
  await filter.fill('');
  await expect(rows(page)).toHaveCount(3);
  await expect(count).toBeHidden();
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('Selected Citations Copied! (3 entries)');
});

test('a clipboard refusal is reported', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openCitations(page);
  await expect(rows(page)).toHaveCount(3);
  await page.evaluate(() => {
    const refuse = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    Object.defineProperty(navigator.clipboard, 'write', { value: refuse });
    Object.defineProperty(navigator.clipboard, 'writeText', { value: refuse });
  });
  await button(page, 'Copy').click();
  await expect(toast(page)).toHaveText('Copy failed: Write permission denied.');
});

test('export: the document bytes and name; BibTeX entries keep their lines', async ({ page, tid }) => {
  await openApp(page, tid);
  // Inside the host, each download's outcome is reported back to the page.
  await page.evaluate(() => ((window as any).__HOST__.reportsDownloads = true));
  await seed(page, PAPERS);
  await openCitations(page);
  await checks(page).nth(2).uncheck();
  let [download] = await Promise.all([page.waitForEvent('download'), button(page, '.DOC').click()]);
  expect(download.suggestedFilename()).toBe('Lumeo_Citations.doc');
  let bytes = await readFile((await download.path())!);
  expect(bytes.toString('utf8')).toBe(
    "<html xmlns:o='urn:schemas-microsoft-com:office:office' xmlns:w='urn:schemas-microsoft-com:office:word' xmlns='http://www.w3.org/TR/REC-html40'><head><meta charset='utf-8'></head><body>" +
      '<p>A et al. (2021). The "big" {idea. <i>Nature</i>.</p><p>Smith &amp; John (2020). Deep Nets. <i>NeurIPS</i>.</p></body></html>',
  );
  // The host reports each download's outcome; the notice follows it.
  const report = (detail: Record<string, unknown>) =>
    page.evaluate((d) => window.dispatchEvent(new CustomEvent('lumeo-download', { detail: d })), detail);
  await report({ suggested: 'Lumeo_Citations.doc', file: 'Lumeo_Citations.doc', ok: true });
  await expect(toast(page)).toHaveText('Citations Exported to .DOC (2 entries)');

  await button(page, 'BibTeX').click();
  await expect(texts(page).first()).toContainText('@article');
  [download] = await Promise.all([page.waitForEvent('download'), button(page, '.DOC').click()]);
  bytes = await readFile((await download.path())!);
  const body = bytes.toString('utf8').match(/<body>(.*)<\/body>/s)![1];
  expect(body.split('</pre>')[0]).toBe(
    '<pre>@article{CR101038nature123,\n  author = "A and B and C",\n  title = "The {"}big{"} \\textbraceleft{}idea",\n  journal = "Nature",\n  year = "2021"\n}',
  );
  expect(body.match(/<pre>/g)).toHaveLength(3);
  await report({ suggested: 'Lumeo_Citations.doc', ok: false, error: 'Disk full' });
  await expect(toast(page)).toHaveText('Export failed: Disk full');

  await button(page, 'Deselect').click();
  let fired = false;
  page.once('download', () => (fired = true));
  await button(page, '.DOC').click();
  await expect(toast(page)).toHaveText('No citations selected.');
  expect(fired).toBe(false);
});

test('"Cited" ticks the Papers the draft cites; a hostile title stays text', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    ...PAPERS,
    { id: 'S2-x', title: '<img src=x onerror="window.__pwned=1">', author: 'Evil', year: 2000, timestamp: 0 },
  ]);
  // The draft cites one Paper by a dropped citation and one by its typed author-year text.
  await page.locator('#nav-writer').click();
  await page.locator('#view-writer [data-part="editor"]').click();
  await page.keyboard.insertText('As shown (A; B; C, 2021). ');
  page.once('dialog', (d) => void d.dismiss());
  await page.evaluate(() => {
    const ed = document.querySelector('#view-writer [data-part="editor"]')!;
    const dt = new DataTransfer();
    dt.setData('text/plain', 'S2-abc123');
    ed.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
  });
  await expect(page.locator('#view-writer [data-part="editor"] [data-paper-id="S2-abc123"]')).toHaveCount(1);
  await openCitations(page);
  await expect(rows(page)).toHaveCount(4);
  await expect(texts(page).nth(3)).toHaveText('Evil (2000). <img src=x onerror="window.__pwned=1">.');
  await button(page, 'Cited').click();
  await expect(toast(page)).toHaveText('2 cited Papers ticked.');
  const ticked = await checks(page).evaluateAll((cs) => cs.map((c) => (c as HTMLInputElement).checked));
  expect(ticked).toEqual([true, true, false, false]);
  expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
});
