// The library detail panel: curating one Paper, its wiki-link neighbours,
// deleting it, and the safe display of notes and stored pages.
import type { Page } from '@playwright/test';
import { test, expect, openApp, opened, consoleLines } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

function stored(page: Page, id: string): Promise<Rec | undefined> {
  return page.evaluate((id) => (window as any).__lumeo.getPaper(id), id);
}

async function openPaper(page: Page, title: string): Promise<void> {
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: title }).click();
  await expect(page.locator('#libDetail h3')).toHaveText(title);
}

const toast = (page: Page) => page.locator('#toastMsg');

test('status, tags and notes: written as given, and unsaved notes survive the other controls', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    {
      id: 'S2-a',
      title: 'Attention is all',
      author: 'Vaswani',
      year: 2017,
      source: 'Semantic Scholar',
      status: 'toread',
      tags: 'ml',
      notes: '',
      timestamp: 5,
    },
  ]);
  await openPaper(page, 'Attention is all');
  const panel = page.locator('#libDetail');
  await expect(panel.locator('.status-badge')).toHaveText('TOREAD');
  await expect(panel.locator('.status-badge')).toHaveClass(/st-toread/);
  await expect(panel).toContainText('Abstract: No abstract available.');
  await expect(panel.locator('select option')).toHaveText(['To Read', 'Reading', 'Analyzed', 'Discarded']);
  const editor = page.locator('#richNote-S2-a');
  await expect(editor).toHaveText('Start analysis...');

  // An unsaved edit stays when the status changes: only the badge is drawn anew.
  await editor.click();
  await page.keyboard.press('End');
  await page.keyboard.type(' draft');
  await panel.locator('select').selectOption('analyzed');
  await expect(toast(page)).toHaveText('Status Updated');
  await expect(panel.locator('.status-badge')).toHaveText('ANALYZED');
  await expect(panel.locator('.status-badge')).toHaveClass(/st-analyzed/);
  await expect(page.locator('#richNote-S2-a')).toHaveText('Start analysis... draft');
  expect((await stored(page, 'S2-a'))!.status).toBe('analyzed');

  // Tags are stored exactly as typed, committed by Enter.
  const tags = panel.locator('.lib-tags-input');
  await tags.fill(' graphs ,  nlp ');
  await tags.press('Enter');
  await expect(toast(page)).toHaveText('Tags Updated');
  await expect.poll(async () => (await stored(page, 'S2-a'))!.tags).toBe(' graphs ,  nlp ');
  await expect(panel.locator('.lib-tags-input')).toHaveValue(' graphs ,  nlp ');

  // The toolbar keeps the focus and the selection in the editor.
  await page.locator('#richNote-S2-a').click();
  await page.keyboard.press('ControlOrMeta+A');
  await panel.locator('button[title="Bold"]').click();
  await expect(page.locator('#richNote-S2-a')).toBeFocused();
  await expect(page.locator('#richNote-S2-a b, #richNote-S2-a strong')).toHaveText('Start analysis... draft');
  await panel.locator('button', { hasText: 'Save Notes' }).click();
  await expect(toast(page)).toHaveText('Notes Saved');
  const after = await stored(page, 'S2-a');
  expect(after!.notes).toMatch(/^<(b|strong)>Start analysis\.\.\. draft<\/(b|strong)>$/);
  expect(after!.timestamp).toBe(5);

  // Saving the untouched placeholder stores it as the notes.
  await seed(page, [{ id: 'S2-b', title: 'Placeholder kept', timestamp: 4 }]);
  await page.locator('#nav-search').click();
  await openPaper(page, 'Placeholder kept');
  await expect(panel.locator('.status-badge')).toHaveText('TOREAD');
  await expect(panel.locator('select')).toHaveValue('toread');
  await panel.locator('button', { hasText: 'Save Notes' }).click();
  await expect.poll(async () => (await stored(page, 'S2-b'))!.notes).toBe('Start analysis...');

  // Leaving edited tags by opening another Paper saves them and shows the Paper clicked.
  await panel.locator('.lib-tags-input').fill('later');
  await page.locator('.lib-row', { hasText: 'Attention is all' }).click();
  await expect.poll(async () => (await stored(page, 'S2-b'))!.tags).toBe('later');
  await expect(toast(page)).toHaveText('Tags Updated');
  await expect(page.locator('#libDetail h3')).toHaveText('Attention is all');
});

