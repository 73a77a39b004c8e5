// Archive save and load through the sidebar: the file's exact bytes, what a
// load does to the library, and bad files that must leave it untouched.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

const ARCHIVES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/archives');
const archive = (name: string) => path.join(ARCHIVES, name);

function store<T = unknown>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(({ op, args }) => (window as any).__lumeo[op](...args), { op, args }) as Promise<T>;
}

/** Presses "Save .Lumeo" and returns the downloaded file's name, bytes and media type. */
async function saveArchive(page: Page): Promise<{ name: string; bytes: Buffer; type: string }> {
  await page.evaluate(() => {
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob: Blob) => (((window as any).__blobType = blob.type), create(blob));
  });
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByText('Save .Lumeo').click()]);
  const bytes = await readFile((await download.path())!);
  return { name: download.suggestedFilename(), bytes, type: await page.evaluate(() => (window as any).__blobType) };
}

/** Chooses `file` through "Load Archive", as a user would. */
async function loadArchive(page: Page, file: string | { name: string; mimeType: string; buffer: Buffer }): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByText('Load Archive').click()]);
  await chooser.setFiles(file);
}

test('save and load round trip: exact bytes, Persian kept, every field restored', async ({ page, tid, browser }) => {
  await openApp(page, tid);
  const empty = await saveArchive(page);
  expect(empty.bytes.toString('utf8')).toBe('[]');
  await expect(page.locator('#toastMsg')).toHaveText('Archive Saved: LumeoArchive.Lumeo');

  // Loading the fixture into an empty library restores it; saving gives the same bytes back.
  const fixture = await readFile(archive('persian titles.Lumeo'));
  await loadArchive(page, archive('persian titles.Lumeo'));
  await expect(page.locator('#toastMsg')).toHaveText(/^Imported \d+ Papers?$/);
  await expect(page.locator('#view-library')).toBeVisible();
  const records = JSON.parse(fixture.toString('utf8')) as Rec[];
  expect(await store(page, 'readAllPapers')).toEqual(records);

  const saved = await saveArchive(page);
  expect(saved.name).toBe('LumeoArchive.Lumeo');
  expect(saved.type).toBe('application/json');
  expect(saved.bytes.equals(fixture)).toBe(true);

  // Into another machine's empty library, and back out unchanged.
  const context2 = await browser.newContext();
  const page2 = await context2.newPage();
  await openApp(page2, tid);
  await loadArchive(page2, { name: 'LumeoArchive.Lumeo', mimeType: 'application/json', buffer: saved.bytes });
  await expect(page2.locator('#toastMsg')).toHaveText(/^Imported \d+ Papers?$/);
  expect((await saveArchive(page2)).bytes.equals(fixture)).toBe(true);
  await context2.close();
});

