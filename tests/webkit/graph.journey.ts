// Graph: a node dragged with the pointer is drawn where it was released, stays there, and a
// click on it there opens its Paper: what is drawn and what is hit agree. A researcher with
// 2,000 Papers finds a paper, narrows the graph to the 2024 Papers tagged "core", picks two
// nodes among many in concept path mode and reads their whole titles in the draft.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Origin } from 'selenium-webdriver';
import { startApp, seedPapers, eventually, toastSays, By, type WebDriver } from './harness.ts';
import { graphNodeCentre } from '../fixtures/graph-node.ts';

const BLUE = '#3b82f6';
const ORANGE = '#f97316';

/** Page coordinates of the centre of the pixels drawn exactly in `hex`, or null. */
function findNode(driver: WebDriver, hex: string): Promise<{ x: number; y: number } | null> {
  return driver.executeScript(graphNodeCentre, hex);
}

/** The node's centre once two frames in a row draw it at the same place (the canvas may still be catching up). */
async function settledNode(driver: WebDriver, hex: string): Promise<{ x: number; y: number } | null> {
  const before = await findNode(driver, hex);
  if (!before) return null;
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  const after = await findNode(driver, hex);
  return after && near(before, after, 1) ? after : null;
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

test('graph: 2,000 Papers narrowed by tag and year; two picks among many send their whole titles to the draft', async () => {
  const app = await startApp('graph-insight');
  const { driver } = app;
  try {
    // Green nodes ("A-" ids come first, so they are drawn first and the two picked ones on top);
    // half of them from 2024 and tagged "core".
    const many = Array.from({ length: 2000 }, (_, i) => ({
      id: `A-${String(i).padStart(5, '0')}`,
      title: `Background reading ${i}`,
      author: `Writer${i % 60} Family`,
      year: i % 2 ? 2024 : 2010 + (i % 14),
      tags: i % 2 ? 'core' : 'side',
      source: 'Ganjoor',
      timestamp: i,
    }));
    const targets = [
      {
        id: 'CR-fold1',
        title: 'On protein folding in yeast cells',
        author: 'Ana Ka',
        year: 2024,
        tags: 'core',
        source: 'Crossref',
        timestamp: 1,
      },
      {
        id: 'S2-fold2',
        title: 'On protein folding in mouse neurons',
        author: 'Ben Ro',
        year: 2024,
        tags: 'core, ml',
        source: 'Semantic Scholar',
        timestamp: 2,
      },
    ];
    await seedPapers(driver, [...many, ...targets]);
    await driver.findElement(By.css('#nav-nexus')).click();
    const shownLine = () => driver.findElement(By.css('#nexusShown')).getText();
    await eventually('the whole library in the graph', shownLine, (t) => t.startsWith('2,002 of 2,002 Papers'));

    // The find box answers while the graph moves.
    const find = driver.findElement(By.css('#nexusFind'));
    await find.sendKeys('protein folding');
    await eventually(
      'the two found',
      () => driver.findElement(By.css('#nexusFound')).getText(),
      (t) => t === '2 matches',
    );
    await find.clear();
    await driver.executeScript("document.getElementById('nexusFind').dispatchEvent(new Event('input'))");

    // Only the 2024 Papers tagged "core".
    await driver.findElement(By.css('#nexusTag option[value="core"]')).click();
    await driver.findElement(By.css('#nexusYearFrom')).sendKeys('2024');
    await driver.findElement(By.css('#nexusYearTo')).sendKeys('2024');
    await eventually('the 2024 core Papers', shownLine, (t) => t.startsWith('1,002 of 2,002 Papers'));

    await driver.findElement(By.css('#nexusPathMode')).click();
    await toastSays(driver, 'Path Mode Active: Select two nodes to find a concept path.');
    await eventually('the new layout', shownLine, (t) => t.startsWith('1,002 of 2,002 Papers'));
    // Held still, so a node is where it was seen.
    await driver.findElement(By.css('#nexusPause')).click();
    await eventually(
      'paused',
      () => driver.findElement(By.css('#nexusPause')).getText(),
      (t) => t === 'Resume',
    );

    const first = (await eventually('the Crossref node drawn', () => settledNode(driver, ORANGE)))!;
    await driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, x: Math.round(first.x), y: Math.round(first.y) })
      .click()
      .perform();
    await toastSays(driver, 'Selected: On protein fold');
    // Away from the surface, so the title box of the hovered node covers nothing.
    await driver
      .actions({ async: true })
      .move({ origin: driver.findElement(By.css('#nexusRefresh')) })
      .perform();
    const second = (await eventually('the Semantic Scholar node drawn', () => settledNode(driver, BLUE)))!;
    await driver
      .actions({ async: true })
      .move({ origin: Origin.VIEWPORT, x: Math.round(second.x), y: Math.round(second.y) })
      .click()
      .perform();
    await toastSays(driver, 'Concept Path sent to Zodavezi Writer!');

    const paragraphs = await driver.executeScript<string[]>(
      "return [...document.querySelectorAll('#view-writer .writer-editor p')].map((p) => p.textContent);",
    );
    assert.equal(
      paragraphs[paragraphs.length - 1],
      'Graph Insight: The connection between "On protein folding in yeast cells" and "On protein folding in mouse neurons" can be explored.',
    );
  } finally {
    await app.quit();
  }
});
