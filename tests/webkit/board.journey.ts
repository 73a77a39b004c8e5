// Board: a card dragged with the pointer from "To Read" to "Reading"; the counts, the columns
// and the stored status follow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, seedPapers, stored, toastSays, eventually, dragAndDropWithXPointer, By, type WebDriver } from './harness.ts';

const PAPERS = [
  { id: 'S2-a', title: 'Attention', author: 'Vaswani', year: 2017, source: 'Semantic Scholar', status: 'toread', timestamp: 2 },
  { id: 'CR-1', title: 'Crossref paper', author: 'Hosseini', year: 2015, source: 'Crossref', status: 'reading', timestamp: 1 },
  { id: 'S2-b', title: 'Another to read', author: 'Nobody', year: 2019, status: 'toread', timestamp: 3 },
];

const counts = (driver: WebDriver) =>
  driver.executeScript<string[]>(`return [...document.querySelectorAll('.kanban-count')].map((c) => c.textContent);`);
const titlesIn = (driver: WebDriver, status: string) =>
  driver.executeScript<string[]>(
    `return [...document.querySelectorAll('.kanban-col[data-status="' + arguments[0] + '"] .kanban-card-title')].map((c) => c.textContent);`,
    status,
  );

test('board: a card dragged with the pointer to another column changes its stored status', async () => {
  const app = await startApp('board');
  const { driver } = app;
  try {
    await seedPapers(driver, PAPERS);
    await driver.findElement(By.css('#nav-kanban')).click();
    await eventually(
      'column counts',
      () => counts(driver),
      (c) => c.join() === '2,1,0,0',
    );
    const card = await eventually('the card "Attention"', async () => {
      for (const c of await driver.findElements(By.css('.kanban-col[data-status="toread"] .kanban-card')))
        if ((await c.findElement(By.css('.kanban-card-title')).getAttribute('textContent')) === 'Attention') return c;
      return null;
    });
    const target = driver.findElement(By.css('.kanban-col[data-status="reading"] .kanban-col-header'));
    await dragAndDropWithXPointer(driver, card!, await target);
    await toastSays(driver, 'Status Updated');
    await eventually(
      'counts after the drop',
      () => counts(driver),
      (c) => c.join() === '1,2,0,0',
    );
    assert.deepEqual(await titlesIn(driver, 'reading'), ['Crossref paper', 'Attention']);
    assert.deepEqual(await titlesIn(driver, 'toread'), ['Another to read']);
    assert.equal((await stored(driver, 'S2-a'))!.status, 'reading');
    assert.equal((await driver.findElements(By.css('.drop-target'))).length, 0);
    // The drag opened nothing: the board is still shown.
    assert.ok(await driver.findElement(By.css('#view-kanban')).isDisplayed());
  } finally {
    await app.quit();
  }
});
