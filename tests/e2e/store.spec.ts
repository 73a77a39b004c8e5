// The library store in the real engine's IndexedDB: read orders, saving,
// the repair pass at start, and the in-memory copy that serves reads staying
// exactly in step with the table (also when another tab writes).
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

/** Runs a store operation of the page's scripting surface. */
function store<T = unknown>(page: Page, op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(({ op, args }) => (window as any).__lumeo[op](...args), { op, args }) as Promise<T>;
}

/** Every record as IndexedDB holds it, read without the store (ascending key order). */
function rawAll(page: Page): Promise<Rec[]> {
  return page.evaluate(
    () =>
      new Promise<Rec[]>((resolve, reject) => {
        const open = indexedDB.open('LumeoDravo_V19');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction('papers').objectStore('papers').getAll();
          get.onsuccess = () => {
            open.result.close();
            resolve(get.result);
          };
          get.onerror = () => reject(get.error);
        };
      }),
  );
}

test('reads: prefix order, newest first with ties and bad timestamps, by ids, count', async ({ page, tid }) => {
  await openApp(page, tid);
  expect(await store(page, 'readAllPapers')).toEqual([]);
  expect(await store(page, 'readNewestFirst')).toEqual([]);
  expect(await store(page, 'countPapers')).toBe(0);

  const recs: Rec[] = [
    { id: 'WAYBACK-q', timestamp: 50 },
    { id: 'SNIP-3', timestamp: 300 },
    { id: 'SIM-x9', timestamp: 300 },
    { id: 'S2-b' },
    { id: 'S2-a', timestamp: 100 },
    { id: 'PDFMETA-2', timestamp: 'soon' },
    { id: 'CR-10.1/z', timestamp: 300 },
    { id: 'CLIP-1', timestamp: null },
  ];
  await store(page, 'bulkUpsertPapers', recs);
  expect((await store<Rec[]>(page, 'readAllPapers')).map((p) => p.id)).toEqual([
    'CLIP-1',
    'CR-10.1/z',
    'PDFMETA-2',
    'S2-a',
    'S2-b',
    'SIM-x9',
    'SNIP-3',
    'WAYBACK-q',
  ]);
  expect((await store<Rec[]>(page, 'readNewestFirst')).map((p) => p.id)).toEqual([
    'SNIP-3',
    'SIM-x9',
    'CR-10.1/z',
    'S2-a',
    'WAYBACK-q',
  ]);
  expect((await store<Rec[]>(page, 'readPapersByIds', ['S2-b', 'nope', 'CLIP-1', 'S2-b'])).map((p) => p.id)).toEqual([
    'CLIP-1',
    'S2-b',
  ]);
  expect(await store(page, 'readPapersByIds', [])).toEqual([]);
  expect(await store(page, 'countPapers')).toBe(8);
  // Records come back frozen: a reader cannot change what others read.
  expect(await page.evaluate(async () => Object.isFrozen(await (window as any).__lumeo.getPaper('S2-a')))).toBe(true);
});

test('saving applies defaults, keeps the curation of a Paper saved again, and says so', async ({ page, tid }) => {
  await openApp(page, tid);
  const candidate = { id: 'S2-77', title: 'مقاله', author: 'Rumi', year: 2020, timestamp: 5 };
  expect(await store(page, 'savePaper', candidate)).toBe(true);
  await expect(page.locator('#toastMsg')).toHaveText('Saved to Library!');
  const first = await store<Rec>(page, 'getPaper', 'S2-77');
  expect(first).toMatchObject({ ...candidate, status: 'toread', tags: '', notes: '', timestamp: expect.any(Number) });
  expect(first.timestamp).toBeGreaterThan(5);

  await store(page, 'updatePaperFields', 'S2-77', { status: 'analyzed', tags: 'core', notes: '<p>یادداشت</p>' });
  // The same result pressed again, then its enriched form: curation survives, the rest is replaced.
  await store(page, 'savePaper', candidate);
  await store(page, 'savePaper', { ...candidate, url: 'https://s2/77', citations: 4 });
  const again = await store<Rec>(page, 'getPaper', 'S2-77');
  expect(again).toMatchObject({ status: 'analyzed', tags: 'core', notes: '<p>یادداشت</p>', url: 'https://s2/77', citations: 4 });
  expect(again.timestamp as number).toBeGreaterThanOrEqual(first.timestamp as number);
  // A candidate that brings its own status wins.
  await store(page, 'savePaper', { id: 'S2-77', status: 'discarded' });
  expect(await store(page, 'getPaper', 'S2-77')).toMatchObject({ status: 'discarded', tags: 'core', notes: '<p>یادداشت</p>' });
  expect(await rawAll(page)).toEqual([await store(page, 'getPaper', 'S2-77')]);
});

