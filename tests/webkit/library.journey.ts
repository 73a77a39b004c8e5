// Library: a 2,000-Paper archive chosen in the file input, typed searches (English, Persian,
// "tag:" and "year:>"), the detail panel edited (status, tags, notes with the toolbar, the
// metadata form), its DOI link, a backlink followed and a delete confirmed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp,
  writeArchive,
  loadArchive,
  rowTitles,
  openPaper,
  stored,
  allPapers,
  toastSays,
  openedAddresses,
  eventually,
  By,
  Key,
  until,
  WAIT,
} from './harness.ts';

const TARGET = {
  id: 'CR-target',
  title: 'Neural machine translation of Persian',
  author: 'Rahimi',
  year: 2022,
  doi: '10.1000/nmt(2)',
  tags: 'nlp',
  timestamp: 3_000_000,
};
const PERSIAN = {
  id: 'SIM-fa',
  title: 'دیوان حافظ و یادگیری ماشین',
  author: 'محمدی',
  year: 2023,
  tags: 'ml',
  notes: '<p>[[ghazal]] meters</p>',
  timestamp: 3_000_001,
};
// Shares a concept with the Persian Paper: each shows the other among its connected thoughts.
const LINKED = {
  id: 'CR-linked',
  title: 'Meter in classical poetry',
  author: 'Karimi',
  year: 2001,
  tags: 'poetry',
  notes: 'on the [[ghazal]]',
  timestamp: 2_000_000,
};

function library(): Array<Record<string, unknown>> {
  const filler = Array.from({ length: 1997 }, (_, i) => ({
    id: `S2-${String(i).padStart(5, '0')}`,
    title: `Filler study ${i} on graph retrieval`,
    author: `Author ${i % 97}`,
    year: 1990 + (i % 30),
    tags: i % 2 ? 'graphs' : 'ir',
    status: 'toread',
    notes: '',
    timestamp: 1_000_000 + i,
  }));
  return [...filler, LINKED, TARGET, PERSIAN];
}

async function typeSearch(driver: import('selenium-webdriver').WebDriver, text: string): Promise<void> {
  const box = driver.findElement(By.css('#libSearch'));
  await box.click();
  // The chord stands alone: typed after it in the same call, WebKit's driver keeps Control down.
  await box.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  await box.sendKeys(text);
}

