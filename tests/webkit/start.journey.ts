// Start: the window, the search view, every view from the sidebar, and the console of a start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, consoleLines, By } from './harness.ts';

const VIEWS: Array<[id: string, heading: string | null]> = [
  ['search', 'Global Knowledge Index'],
  ['vodevov', 'Vodevov Engine'],
  ['library', null],
  ['kanban', 'PRISMA Workflow Board'],
  ['pdfreader', null],
  ['writer', 'Zodavezi Writer'],
  ['nexus', 'Vivar Graph'],
  ['citation', 'Vuzoridi Dozude'],
  ['rodedad', 'Rodedad Date Converter'],
  ['analytics', 'Library Analytics'],
];

const SHOWN = `return [...document.querySelectorAll('#mainContent > [id^="view-"]')]
  .filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id);`;

test('start: the window shows the search view, the sidebar reaches all ten views, the console tells the start', async () => {
  const app = await startApp('start');
  const { driver } = app;
  try {
    const rect = await driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1280, 800]);
    assert.equal(await driver.getCurrentUrl(), 'lumeo://app/home.html');
    assert.deepEqual(await driver.executeScript(SHOWN), ['view-search']);
    assert.ok(await driver.findElement(By.css('#searchQuery')).isDisplayed());
    assert.deepEqual(await consoleLines(driver), ['SYS: Database Initialized (Dexie V19)', 'SYS: Navigating to view: search']);

    for (const [id, heading] of VIEWS) {
      await driver.findElement(By.css(`#nav-${id}`)).click();
      assert.deepEqual(await driver.executeScript(SHOWN), [`view-${id}`], `after pressing the entry of ${id}`);
      const active = await driver.findElements(By.css('.sidebar .nav-item.active'));
      assert.equal(active.length, 1);
      assert.equal(await active[0].getAttribute('id'), `nav-${id}`);
      if (heading) assert.equal(await driver.findElement(By.css(`#view-${id} h3`)).getText(), heading);
    }
    // Asserts nothing more happens: the delayed entry actions (board, graph, writer focus, at
    // most 100 ms after their view) add no error line in this time.
    await driver.sleep(500);
    const lines = await consoleLines(driver);
    assert.deepEqual(
      lines.filter((l) => l.includes('Navigating')),
      ['SYS: Navigating to view: search', ...VIEWS.map(([id]) => `SYS: Navigating to view: ${id}`)],
    );
    assert.deepEqual(
      lines.filter((l) => l.startsWith('ERR') || l.includes('ERROR')),
      [],
    );
  } finally {
    await app.quit();
  }
});
