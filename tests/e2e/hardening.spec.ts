// Nothing lost, nothing taken over: two pages on one library, stale writes,
// hostile notes and snapshots, storage failures, and the search box.
import type { Page, BrowserContext } from '@playwright/test';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };
const here = path.dirname(fileURLToPath(import.meta.url));

const seed = (page: Page, papers: Rec[]) => page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
const stored = (page: Page, id: string) =>
  page.evaluate((id) => (window as any).__lumeo.getPaper(id), id) as Promise<Rec | undefined>;
const toast = (page: Page) => page.locator('#toastMsg');
const editorOf = (page: Page, id: string) => page.locator(`[id="richNote-${id}"]`);

async function openPaper(page: Page, title: string): Promise<void> {
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: title }).click();
  await expect(page.locator('#libDetail h3')).toHaveText(title);
}

async function typeInNotes(page: Page, id: string, text: string): Promise<void> {
  await editorOf(page, id).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(text);
}

async function twoPages(context: BrowserContext, page: Page, tid: string): Promise<Page> {
  await openApp(page, tid);
  const other = await context.newPage();
  await openApp(other, tid);
  return other;
}

const CHANGED = 'This Paper was changed elsewhere: your notes are kept in the editor; reload the Paper to see the change';

test('two pages: a Paper deleted in one is not written back by the other, and its notes stay in the editor', async ({
  context,
  page,
  tid,
}) => {
  const other = await twoPages(context, page, tid);
  await seed(page, [{ id: 'S2-1', title: 'Shared Paper', notes: 'first', timestamp: 1 }]);
  await openPaper(page, 'Shared Paper');
  await openPaper(other, 'Shared Paper');
  await typeInNotes(other, 'S2-1', ' and more');

  page.on('dialog', (d) => void d.accept());
  await page.locator('#libDetail button', { hasText: 'Delete Paper from Library' }).click();
  await expect(toast(page)).toHaveText('Paper Deleted.');
  // The other page's list follows; its panel keeps the unsaved notes and says why.
  await expect(other.locator('.lib-row')).toHaveCount(0);
  await expect(other.locator('#libDetail .lib-stale')).toHaveText('This Paper is no longer in the library');
  await other.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(toast(other)).toHaveText('This Paper is no longer in the library');
  await expect(editorOf(other, 'S2-1')).toHaveText('first and more');
  expect(await stored(page, 'S2-1')).toBeUndefined();
});

test('two pages editing the same notes: the later save never overwrites silently; an untouched panel follows', async ({
  context,
  page,
  tid,
}) => {
  const other = await twoPages(context, page, tid);
  await seed(page, [{ id: 'S2-1', title: 'Shared Paper', notes: 'base', tags: 'a', timestamp: 1 }]);
  await openPaper(page, 'Shared Paper');
  await openPaper(other, 'Shared Paper');
  await typeInNotes(page, 'S2-1', ' from A');
  await typeInNotes(other, 'S2-1', ' from B');

  await page.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(toast(page)).toHaveText('Notes Saved');
  await expect(other.locator('#libDetail .lib-stale')).toHaveText(CHANGED);
  await other.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(toast(other)).toHaveText(CHANGED);
  expect((await stored(page, 'S2-1'))!.notes).toBe('base from A');
  await expect(editorOf(other, 'S2-1')).toHaveText('base from B');

  // A panel without unsaved edits is redrawn with the other page's change.
  await page.locator('#libDetail .lib-tags-input').fill('a, b');
  await page.locator('#libDetail .lib-tags-input').press('Enter');
  await expect(toast(page)).toHaveText('Tags Updated');
  await other.locator('#nav-search').click();
  await openPaper(other, 'Shared Paper');
  await expect(editorOf(other, 'S2-1')).toHaveText('base from A');
  await page.locator('#libDetail select').selectOption('reading');
  await expect(other.locator('#libDetail .status-badge')).toHaveText('READING');
});

test('an archive load redraws the open Paper, or says so when it holds unsaved notes', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    { id: 'S2-1', title: 'Open Paper', notes: 'old analysis', status: 'toread', timestamp: 2 },
    { id: 'S2-2', title: 'Second Paper', notes: 'old second', timestamp: 1 },
  ]);
  const load = async (records: Rec[]) => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Load Archive').click()]);
    await chooser.setFiles({
      name: 'colleague.Lumeo',
      mimeType: 'application/json',
      buffer: Buffer.from(JSON.stringify(records)),
    });
    await expect(toast(page)).toHaveText(`Imported ${records.length} ${records.length === 1 ? 'Paper' : 'Papers'}`);
  };
  await openPaper(page, 'Open Paper');
  await load([{ id: 'S2-1', title: 'Open Paper', notes: 'colleague analysis', status: 'analyzed', timestamp: 2 }]);
  await expect(editorOf(page, 'S2-1')).toHaveText('colleague analysis');
  await expect(page.locator('#libDetail .status-badge')).toHaveText('ANALYZED');

  await page.locator('.lib-row', { hasText: 'Second Paper' }).click();
  await typeInNotes(page, 'S2-2', ' mine');
  await load([{ id: 'S2-2', title: 'Second Paper', notes: 'their second', timestamp: 1 }]);
  await expect(page.locator('#libDetail .lib-stale')).toHaveText(CHANGED);
  await expect(editorOf(page, 'S2-2')).toHaveText('old second mine');
  await page.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(toast(page)).toHaveText(CHANGED);
  expect((await stored(page, 'S2-2'))!.notes).toBe('their second');
});

