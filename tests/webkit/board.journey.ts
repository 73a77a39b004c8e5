// Board: a card dragged with the pointer from "To Read" to "Reading"; the counts, the columns
// and the stored status follow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp,
  seedPapers,
  stored,
  toastSays,
  eventually,
  dragAndDropWithXPointer,
  By,
  Key,
  type WebDriver,
} from './harness.ts';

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

const SCREEN = [1, 2, 3, 4, 5].map((i) => ({
  id: `S2-k${i}`,
  title: `Record ${i}`,
  author: `Author ${i}`,
  year: 2010 + i,
  source: 'Crossref',
  status: 'toread',
  timestamp: i,
}));

const focusedTitle = (driver: WebDriver) =>
  driver.executeScript<string | null>(
    `return document.activeElement?.closest('.kanban-card')?.querySelector('.kanban-card-title')?.textContent ?? null;`,
  );

test('board: five records screened by keyboard, the focus staying in "To Read" and on screen, a reason reused by E', async () => {
  const app = await startApp('board-keys');
  const { driver } = app;
  try {
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await seedPapers(driver, SCREEN);
    await driver.findElement(By.css('#nav-kanban')).click();
    await eventually(
      'five cards to screen',
      () => counts(driver),
      (c) => c.join() === '5,0,0,0',
    );
    await driver.executeScript(`document.querySelector('.kanban-col[data-status="toread"] .kanban-card').focus();`);
    const keys = () => driver.switchTo().activeElement();
    await eventually(
      'the first record focused',
      () => focusedTitle(driver),
      (t) => t === 'Record 1',
    );
    await (await keys()).sendKeys(Key.ARROW_DOWN);
    await eventually(
      'the arrow moves down',
      () => focusedTitle(driver),
      (t) => t === 'Record 2',
    );
    await (await keys()).sendKeys(Key.ARROW_UP);
    await eventually(
      'and up',
      () => focusedTitle(driver),
      (t) => t === 'Record 1',
    );

    // Record 1 to "Reading", 2 discarded with a reason, 3 discarded by E, 4 included, 5 to "Reading".
    await (await keys()).sendKeys('2');
    await eventually(
      'the focus on the next record',
      () => focusedTitle(driver),
      (t) => t === 'Record 2',
    );
    await (await keys()).sendKeys('4');
    const reason = await eventually(
      'the reason prompt',
      () => driver.findElements(By.xpath(`//div[@id="exclusionPrompt"]//button[normalize-space()="wrong population"]`)),
      (b) => b.length === 1,
    );
    await reason[0].click();
    await toastSays(driver, 'Excluded: wrong population');
    await driver.executeScript(`document.querySelector('.kanban-col[data-status="toread"] .kanban-card').focus();`);
    await eventually(
      'Record 3 next',
      () => focusedTitle(driver),
      (t) => t === 'Record 3',
    );
    await (await keys()).sendKeys('e');
    await eventually(
      'Record 4 next',
      () => focusedTitle(driver),
      (t) => t === 'Record 4',
    );
    await (await keys()).sendKeys('3');
    await eventually(
      'Record 5 next',
      () => focusedTitle(driver),
      (t) => t === 'Record 5',
    );
    await (await keys()).sendKeys('2');
    await eventually(
      'every record screened',
      () => counts(driver),
      (c) => c.join() === '0,2,1,2',
    );
    const status = async (id: string) => (await stored(driver, id))!;
    assert.equal((await status('S2-k1')).status, 'reading');
    assert.deepEqual(
      [(await status('S2-k2')).tags, (await status('S2-k3')).tags],
      ['excluded: wrong population', 'excluded: wrong population'],
    );
    assert.equal((await status('S2-k4')).status, 'analyzed');
    // The last record's column was left empty: the focus followed it, and it is in view.
    assert.equal(await focusedTitle(driver), 'Record 5');
    const inView = await driver.executeScript<boolean>(`const r = document.activeElement.getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;`);
    assert.ok(inView, 'the focused card is on screen');
    assert.match((await driver.findElement(By.css('#boardDetail')).getAttribute('textContent')) ?? '', /Author 5/);
  } finally {
    await app.quit();
  }
});
