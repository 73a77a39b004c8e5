// Writer: a draft typed, "@" and a citation picked, a Paper dragged with the pointer from the
// Papers list into the draft, a Persian paragraph turning right-to-left, and "Export .DOC"
// writing the draft into the download folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import {
  startApp,
  seedPapers,
  eventually,
  toastSays,
  dragAndDropWithXPointer,
  layoutSettled,
  By,
  Key,
  until,
  WAIT,
  type WebDriver,
} from './harness.ts';

const SMITH = {
  id: 'S2-a',
  title: 'Attention Is All You Need Indeed',
  author: 'Smith',
  year: 2020,
  venue: 'NeurIPS',
  timestamp: 2,
};
const DOE = { id: 'S2-b', title: 'Graphs', author: 'Doe', year: 1999, notes: '<p>Doe notes</p>', timestamp: 1 };

const EDITOR = '#view-writer [data-part="editor"]';
/** The draft's text, with the no-break spaces an editable element keeps at a line's end read as spaces. */
const draftText = async (driver: WebDriver) =>
  (await driver.executeScript<string>('return document.querySelector(arguments[0]).textContent;', EDITOR)).replace(
    /\u00a0/g,
    ' ',
  );

test('writer: typing, "@" citing, a Paper dropped with the pointer, Persian right-to-left, the export', async () => {
  const app = await startApp('writer');
  const { driver } = app;
  try {
    await seedPapers(driver, [SMITH, DOE]);
    await driver.findElement(By.css('#nav-writer')).click();
    const editor = await driver.findElement(By.css(EDITOR));
    await driver.wait(until.elementIsVisible(editor), WAIT);
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await editor.sendKeys(Key.DELETE, 'Transformers changed translation ');
    await eventually(
      'the typed draft',
      () => draftText(driver),
      (t) => t === 'Transformers changed translation ',
    );

    // "@" opens the quick citation list at the caret; a pick puts the citation in its place.
    await editor.sendKeys('@');
    const dropdown = driver.findElement(By.css('#view-writer [data-part="dropdown"]'));
    await driver.wait(until.elementIsVisible(dropdown), WAIT);
    const option = await eventually('the option for Smith', async () => {
      for (const o of await dropdown.findElements(By.css('.cite-option')))
        if ((await o.getText()).startsWith('Attention')) return o;
      return null;
    });
    await option!.click();
    await driver.wait(until.elementIsNotVisible(dropdown), WAIT);
    await eventually(
      'the citation in place of "@"',
      () => draftText(driver),
      (t) => /^Transformers changed translation +\(Smith, 2020\)/.test(t) && !t.includes('@'),
    );
    // A Paper dragged from the Papers list onto the draft's first word; "Cancel" = citation only.
    await driver.findElement(By.css('#view-writer [data-act="papers"]')).click();
    const row = await eventually('the Papers row "Graphs"', async () => {
      for (const r of await driver.findElements(By.css('#view-writer .ref-paper-row')))
        if ((await r.findElement(By.css('.ref-paper-title')).getAttribute('textContent')) === 'Graphs') return r;
      return null;
    });
    // Aimed at the first letter of "changed": the Paper lands at the drop point. The pane slides
    // open and narrows the draft, so the aim is read once the layout is at rest.
    await layoutSettled(driver);
    const aim = await driver.executeScript<{ x: number; y: number }>(
      `const ed = document.querySelector(arguments[0]);
       const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
       for (let n = w.nextNode(); n; n = w.nextNode()) {
         const i = n.data.indexOf('changed');
         if (i < 0) continue;
         const r = document.createRange();
         r.setStart(n, i);
         r.setEnd(n, i + 1);
         const c = r.getBoundingClientRect(), e = ed.getBoundingClientRect();
         return { x: c.left + 1 - (e.left + e.width / 2), y: c.top + c.height / 2 - (e.top + e.height / 2) };
       }`,
      EDITOR,
    );
    await dragAndDropWithXPointer(driver, row!, editor, aim);
    const ask = await driver.wait(until.alertIsPresent(), WAIT);
    assert.equal(await ask.getText(), 'Insert "Graphs"?\nOK = Citation + Notes\nCancel = Citation Only');
    await ask.dismiss();
    await toastSays(driver, 'Paper content inserted!');
    const dropped = await driver.findElement(By.css(`${EDITOR} span.cite:has([data-paper-id="S2-b"])`));
    assert.equal(await dropped.getText(), '(Doe, 1999)');
    const withDrop = await draftText(driver);
    // Lands right before the aimed letter, the earlier citation untouched.
    assert.match(withDrop, /^Transformers +\(Doe, 1999\) *changed translation +\(Smith, 2020\)/);
    assert.ok(
      withDrop.replace('(Doe, 1999)', '').replace(/\s+/g, '').startsWith('Transformerschangedtranslation(Smith,2020)'),
      'the draft is otherwise unchanged',
    );
    assert.ok(!withDrop.includes('Doe notes'), 'Cancel inserts the citation only');

    // A Persian paragraph typed at the end turns right-to-left; the English one stays as it was.
    await editor.sendKeys(Key.chord(Key.CONTROL, Key.END));
    await editor.sendKeys(Key.ENTER, 'سلام دنیا');
    const dirs = () =>
      driver.executeScript<string[]>(
        `const ed = document.querySelector(arguments[0]);
         const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
         const out = [];
         for (let n = w.nextNode(); n; n = w.nextNode())
           if (/Transformers|سلام/.test(n.data)) out.push(getComputedStyle(n.parentElement).direction);
         return out;`,
        EDITOR,
      );
    await eventually('the Persian paragraph right-to-left', dirs, (d) => d.join() === 'ltr,rtl');
    const text = await draftText(driver);
    assert.ok(text.endsWith('سلام دنیا'), text);

    // "Export .DOC": the file lands in the download folder with the draft, right-to-left.
    await driver.findElement(By.css('#view-writer [data-act="export"]')).click();
    const file = path.join(app.profile.downloads, 'Lumeo_Doc.doc');
    const doc = await eventually(
      'Lumeo_Doc.doc written',
      async () => (existsSync(file) ? readFileSync(file, 'utf8') : ''),
      (t) => t.endsWith('</html>'),
    );
    await toastSays(driver, 'Draft exported to Lumeo_Doc.doc');
    assert.match(doc, /dir="rtl">سلام دنیا/);
    const plain = doc.replace(/<[^>]+>/g, '');
    for (const part of ['Trans', 'changed translation', '(Smith, 2020)', '(Doe, 1999)', 'سلام دنیا'])
      assert.ok(plain.includes(part), `the document holds ${part}`);

    // The whole draft selected and deleted: what the engine leaves behind cites nothing.
    await editor.click();
    await editor.sendKeys(Key.chord(Key.CONTROL, 'a'));
    await editor.sendKeys(Key.DELETE, 'Body');
    await eventually(
      'the bibliography emptied',
      () =>
        driver.executeScript<string>(`return document.querySelector('#view-writer [data-part="bib-list"]').textContent.trim();`),
      (t) => t === 'No citations detected yet.',
    );
    assert.equal((await draftText(driver)).trim(), 'Body');
    assert.equal((await driver.findElements(By.css(`${EDITOR} [data-paper-id]`))).length, 0);
  } finally {
    await app.quit();
  }
});