test('leaving the tags field for the notes saves the tags and keeps what is typed next', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [{ id: 'S2-1', title: 'Tagged', notes: 'start', tags: '', timestamp: 1 }]);
  await openPaper(page, 'Tagged');
  await page.locator('#libDetail .lib-tags-input').fill('review');
  await editorOf(page, 'S2-1').click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(' typed right after');
  await expect(toast(page)).toHaveText('Tags Updated');
  await expect(editorOf(page, 'S2-1')).toHaveText('start typed right after');
  expect((await stored(page, 'S2-1'))!.tags).toBe('review');
});

test('a write the engine refuses says so plainly and leaves the controls on the stored values', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [{ id: 'S2-1', title: 'Full disk', notes: 'n', tags: 't', status: 'toread', timestamp: 1 }]);
  await openPaper(page, 'Full disk');
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  await page.locator('#libDetail select').selectOption('reading');
  await expect(toast(page)).toHaveText(/^Error: the library could not be written — the disk may be full \(.*quota.*\)$/);
  await expect(page.locator('#libDetail select')).toHaveValue('toread');
  await expect(page.locator('#libDetail .status-badge')).toHaveText('TOREAD');

  await page.locator('#libDetail .lib-tags-input').fill('changed');
  await page.locator('#libDetail .lib-tags-input').press('Enter');
  await expect(toast(page)).toHaveText(/^Error: the library could not be written/);
  await expect(page.locator('#libDetail .lib-tags-input')).toHaveValue('t');

  await typeInNotes(page, 'S2-1', ' unsaved');
  await page.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(toast(page)).toHaveText(/^Error: the library could not be written/);
  await expect(editorOf(page, 'S2-1')).toHaveText('n unsaved');
  expect(await stored(page, 'S2-1')).toMatchObject({ notes: 'n', tags: 't', status: 'toread' });
});

test('a hostile archive: its notes stay in their box, capture nothing, and fetch nothing', async ({ page, tid }) => {
  const requests: string[] = [];
  page.context().on('request', (r) => requests.push(r.url()));
  await openApp(page, tid);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Load Archive').click()]);
  await chooser.setFiles(path.join(here, '../fixtures/archives/hostile notes.Lumeo'));
  await expect(toast(page)).toHaveText('Imported 2 Papers');
  await page.locator('.lib-row', { hasText: 'A note that wants the window' }).click();
  const editor = editorOf(page, 'SIM-hostile');
  await expect(editor).toContainText('covered');

  // The overlay stays inside the editor: the Delete button is still what a click there reaches.
  const del = page.locator('#libDetail button', { hasText: 'Delete Paper from Library' });
  const onTop = await del.evaluate((b) => {
    b.scrollIntoView({ block: 'center' });
    const r = b.getBoundingClientRect();
    return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === b;
  });
  expect(onTop).toBe(true);
  // The app's notice and console stay the app's own.
  await page.locator('#libDetail button', { hasText: 'Save Notes' }).click();
  await expect(page.locator('.toast-area #toastMsg')).toHaveText('Notes Saved');
  await expect(editor.locator('#toastMsg, #debugLog')).toHaveCount(0);
  expect((await stored(page, 'SIM-hostile'))!.notes).not.toMatch(/Notes Saved/);
  // The wiki-link still connects.
  await expect(page.locator('#libDetail .wiki-link')).toHaveText(['A friendly Paper']);
  expect(requests.filter((u) => u.includes(':9/'))).toEqual([]);
});

