// Discovery: a query typed and sent while the first relay fails, thirty cards from the fakes, a
// card's "Library" storing a Paper, and its "PDF" reaching the default handler once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp,
  setScenario,
  requestsOf,
  consoleLines,
  allPapers,
  toastSays,
  openedAddresses,
  eventually,
  By,
  Key,
} from './harness.ts';

test('discovery: typed query, thirty cards through the second relay, a card kept in the library', async () => {
  await setScenario('discovery', { relay1: 429 });
  const app = await startApp('discovery');
  const { driver } = app;
  try {
    const box = driver.findElement(By.css('#searchQuery'));
    await box.click();
    await box.sendKeys('citation networks', Key.ENTER);
    const cards = await eventually(
      'result cards',
      () => driver.findElements(By.css('#searchResults .result-card')),
      (c) => c.length === 30,
    );
    assert.deepEqual(
      (await consoleLines(driver)).filter((l) => l.startsWith('INFO: Found')),
      ['INFO: Found 30 results'],
    );
    const services = (await requestsOf('discovery')).map((r) => r.service);
    assert.deepEqual([...new Set(services)].sort(), ['crossref', 'relay1', 'relay2', 's2']);

    const first = cards[0];
    const title = await first.findElement(By.css('.result-title')).getText();
    await first.findElement(By.xpath(".//button[normalize-space(.)='Library']")).click();
    await toastSays(driver, 'Saved to Library!');
    const papers = await eventually(
      'stored Papers',
      () => allPapers(driver),
      (p) => p.length === 1,
    );
    assert.equal(papers[0].title, title);
    assert.match(String(papers[0].id), /^S2-/);
    assert.equal(papers[0].status, 'toread');

    const pdf = first.findElement(By.css('.result-pdf'));
    const href = await pdf.getAttribute('href');
    await pdf.click();
    await eventually(
      'handler launches',
      async () => openedAddresses(app.profile),
      (a) => a.length > 0,
    );
    // Asserts nothing more happens: a second launch would come within moments; none may.
    await driver.sleep(1500);
    assert.deepEqual(openedAddresses(app.profile), [href]);
    assert.equal(await driver.getCurrentUrl(), 'lumeo://app/home.html');
    assert.deepEqual((await driver.getAllWindowHandles()).length, 1);
  } finally {
    await app.quit();
  }
});
