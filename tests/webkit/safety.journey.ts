// Safety: a hostile service answer and a hostile note run nothing; a stored page opens in a
// window that runs no script and has no bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp,
  setScenario,
  writeArchive,
  loadArchive,
  openPaper,
  allPapers,
  toastSays,
  consoleLines,
  eventually,
  By,
  Key,
  rightClickThenKeys,
} from './harness.ts';

const HOSTILE = {
  id: 'WAYBACK-h',
  title: 'Hostile stored page',
  source: 'Wayback',
  notes:
    '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script><a href="javascript:window.__pwned=3">l</a><b>kept</b>',
  cachedHTML: '<html><body><h1>Stored page</h1><script>window.top.__pwned=4; document.body.append("ran")</script></body></html>',
  timestamp: 3,
};

const pwned = `return window.__pwned === undefined ? 'clean' : String(window.__pwned);`;

test('safety: hostile answers and notes run nothing; the snapshot window has no script and no bridge', async () => {
  await setScenario('safety', { s2Search: 'search-hostile', crossref: 'works-empty' });
  const app = await startApp('safety');
  const { driver } = app;
  try {
    const box = driver.findElement(By.css('#searchQuery'));
    await box.click();
    await box.sendKeys('hostile', Key.ENTER);
    const card = await eventually(
      'a hostile card',
      async () => (await driver.findElements(By.css('#searchResults .result-card')))[0],
    );
    assert.equal(
      await card.findElement(By.css('.result-title')).getText(),
      '<img src=x onerror="window.__pwned=1"> Hostile Title',
    );
    await card.findElement(By.xpath(".//button[normalize-space(.)='Library']")).click();
    await toastSays(driver, 'Saved to Library!');

    await loadArchive(driver, writeArchive(app.profile, 'hostile.Lumeo', [HOSTILE]));
    await openPaper(driver, HOSTILE.title);
    const editor = driver.findElement(By.css(`[id="richNote-${HOSTILE.id}"]`));
    assert.equal(await editor.findElement(By.css('b')).getText(), 'kept');
    assert.doesNotMatch((await editor.getAttribute('innerHTML')) ?? '', /onerror|<script|javascript:/);
    // The library list and the detail panel drew the hostile title as text.
    assert.equal((await driver.findElements(By.css('#libList img, #libDetail h3 img'))).length, 0);

    const main = await driver.getWindowHandle();
    await driver.findElement(By.xpath("//*[@id='libDetail']//button[normalize-space(.)='View Offline Snapshot']")).click();
    const handles = await eventually(
      'the snapshot window',
      () => driver.getAllWindowHandles(),
      (h) => h.length === 2,
    );
    await driver.switchTo().window(handles.find((h) => h !== main)!);
    const frame = await eventually('the snapshot frame', async () => (await driver.findElements(By.css('iframe')))[0]);
    assert.equal(await frame.getAttribute('sandbox'), '');
    await driver.switchTo().frame(frame);
    assert.equal(await driver.findElement(By.css('h1')).getText(), 'Stored page');
    assert.equal(await driver.findElement(By.css('body')).getText(), 'Stored page');
    await driver.switchTo().defaultContent();
    // Its settings forbid script: the driver's own script is refused there too, or finds no bridge.
    const bridge = await driver.executeScript<string>('return typeof window.__HOST__').catch((e: Error) => `refused: ${e.name}`);
    assert.ok(bridge === 'undefined' || bridge.startsWith('refused'), `bridge in the snapshot window: ${bridge}`);
    await driver.close();
    await driver.switchTo().window(main);

    assert.equal(await driver.executeScript(pwned), 'clean');
    assert.equal((await allPapers(driver)).length, 2);
    assert.deepEqual(
      (await consoleLines(driver)).filter((l) => l.startsWith('ERR') || l.includes('ERROR')),
      [],
    );
  } finally {
    await app.quit();
  }
});

test('safety: a right click offers nothing that reloads or leaves the Workspace', async () => {
  const app = await startApp('safety-menu');
  const { driver } = app;
  try {
    await driver.executeScript('window.__sameDocument = true;');
    // On the page's background the engine's own menu held "Reload", reached by its "r".
    await rightClickThenKeys(driver, { x: 700, y: 600 }, 'r', 'Escape');
    // A reload starts as the key is handled, and the driver waits for a navigation to end before
    // it runs a script: the document that answers is the one the menu was opened on.
    assert.equal(await driver.executeScript('return window.__sameDocument === true;'), true);
    assert.equal(await driver.getCurrentUrl(), 'lumeo://app/home.html');
  } finally {
    await app.quit();
  }
});
