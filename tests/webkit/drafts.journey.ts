// Drafts in the real engine: a researcher writes, cites and inserts the reference list, the
// machine loses power (the host killed), and at the next start the draft is back as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, newProfile, removeProfile, seedPapers, eventually, By, Key, until, WAIT, type WebDriver } from './harness.ts';

const EDITOR = '#view-writer [data-part="editor"]';
const SMITH = { id: 'S2-a', title: 'Attention', author: 'Ann Smith, Bo Jones', year: 2020, venue: 'NeurIPS', timestamp: 1 };

/** Every stored draft's HTML, joined. */
const storedHtml = (driver: WebDriver) =>
  driver.executeAsyncScript<string>(`
    const done = arguments[arguments.length - 1];
    const open = indexedDB.open('LumeoDravo_Drafts');
    open.onerror = () => done('');
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('drafts')) return done('');
      const all = db.transaction('drafts').objectStore('drafts').getAll();
      all.onsuccess = () => done(all.result.map((d) => d.html).join('\\n'));
    };`);

const draftText = async (driver: WebDriver) =>
  (await driver.executeScript<string>('return document.querySelector(arguments[0]).textContent;', EDITOR)).replace(
    /\u00a0/g,
    ' ',
  );

test('drafts: the draft is back after the host is killed, citations and reference list included', async () => {
  const profile = newProfile();
  let app = await startApp('drafts', profile);
  try {
    await seedPapers(app.driver, [SMITH]);
    await app.driver.findElement(By.css('#nav-writer')).click();
    const editor = await app.driver.findElement(By.css(EDITOR));
    await app.driver.wait(until.elementIsVisible(editor), WAIT);
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await editor.sendKeys(Key.DELETE, 'Half a paper so far ');
    await editor.sendKeys('@');
    const dropdown = app.driver.findElement(By.css('#view-writer [data-part="dropdown"]'));
    await app.driver.wait(until.elementIsVisible(dropdown), WAIT);
    await editor.sendKeys('atten');
    await eventually(
      'one option for "atten"',
      () => dropdown.findElements(By.css('.cite-option')),
      (o) => o.length === 1,
    );
    await editor.sendKeys(Key.ENTER);
    await eventually(
      'the citation',
      () => draftText(app.driver),
      (t) => t.startsWith('Half a paper so far (Smith & Jones, 2020)'),
    );
    await editor.sendKeys('and more words');
    await app.driver.findElement(By.css('#view-writer [data-act="reflist"]')).click();
    await eventually(
      'the reference list',
      () =>
        app.driver.executeScript<string>(`return document.querySelector('${EDITOR} section[data-ref-list]')?.textContent ?? '';`),
      (t) => t.includes('Ann Smith & Bo Jones (2020). Attention. NeurIPS.'),
    );
    await eventually(
      'the draft stored',
      () => storedHtml(app.driver),
      (h) => h.includes('and more words') && h.includes('data-ref-list'),
    );

    const pid = app.hostPid();
    assert.ok(pid, 'host process found');
    process.kill(pid!, 'SIGKILL');
    await app.quit();

    app = await startApp('drafts', profile);
    await app.driver.findElement(By.css('#nav-writer')).click();
    const text = await eventually(
      'the draft back',
      () => draftText(app.driver),
      (t) => t.includes('and more words'),
    );
    assert.match(text, /^Half a paper so far \(Smith & Jones, 2020\) ?and more words/);
    const cite = await app.driver.findElement(By.css(`${EDITOR} span.cite`));
    assert.equal(await cite.getAttribute('contenteditable'), 'false');
    await cite.findElement(By.css('[data-paper-id="S2-a"]')).click();
    await eventually(
      'the Reference pane',
      () => app.driver.findElement(By.css('#view-writer [data-part="ref-content"]')).getText(),
      (t) => t.includes('Attention'),
    );
    // Writing goes on: the caret at the draft's start, then real keys.
    await app.driver.executeScript(
      `const ed = document.querySelector(arguments[0]);
       ed.focus();
       const t = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT).nextNode();
       window.getSelection().collapse(t, 0);`,
      EDITOR,
    );
    await app.driver.actions().sendKeys('Title. ').perform();
    await eventually(
      'typing goes on',
      () => draftText(app.driver),
      (t) => t.startsWith('Title. Half a paper'),
    );
  } finally {
    await app.quit();
    removeProfile(profile);
  }
});