test('a write the engine refuses is reported as "Error saving: " and stores nothing', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'savePaper', { id: 'S2-1', title: 'kept', notes: 'n' });
  // A function cannot be stored in IndexedDB: the engine's own write fails.
  const ok = await page.evaluate(() => (window as any).__lumeo.savePaper({ id: 'S2-1', title: 'bad', render: () => 1 }));
  expect(ok).toBe(false);
  const message = (await consoleLines(page)).at(-1)!;
  expect(message).toMatch(/^ERR: .*could not be cloned/);
  await expect(page.locator('#toastMsg')).toHaveText(
    `Error saving: the library could not be written (${message.slice('ERR: '.length)})`,
  );
  expect(await store(page, 'getPaper', 'S2-1')).toMatchObject({ title: 'kept', notes: 'n' });
  expect(await rawAll(page)).toEqual([await store(page, 'getPaper', 'S2-1')]);
});

test('after a restart the repair pass fills a missing source and a missing or empty author', async ({ page, tid }) => {
  await openApp(page, tid);
  await store(page, 'bulkUpsertPapers', [
    { id: 'PDFMETA-1', title: 'scan.pdf', author: 'Local PDF', status: 'reading' },
    { id: 'CR-10.5/a', title: 'No family name', source: 'Crossref', notes: '<b>x</b>' },
    { id: 'S2-e', title: 'Empty author', author: '', source: null },
    { id: 'S2-ok', title: 'Fine', author: 'Hafez', source: 'Semantic Scholar' },
  ]);
  await page.reload();
  await expect
    .poll(async () => (await rawAll(page)).map((p) => [p.id, p.source, p.author]))
    .toEqual([
      ['CR-10.5/a', 'Crossref', 'Unknown Author'],
      ['PDFMETA-1', 'Unknown Source', 'Local PDF'],
      ['S2-e', 'Unknown Source', 'Unknown Author'],
      ['S2-ok', 'Semantic Scholar', 'Hafez'],
    ]);
  expect(await store(page, 'readAllPapers')).toEqual(await rawAll(page));
  expect((await rawAll(page))[0]).toEqual({
    id: 'CR-10.5/a',
    title: 'No family name',
    source: 'Crossref',
    notes: '<b>x</b>',
    author: 'Unknown Author',
  });
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual([]);
});

