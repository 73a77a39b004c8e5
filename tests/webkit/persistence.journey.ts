// Persistence: Papers and edits survive closing the window, and a kill right after a write.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, newProfile, removeProfile, rowTitles, openPaper, stored, toastSays, eventually, By, Key } from './harness.ts';

test('persistence: a kept card and its tags survive a restart; a status survives a kill', async () => {
  const profile = newProfile();
  let app = await startApp('persistence', profile);
  try {
    const box = app.driver.findElement(By.css('#searchQuery'));
    await box.click();
    await box.sendKeys('citation networks', Key.ENTER);
    const cards = await eventually(
      'result cards',
      () => app.driver.findElements(By.css('#searchResults .result-card')),
      (c) => c.length === 30,
    );
    const title = await cards[0].findElement(By.css('.result-title')).getText();
    await cards[0].findElement(By.xpath(".//button[normalize-space(.)='Library']")).click();
    await toastSays(app.driver, 'Saved to Library!');
    await app.driver.findElement(By.css('#nav-library')).click();
    await openPaper(app.driver, title);
    const tags = app.driver.findElement(By.css('#libDetail .lib-tags-input'));
    await tags.click();
    await tags.sendKeys('kept across starts', Key.ENTER);
    await toastSays(app.driver, 'Tags Updated');
    // Read in one step: the list redraws after the write, replacing its rows.
    const id = await app.driver.executeScript<string>("return document.querySelector('#libList .lib-row')?.dataset.id ?? '';");
    assert.match(id, /^S2-/);
    await app.quit();

    app = await startApp('persistence', profile);
    await app.driver.findElement(By.css('#nav-library')).click();
    await eventually(
      'rows after a restart',
      () => rowTitles(app.driver),
      (t) => t.length === 1 && t[0] === title,
    );
    await openPaper(app.driver, title);
    assert.equal(await app.driver.findElement(By.css('#libDetail .lib-tags-input')).getAttribute('value'), 'kept across starts');

    await app.driver.findElement(By.css('#libDetail .lib-status-select option[value="analyzed"]')).click();
    await toastSays(app.driver, 'Status Updated');
    assert.equal((await stored(app.driver, id))!.status, 'analyzed');
    const pid = app.hostPid();
    assert.ok(pid, 'host process found');
    process.kill(pid!, 'SIGKILL');
    await app.quit();

    app = await startApp('persistence', profile);
    const after = await stored(app.driver, id);
    assert.equal(after!.status, 'analyzed');
    assert.equal(after!.tags, 'kept across starts');
    assert.equal(after!.title, title);
  } finally {
    await app.quit();
    removeProfile(profile);
  }
});