test('the sanitizer keeps formatting and drops what runs, fetches, escapes its box or takes an id', async ({ page, tid }) => {
  await openApp(page, tid);
  const cases: Array<[what: string, html: string, expected: string]> = [
    ['formatting', '<b>b</b><i>i</i><ul><li>x</li></ul>', '<b>b</b><i>i</i><ul><li>x</li></ul>'],
    ['script', '<p>a<script>alert(1)</script></p>', '<p>a</p>'],
    ['handler', '<img src="data:image/png;base64,AA==" onerror="x()">', '<img src="data:image/png;base64,AA==">'],
    ['javascript link', '<a href="javascript:alert(1)">l</a>', '<a>l</a>'],
    ['web link kept', '<a href="https://doi.org/10.1/x">l</a>', '<a href="https://doi.org/10.1/x">l</a>'],
    ['remote image', '<img src="http://tracker.example/p.png" alt="t">', '<img alt="t">'],
    [
      'url( in a style',
      '<span style="color: red; background: url(http://x/y.png)">s</span>',
      '<span style="color: red;">s</span>',
    ],
    ['fixed position', '<div style="position: fixed; top: 0px">f</div>', '<div style="top: 0px;">f</div>'],
    ['relative position kept', '<div style="position: relative">r</div>', '<div style="position: relative;">r</div>'],
    [
      'ids and names prefixed once',
      '<span id="toastMsg">t</span><a name="user-content-x">n</a>',
      '<span id="user-content-toastMsg">t</span><a name="user-content-x">n</a>',
    ],
    ['data attributes kept', '<span data-paper-id="S2-1">c</span>', '<span data-paper-id="S2-1">c</span>'],
    [
      'media that fetches',
      '<video src="http://x/v.mp4"></video><table background="http://x/b.png"><tbody><tr><td>c</td></tr></tbody></table>',
      '<table><tbody><tr><td>c</td></tr></tbody></table>',
    ],
  ];
  const got = await page.evaluate((cs) => cs.map(([, html]) => (window as any).__lumeo.sanitizeHtml(html)), cases);
  cases.forEach(([what, , expected], i) => expect(got[i], what).toBe(expected));
});

test('a stored page is shown offline: no request leaves the snapshot window', async ({ page, tid }) => {
  const requests: string[] = [];
  // A request the policy stops never leaves the engine; only those that reached the network count.
  page.context().on('requestfailed', (r) => {
    if (!/csp|BLOCKED_BY_CSP/i.test(r.failure()?.errorText ?? '')) requests.push(`${r.url()} ${r.failure()?.errorText}`);
  });
  page.context().on('requestfinished', (r) => requests.push(r.url()));
  await openApp(page, tid);
  const remote = 'http://127.0.0.1:9';
  await seed(page, [
    {
      id: 'WAYBACK-1',
      title: 'Stored with remote parts',
      timestamp: 1,
      cachedHTML: `<!DOCTYPE html><html><head><link rel="stylesheet" href="${remote}/s.css"><style>body{background:url(${remote}/bg.png)}</style></head><body><h1>Offline</h1><img src="${remote}/i.png"><iframe src="${remote}/f.html"></iframe><script src="${remote}/x.js"></script></body></html>`,
    },
  ]);
  await openPaper(page, 'Stored with remote parts');
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    page.locator('#libDetail button', { hasText: 'View Offline Snapshot' }).click(),
  ]);
  await expect(popup.frameLocator('iframe').locator('h1')).toHaveText('Offline');
  // The stored page has loaded once each of its parts has loaded or been refused: every request it made is known.
  await popup
    .frames()
    .find((f) => f !== popup.mainFrame())!
    .waitForLoadState('load');
  expect(requests.filter((u) => u.startsWith(remote))).toEqual([]);
});

test('the list follows every change of the search text, and a very long query still answers', async ({ page, tid }) => {
  await openApp(page, tid);
  const papers: Rec[] = Array.from({ length: 2000 }, (_, i) => ({
    id: `S2-${String(i).padStart(5, '0')}`,
    title: `Paper number ${i}`,
    abstract: 'plain words',
    timestamp: i,
  }));
  papers.push({ id: 'S2-zebra', title: 'The zebra study', abstract: 'stripes', timestamp: 5000 });
  await seed(page, papers);
  await page.locator('#nav-library').click();
  await expect(page.locator('#libStats')).toHaveText('Docs: 2001 | Ready');
  // Text set without a key release (a paste, a drop, a middle click) is searched too.
  await page.locator('#libSearch').fill('zebra');
  await expect(page.locator('.lib-row')).toHaveText([/The zebra study/]);
  await page.locator('#libSearch').fill(`${'unrelated words '.repeat(625)}zebra`);
  await expect(page.locator('.lib-row').first()).toContainText('The zebra study', { timeout: 15_000 });
  await expect(page.locator('#libStats')).toHaveText('Docs: 2001 | Ready');
});

test('"Archive Saved" only once the host reports the file written, with its name; a failure says so', async ({ page, tid }) => {
  await openApp(page, tid);
  // The host double reports outcomes like the host: the name written, or the reason it failed.
  await page.evaluate(() => ((window as any).__HOST__.reportsDownloads = true));
  let outcome: Record<string, unknown> = { ok: true, file: 'LumeoArchive (1).Lumeo' };
  page.on('download', (d) => {
    void page.evaluate((detail) => window.dispatchEvent(new CustomEvent('lumeo-download', { detail })), {
      suggested: d.suggestedFilename(),
      ...outcome,
    });
  });
  const save = () => page.locator('.sidebar [data-action="export"]').click();
  await save();
  await expect(toast(page)).toHaveText('Archive Saved: LumeoArchive (1).Lumeo');
  outcome = { ok: false, error: 'No space left on device' };
  await save();
  await expect(toast(page)).toHaveText('Error: the archive could not be saved (No space left on device)');
});