test("reads stay exactly in step with IndexedDB through random writes, failed ones and another tab's", async ({
  page,
  context,
  tid,
}) => {
  await openApp(page, tid);
  // Random upserts, field updates, deletes and bulk upserts (one of them failing
  // part-way), each followed by every read compared with a raw read of the table.
  const mismatch = await page.evaluate(async () => {
    const s = (window as any).__lumeo;
    const raw = () =>
      new Promise<any[]>((resolve, reject) => {
        const open = indexedDB.open('LumeoDravo_V19');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction('papers').objectStore('papers').getAll();
          get.onsuccess = () => (open.result.close(), resolve(get.result));
        };
      });
    const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
    let seed = 11;
    const rand = (n: number) => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % n;
    const ids = Array.from({ length: 40 }, (_, i) => ['S2-', 'CR-', 'SIM-', 'SNIP-', 'پژوهش-'][i % 5] + ((i * 7) % 23));
    const pick = () => ids[rand(ids.length)];
    const record = (id: string) => ({
      id,
      title: `t${rand(1000)}`,
      ...(rand(4) ? { timestamp: 1000 + rand(6) } : {}),
      ...(rand(3) ? { notes: 'یادداشت' } : {}),
      pdf: null,
    });
    // A failure in a later slice of a long bulk write undoes the slices already written.
    const long = Array.from({ length: 3000 }, (_, i) => ({ id: `LONG-${i}`, abstract: 'x'.repeat(500) }));
    (long[2990] as any).render = () => 1;
    if (
      await s.bulkUpsertPapers(long).then(
        () => true,
        () => false,
      )
    )
      return 'the long bulk write should have failed';
    if ((await raw()).length || (await s.countPapers())) return 'the failed long bulk write left records behind';
    for (let step = 0; step < 120; step++) {
      const op = rand(9);
      const what = [
        'upsert',
        'upsert',
        'update',
        'update',
        'delete',
        'bulk',
        'failing bulk',
        'failing upsert',
        'changed after call',
      ][op];
      try {
        if (what === 'upsert') await s.upsertPaper(record(pick()));
        else if (what === 'update')
          await s.updatePaperFields(pick(), { status: 'reading', timestamp: rand(2) ? 2000 : undefined });
        else if (what === 'delete') await s.deletePaper(pick());
        else if (what === 'bulk') await s.bulkUpsertPapers(Array.from({ length: 1 + rand(8) }, () => record(pick())));
        else if (what === 'failing bulk') {
          // Near its end, so the records before it were already handed to the engine.
          const list = Array.from({ length: 300 }, (_, i) => record(`BULK-${i}`));
          (list[280] as any).render = () => 1;
          await s.bulkUpsertPapers(list).then(
            () => Promise.reject(new Error('bulk should have failed')),
            () => undefined,
          );
        } else if (what === 'failing upsert') {
          await s.upsertPaper({ ...record(pick()), render: () => 1 }).then(
            () => Promise.reject(new Error('upsert should have failed')),
            () => undefined,
          );
        } else {
          const r = record(pick());
          const done = s.upsertPaper(r);
          r.title = 'changed after the call';
          await done;
        }
      } catch (e) {
        return `step ${step} (${what}) threw ${e}`;
      }
      const table = await raw();
      const newest = table
        .filter((p) => typeof p.timestamp === 'number')
        .sort((a, b) => b.timestamp - a.timestamp || (a.id < b.id ? 1 : -1));
      const wanted = [pick(), pick(), 'missing'];
      const checks: Array<[string, unknown, unknown]> = [
        ['read all', await s.readAllPapers(), table],
        ['newest first', await s.readNewestFirst(), newest],
        ['count', await s.countPapers(), table.length],
        ['by ids', await s.readPapersByIds(wanted), table.filter((p) => wanted.includes(p.id))],
        ['get', (await s.getPaper(wanted[0])) ?? null, table.find((p) => p.id === wanted[0]) ?? null],
      ];
      for (const [name, got, expected] of checks) if (!same(got, expected)) return `step ${step} (${what}): ${name} differs`;
    }
    return null;
  });
  expect(mismatch).toBeNull();
  expect((await consoleLines(page)).filter((l) => l.startsWith('ERR'))).toEqual([]);

  // Another tab of the same origin writes; this tab's next reads show it, and the other way round.
  const other = await context.newPage();
  await openApp(other, tid);
  await store(other, 'upsertPaper', { id: 'S2-from-tab', title: 'از زبانه دیگر', timestamp: 9e12 });
  await store(other, 'deletePaper', (await store<Rec[]>(page, 'readAllPapers'))[0].id);
  await store(other, 'bulkUpsertPapers', [{ id: 'CR-tab-1', timestamp: 9e12 }, { id: 'CR-tab-2' }]);
  await store(other, 'updatePaperFields', 'S2-from-tab', { status: 'analyzed' });
  await expect.poll(() => store<Rec[]>(page, 'readAllPapers')).toEqual(await rawAll(page));
  expect((await store<Rec[]>(page, 'readNewestFirst')).slice(0, 2).map((p) => [p.id, p.status])).toEqual([
    ['S2-from-tab', 'analyzed'],
    ['CR-tab-1', undefined],
  ]);
  await store(page, 'upsertPaper', { id: 'S2-back', title: 'back' });
  await expect.poll(() => store(other, 'getPaper', 'S2-back')).toEqual({ id: 'S2-back', title: 'back' });
  expect(await store(other, 'readAllPapers')).toEqual(await rawAll(page));
});
