// Archive save: the file lands in the download folder, never over an existing one, and loads
// back into a fresh library as the same Papers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  startApp,
  newProfile,
  removeProfile,
  writeArchive,
  loadArchive,
  allPapers,
  toastSays,
  eventually,
  By,
} from './harness.ts';

const PAPERS = [
  {
    id: 'S2-a',
    title: 'Attention is all',
    author: 'Vaswani',
    year: 2017,
    source: 'Semantic Scholar',
    status: 'reading',
    tags: 'ml',
    notes: '<b>read</b>',
    timestamp: 5,
  },
  {
    id: 'SIM-fa',
    title: 'دیوان حافظ',
    author: 'حافظ',
    year: 1390,
    source: 'SID',
    status: 'toread',
    tags: 'شعر',
    notes: '',
    timestamp: 6,
  },
  { id: 'CR-c', title: 'Crossref item', year: 2001, doi: '10.1/x', timestamp: 7 },
];

const byId = (ps: Array<Record<string, unknown>>) => [...ps].sort((a, b) => String(a.id).localeCompare(String(b.id)));

async function saveArchive(app: Awaited<ReturnType<typeof startApp>>, expected: string): Promise<Array<Record<string, unknown>>> {
  await app.driver.findElement(By.xpath("//*[contains(@class,'sidebar')]//*[normalize-space(.)='Save .Lumeo']")).click();
  // Said only once the host reports the file written, with the name it got.
  await toastSays(app.driver, `Archive Saved: ${expected}`);
  const file = path.join(app.profile.downloads, expected);
  // Complete once it parses: the engine writes to a temporary name and renames at the end.
  const papers = await eventually(`${expected} written`, async () => {
    if (!existsSync(file)) return null;
    try {
      return JSON.parse(readFileSync(file, 'utf8')) as Array<Record<string, unknown>>;
    } catch {
      return null;
    }
  });
  return papers!;
}

test('archive save: two saves beside an older file, each complete, and one loads back the same library', async () => {
  const first = await startApp('archive');
  const second = newProfile();
  let app = first;
  try {
    writeFileSync(path.join(first.profile.downloads, 'LumeoArchive.Lumeo'), 'older archive');
    await loadArchive(app.driver, writeArchive(app.profile, 'seed.Lumeo', PAPERS));
    const saved = await saveArchive(app, 'LumeoArchive (1).Lumeo');
    assert.deepEqual(byId(saved), byId(PAPERS));
    const again = await saveArchive(app, 'LumeoArchive (2).Lumeo');
    assert.deepEqual(byId(again), byId(PAPERS));
    assert.equal(readFileSync(path.join(app.profile.downloads, 'LumeoArchive.Lumeo'), 'utf8'), 'older archive');
    await app.quit();

    app = await startApp('archive', second);
    assert.deepEqual(await allPapers(app.driver), []);
    await loadArchive(app.driver, path.join(first.profile.downloads, 'LumeoArchive (1).Lumeo'));
    assert.deepEqual(byId(await allPapers(app.driver)), byId(PAPERS));
    await eventually(
      'library count',
      () => app.driver.findElement(By.css('#libStats')).getText(),
      (t) => t === 'Docs: 3 | Ready',
    );
  } finally {
    await app.quit();
    removeProfile(first.profile);
    removeProfile(second);
  }
});
