// Graph: a node dragged with the pointer is drawn where it was released, stays there, and a
// click on it there opens its Paper: what is drawn and what is hit agree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Origin } from 'selenium-webdriver';
import { startApp, seedPapers, eventually, By, type WebDriver } from './harness.ts';
import { graphNodeCentre } from '../fixtures/graph-node.ts';

const BLUE = '#3b82f6';

/** Page coordinates of the centre of the pixels drawn exactly in `hex`, or null. */
function findNode(driver: WebDriver, hex: string): Promise<{ x: number; y: number } | null> {
  return driver.executeScript(graphNodeCentre, hex);
}

const near = (a: { x: number; y: number } | null, b: { x: number; y: number }, within = 2) =>
  !!a && Math.abs(a.x - b.x) < within && Math.abs(a.y - b.y) < within;

test('graph: a node dragged with the pointer is drawn at the drop point and opens its Paper there', async () => {
  const app = await startApp('graph');
  const { driver } = app;
  try {
    await seedPapers(driver, [
      { id: 'S2-one', title: 'The one paper', author: 'Jane Doe', year: 2020, source: 'Semantic Scholar', timestamp: 1 },
    ]);
    await driver.findElement(By.css('#nav-nexus')).click();
    const canvas = await driver.findElement(By.css('#view-nexus canvas'));
    const at = (await eventually('the node drawn', () => findNode(driver, BLUE)))!;
    const box = await driver.executeScript<{ left: number; top: number; width: number; height: number }>(
      'const b = arguments[0].getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };',
      canvas,
    );
    // Towards the middle of the surface, well away from where the node was.
    const to = {
      x: Math.round(at.x < box.left + box.width / 2 ? at.x + 150 : at.x - 150),
      y: Math.round(at.y < box.top + box.height / 2 ? at.y + 80 : at.y - 80),
    };
    const from = { x: Math.round(at.x), y: Math.round(at.y) };
    await driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, ...from })
      .press()
      .move({ origin: Origin.VIEWPORT, x: from.x + 10, y: from.y + 5, duration: 50 })
      .move({ origin: Origin.VIEWPORT, ...to, duration: 300 })
      .release()
      .perform();

    // Drawn under the release point, and kept there: no fling, no drift.
    await eventually(
      'the node drawn at the drop point',
      () => findNode(driver, BLUE),
      (p) => near(p, to),
    );
    // Twenty more frames of the physics: a released node does not move on.
    await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       let n = 0;
       const tick = () => (++n === 20 ? done() : requestAnimationFrame(tick));
       requestAnimationFrame(tick);`,
    );
    const still = await findNode(driver, BLUE);
    assert.ok(near(still, to), `the node stayed: ${JSON.stringify(still)} vs ${JSON.stringify(to)}`);
    // A drag opens nothing.
    assert.ok(await driver.findElement(By.css('#view-nexus')).isDisplayed());

    // What is drawn is what is hit: a click where the node now shows opens its Paper.
    await driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, ...to })
      .click()
      .perform();
    await eventually(
      'the Paper opened',
      () =>
        driver
          .findElement(By.css('#libDetail h3'))
          .getText()
          .catch(() => ''),
      (t) => t === 'The one paper',
    );
    assert.ok(await driver.findElement(By.css('#view-library')).isDisplayed());
  } finally {
    await app.quit();
  }
});