test('connected thoughts: shared concepts and links to the title, both ways, exact', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    { id: 'S2-1', title: 'Euler paths', notes: '<p>see [[graph theory]] and [[]]</p>', timestamp: 9 },
    { id: 'S2-2', title: 'Shared concept', notes: '[[graph theory]]', timestamp: 8 },
    { id: 'S2-3', title: 'Other case', notes: '[[Graph Theory]]', timestamp: 7 },
    { id: 'S2-4', title: 'Links to Euler', notes: 'builds on [[Euler paths]]', timestamp: 6 },
    { id: 'S2-5', title: 'Empty concept', notes: 'an empty [[]] link', timestamp: 5 },
    { id: 'S2-6', title: 'Lone', notes: '[[graph\ntheory]]', timestamp: 4 },
  ]);
  await openPaper(page, 'Euler paths');
  const links = page.locator('#libDetail .lib-backlinks .wiki-link');
  await expect(page.locator('#libDetail')).toContainText('Connected Thoughts (Zettelkasten)');
  await expect(links).toHaveText(['Shared concept', 'Links to Euler', 'Empty concept']);

  // The other way: "Links to Euler" points at a title, which does not connect it to that Paper.
  await links.filter({ hasText: 'Links to Euler' }).click();
  await expect(page.locator('#libDetail h3')).toHaveText('Links to Euler');
  await expect(page.locator('#libDetail .lib-backlinks')).toHaveCount(0);

  await page.locator('#nav-search').click();
  await openPaper(page, 'Shared concept');
  await expect(links).toHaveText(['Euler paths']);

  // A neighbour deleted meanwhile: following its link says so.
  await page.evaluate(() => (window as any).__lumeo.deletePaper('S2-1'));
  await links.filter({ hasText: 'Euler paths' }).click();
  await expect(page.locator('#libDetail')).toHaveText('Paper not found.');
});

test('delete asks first: Cancel keeps the Paper, OK removes it from the list at once', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    { id: 'S2-x', title: 'Keep or drop', timestamp: 2 },
    { id: 'S2-y', title: 'Bystander', timestamp: 1 },
  ]);
  await openPaper(page, 'Keep or drop');
  const questions: string[] = [];
  let answer = false;
  page.on('dialog', (d) => {
    questions.push(d.message());
    void (answer ? d.accept() : d.dismiss());
  });
  const del = page.locator('#libDetail button', { hasText: 'Delete Paper from Library' });
  await del.click();
  expect(questions).toEqual(['Delete this paper?']);
  await expect(page.locator('#libDetail h3')).toHaveText('Keep or drop');
  expect(await stored(page, 'S2-x')).toBeTruthy();

  answer = true;
  await del.click();
  await expect(page.locator('#libDetail')).toHaveText('Select a paper.');
  await expect(toast(page)).toHaveText('Paper Deleted.');
  await expect(page.locator('.lib-row')).toHaveText([/Bystander/]);
  await expect(page.locator('#libStats')).toHaveText('Docs: 1 | Ready');
  expect(await stored(page, 'S2-x')).toBeUndefined();
});

test('hostile notes and stored pages run nothing; DOI, snapshot and writer buttons do their part', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    {
      id: 'WAYBACK-h',
      title: 'Hostile <b>title</b>',
      source: 'Wayback',
      status: 'weird',
      doi: '10.1000/xyz(1)',
      notes:
        '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script><a href="javascript:window.__pwned=3">l</a><b>kept</b><img src="data:image/png;base64,iVBORw0KGgo=">',
      cachedHTML:
        '<html><body><h1>Stored page</h1><script>window.top.__pwned=4; document.body.append("ran")</script></body></html>',
      timestamp: 3,
    },
  ]);
  await openPaper(page, 'Hostile <b>title</b>');
  const panel = page.locator('#libDetail');
  // A status outside the four: shown in capitals without a status colour; the select shows "To Read".
  await expect(panel.locator('.status-badge')).toHaveText('WEIRD');
  await expect(panel.locator('.status-badge')).toHaveAttribute('class', 'status-badge');
  await expect(panel.locator('select')).toHaveValue('toread');

  const editor = page.locator('#richNote-WAYBACK-h');
  await expect(editor.locator('b')).toHaveText('kept');
  expect(await editor.evaluate((e) => e.innerHTML)).not.toMatch(/onerror|script|javascript:/);
  await expect(editor.locator('img[src^="data:image/png"]')).toHaveCount(1);

  await panel.locator('a', { hasText: 'DOI / Source' }).click();
  await expect.poll(() => opened(page)).toEqual(['https://doi.org/10.1000/xyz(1)']);

  // The warp shows the writer; the panel is used again from the library.
  await panel.locator('button', { hasText: 'Warp to Writer' }).click();
  await expect(toast(page)).toHaveText('Warped to Writer Successfully');
  await page.locator('#nav-library').click();

  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    panel.locator('button', { hasText: 'View Offline Snapshot' }).click(),
  ]);
  const frame = popup.locator('iframe');
  await expect(frame).toHaveAttribute('sandbox', '');
  await expect(popup.frameLocator('iframe').locator('h1')).toHaveText('Stored page');
  await expect(popup.frameLocator('iframe').locator('body')).not.toContainText('ran');

  expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR') || l.includes('ERROR'))).toEqual([]);
});