test('library: an archive loaded, typed searches, the detail panel edited, a backlink followed, a delete', async () => {
  const app = await startApp('library');
  const { driver } = app;
  try {
    await loadArchive(driver, writeArchive(app.profile, 'library.Lumeo', library()));
    await eventually(
      'library count',
      () => driver.findElement(By.css('#libStats')).getText(),
      (t) => t === 'Docs: 2000 | Ready',
    );
    assert.ok(await driver.findElement(By.css('#view-library')).isDisplayed());
    // Newest first.
    assert.deepEqual((await rowTitles(driver)).slice(0, 2), [PERSIAN.title, TARGET.title]);

    await typeSearch(driver, 'translation');
    await eventually(
      'English search',
      () => rowTitles(driver),
      (t) => t.length === 1 && t[0] === TARGET.title,
    );
    await typeSearch(driver, 'حافظ');
    await eventually(
      'Persian search',
      () => rowTitles(driver),
      (t) => t.length === 1 && t[0] === PERSIAN.title,
    );
    await typeSearch(driver, 'tag:ml');
    await eventually(
      'tag search',
      () => rowTitles(driver),
      (t) => t.length === 1 && t[0] === PERSIAN.title,
    );
    await typeSearch(driver, 'year:>2021');
    await eventually(
      'year search',
      () => rowTitles(driver),
      (t) => t.join('|') === `${PERSIAN.title}|${TARGET.title}`,
    );
    await typeSearch(driver, 'translation');
    await eventually(
      'English search again',
      () => rowTitles(driver),
      (t) => t.length === 1,
    );

    await openPaper(driver, TARGET.title);
    const panel = driver.findElement(By.css('#libDetail'));
    await panel.findElement(By.css('.lib-status-select option[value="reading"]')).click();
    await toastSays(driver, 'Status Updated');
    await eventually(
      'status badge',
      () => panel.findElement(By.css('.status-badge')).getText(),
      (t) => t === 'READING',
    );
    assert.equal((await stored(driver, TARGET.id))!.status, 'reading');

    const tags = driver.findElement(By.css('#libDetail .lib-tags-input'));
    await tags.click();
    await tags.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await tags.sendKeys('review, مرور', Key.ENTER);
    await toastSays(driver, 'Tags Updated');
    await eventually(
      'stored tags',
      async () => (await stored(driver, TARGET.id))!.tags,
      (t) => t === 'review, مرور',
    );

    const editor = driver.findElement(By.css(`[id="richNote-${TARGET.id}"]`));
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await editor.sendKeys('Key finding');
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await driver.findElement(By.css('#libDetail button[title="Bold"]')).click();
    await driver.findElement(By.css('#libDetail .lib-save-notes')).click();
    await toastSays(driver, 'Notes Saved');
    const after = await stored(driver, TARGET.id);
    assert.match(String(after!.notes), /^<(b|strong)>Key finding<\/(b|strong)>$/);
    assert.equal(after!.status, 'reading');
    assert.equal(after!.timestamp, TARGET.timestamp);

    const doi = driver.findElement(By.xpath("//*[@id='libDetail']//a[normalize-space(.)='DOI / Source']"));
    await doi.click();
    await eventually(
      'handler launches',
      async () => openedAddresses(app.profile),
      (a) => a.length > 0,
    );
    // Asserts nothing more happens: a second launch would come within moments; none may.
    await driver.sleep(1500);
    assert.deepEqual(openedAddresses(app.profile), ['https://doi.org/10.1000/nmt(2)']);
    assert.equal(await driver.getCurrentUrl(), 'lumeo://app/home.html');

    // A Paper sharing a concept is among the connected thoughts; following it opens it.
    await typeSearch(driver, 'ghazal');
    await eventually(
      'concept search',
      () => rowTitles(driver),
      (t) => t.join('|') === `${PERSIAN.title}|${LINKED.title}`,
    );
    await openPaper(driver, LINKED.title);
    const backlink = await eventually('the backlink', async () => {
      for (const a of await driver.findElements(By.css('#libDetail .lib-backlinks .wiki-link')))
        if ((await a.getAttribute('textContent')) === PERSIAN.title) return a;
      return null;
    });
    await backlink!.click();
    await eventually(
      'the linked Paper opened',
      () => driver.findElement(By.css('#libDetail h3')).getAttribute('textContent'),
      (t) => t === PERSIAN.title,
    );

    // The Persian Paper's author and year corrected in the metadata form; the list follows.
    await driver.findElement(By.css('#libDetail .lib-meta-toggle')).click();
    const family = await driver.wait(until.elementLocated(By.css('#libDetail .lib-meta-form .lib-meta-family')), WAIT);
    await family.click();
    await family.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await family.sendKeys('حافظ');
    const given = driver.findElement(By.css('#libDetail .lib-meta-form .lib-meta-given'));
    await given.click();
    await given.sendKeys('شمس‌الدین محمد');
    const year = driver.findElement(By.css('#libDetail .lib-meta-form input[aria-label="Year"]'));
    await year.click();
    await year.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await year.sendKeys('۱۳۸۷');
    await driver.findElement(By.css('#libDetail .lib-meta-save')).click();
    await toastSays(driver, 'Metadata Saved');
    const corrected = await stored(driver, PERSIAN.id);
    assert.equal(corrected!.author, 'شمس‌الدین محمد حافظ');
    assert.equal(corrected!.year, 1387);
    assert.equal(corrected!.notes, PERSIAN.notes);
    await eventually(
      'the corrected row',
      async () => {
        for (const row of await driver.findElements(By.css('.lib-row')))
          if (String(await row.getAttribute('textContent')).includes(PERSIAN.title))
            return String(await row.findElement(By.css('.lib-row-meta')).getAttribute('textContent'));
        return '';
      },
      (t) => t === 'شمس‌الدین محمد حافظ • 1387',
    );

    // Deleting asks first (the host's own dialog); OK removes it from the list and the store.
    await driver.findElement(By.xpath("//*[@id='libDetail']//button[contains(., 'Delete Paper from Library')]")).click();
    const ask = await driver.wait(until.alertIsPresent(), WAIT);
    assert.equal(await ask.getText(), 'Delete this paper?');
    await ask.accept();
    await toastSays(driver, 'Paper Deleted.');
    await eventually(
      'the list without it',
      () => rowTitles(driver),
      (t) => t.length === 1 && t[0] === LINKED.title,
    );
    await eventually(
      'the detail panel emptied',
      () => driver.findElement(By.css('#libDetail')).getText(),
      (t) => t === 'Select a paper.',
    );
    assert.equal(await driver.findElement(By.css('#libStats')).getText(), 'Docs: 1999 | Ready');
    assert.equal(await stored(driver, PERSIAN.id), null);
    assert.equal((await allPapers(driver)).length, 1999);
  } finally {
    await app.quit();
  }
});