test('a load replaces Papers whole, adds no defaults or timestamp, and keeps the others', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', [
    { id: 'S2-1', title: 'old', url: 'https://s2/1', notes: '<p>old notes</p>', status: 'analyzed', timestamp: 10 },
    { id: 'S2-2', title: 'untouched', timestamp: 20 },
  ]);
  const file = [
    { id: 'S2-1', title: 'from file' },
    { id: 'CR-9', title: 'new', pdf: null },
  ];
  await loadArchive(page, { name: 'a.Lumeo', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
  await expect(page.locator('#toastMsg')).toHaveText('Imported 2 Papers');
  expect(await store(page, 'readAllPapers')).toEqual([
    { id: 'CR-9', title: 'new', pdf: null },
    { id: 'S2-1', title: 'from file' },
    { id: 'S2-2', title: 'untouched', timestamp: 20 },
  ]);
  expect((await store<Rec[]>(page, 'readNewestFirst')).map((p) => p.id)).toEqual(['S2-2']);

  // The very same file chosen again loads again.
  await store(page, 'updatePaperFields', 'CR-9', { title: 'edited since' });
  await loadArchive(page, { name: 'a.Lumeo', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
  await expect.poll(() => store(page, 'getPaper', 'CR-9')).toEqual({ id: 'CR-9', title: 'new', pdf: null });
  expect(await page.locator('#fileInput').inputValue()).toBe('');

  // An id given twice: the later record is stored, and the notice counts Papers, not records.
  const twice = [
    { id: 'S2-1', title: 'first of two' },
    { id: 'CR-9', title: 'new' },
    { id: 'S2-1', title: 'second of two' },
  ];
  await loadArchive(page, { name: 'b.Lumeo', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(twice)) });
  await expect(page.locator('#toastMsg')).toHaveText('Imported 2 Papers (1 duplicate id in the file)');
  expect(await store(page, 'getPaper', 'S2-1')).toEqual({ id: 'S2-1', title: 'second of two' });
  expect(await store(page, 'countPapers')).toBe(3);
});

test('bad files show what is wrong and where, and leave the library as it was', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', [
    { id: 'S2-1', title: 'keep me', timestamp: 1 },
    { id: 'S2-2', title: 'me too' },
  ]);
  const before = await store(page, 'readAllPapers');
  const alerts: string[] = [];
  page.on('dialog', (d) => {
    alerts.push(d.message());
    void d.accept();
  });
  const parserMessage = (name: string) =>
    readFile(archive(name), 'utf8').then((text) =>
      page.evaluate((t) => {
        try {
          JSON.parse(t);
        } catch (e) {
          return (e as Error).message;
        }
        return 'parses';
      }, text),
    );
  const cases: Array<[file: string, alert: string | Promise<string>]> = [
    ['not json.Lumeo', parserMessage('not json.Lumeo')],
    ['truncated.Lumeo', parserMessage('truncated.Lumeo')],
    ['an object instead of a list.Lumeo', 'the archive holds an object, not a list of Papers'],
    ['third element without an id.Lumeo', 'element 3 has no text id'],
    ['numeric id.Lumeo', 'element 2 has no text id (its id is the number 42)'],
  ];
  await page.locator('#nav-search').click();
  await page.evaluate(() => (window as any).showToast('before'));
  for (const [i, [file, message]] of cases.entries()) {
    await loadArchive(page, archive(file));
    await expect.poll(() => alerts.length, file).toBe(i + 1);
    expect(alerts.at(-1), file).toBe(`Error: ${await message}`);
    expect(await store(page, 'readAllPapers'), file).toEqual(before);
  }
  await expect(page.locator('#view-search')).toBeVisible();
  await expect(page.locator('#toastMsg')).toHaveText('before');
});

test('a large archive shows its progress while it loads', async ({ page, tid }) => {
  await openApp(page, tid);
  // Over a megabyte: large enough to report its progress from the start.
  const abstract = 'Lorem ipsum dolor sit amet, متن فارسی برای آزمون. '.repeat(25);
  const file = Array.from({ length: 1000 }, (_, i) => ({
    id: `S2-${String(i).padStart(5, '0')}`,
    title: `Paper ${i}`,
    abstract,
    timestamp: i,
  }));
  await page.evaluate(() => {
    (window as any).__notices = [];
    new MutationObserver(() => (window as any).__notices.push(document.getElementById('toastMsg')!.textContent)).observe(
      document.getElementById('toastMsg')!,
      { childList: true, characterData: true, subtree: true },
    );
  });
  await loadArchive(page, { name: 'big.Lumeo', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });
  await expect(page.locator('#toastMsg')).toHaveText('Imported 1000 Papers', { timeout: 20_000 });
  const notices = await page.evaluate(() => (window as any).__notices as string[]);
  const percents = notices.filter((n) => n.startsWith('Importing… ')).map((n) => parseInt(n.slice('Importing… '.length), 10));
  expect(percents.length).toBeGreaterThan(1);
  expect(percents).toEqual([...percents].sort((a, b) => a - b));
  expect(notices.at(-1)).toBe('Imported 1000 Papers');
  expect(await store(page, 'countPapers')).toBe(1000);
});
