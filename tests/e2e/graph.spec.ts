// The graph view: drawn from the library, a node opens its Paper, a dragged
// node stays where it is dropped, one frame loop however often it is rebuilt,
// concept paths into the draft, the empty-library message, filters, a graph
// that comes to rest, and a find box that answers while a large graph moves.
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';
import { graphNodeCentre } from '../fixtures/graph-node.ts';

type Rec = Record<string, unknown> & { id: string };

// Reading the surface's pixels is slow on a loaded machine.
test.describe.configure({ timeout: 60_000 });

const BLUE = '#3b82f6';
const ORANGE = '#f97316';
const GREEN = '#10b981';

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

/**
 * Places nodes at known spots far apart (a fixed cycle of "random" numbers:
 * the first node at 20 % / 30 % of the surface, the next at 80 % / 70 %),
 * counts animation frame callbacks, and offers a wait for animation frames
 * that is not counted among them.
 */
async function prepare(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const cycle = [0.2, 0.3, 0.8, 0.7];
    let i = 0;
    Math.random = () => cycle[i++ % cycle.length];
    // Callbacks run per animation frame, keyed by the frame's time stamp.
    const raf = window.requestAnimationFrame.bind(window);
    const w = window as any;
    w.__frames = 0;
    w.__perFrame = new Map<number, number>();
    w.__afterFrames = (n: number) =>
      new Promise<void>((resolve) => {
        let left = n;
        const step = () => (--left <= 0 ? resolve() : raf(step));
        raf(step);
      });
    window.requestAnimationFrame = (cb) =>
      raf((t) => {
        w.__frames++;
        w.__perFrame.set(t, (w.__perFrame.get(t) ?? 0) + 1);
        cb(t);
      });
  });
}

/** Page coordinates of the centre of the pixels drawn exactly in `hex` on the graph, or null. */
function findNode(page: Page, hex: string): Promise<{ x: number; y: number } | null> {
  return page.evaluate(graphNodeCentre, hex);
}

async function openGraph(page: Page): Promise<void> {
  await page.locator('#nav-nexus').click();
  await expect(page.locator('#view-nexus')).toBeVisible();
}

/** Lets `n` animation frames pass: a running frame loop has had `n` turns by then. */
const afterFrames = (page: Page, n: number): Promise<void> => page.evaluate((n) => (window as any).__afterFrames(n), n);

/** The most callbacks any one animation frame ran over the next `n` frames: the number of frame loops. */
const loopsOver = async (page: Page, n: number): Promise<number> => {
  await page.evaluate(() => (window as any).__perFrame.clear());
  await afterFrames(page, n);
  return page.evaluate(() => Math.max(0, ...((window as any).__perFrame as Map<number, number>).values()));
};

/** Frame callbacks the page ran over the next `n` animation frames. */
const framesOver = async (page: Page, n: number): Promise<number> => {
  const before = await page.evaluate(() => (window as any).__frames as number);
  await afterFrames(page, n);
  return (await page.evaluate(() => (window as any).__frames as number)) - before;
};

test('the graph is drawn from the library: node colours, wiki-links in amber, a healthy surface', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, [
    { id: 'CR-1', title: 'Crossref paper', author: 'Lee', year: 2001, source: 'Crossref', notes: '<p>[[graph theory]]</p>' },
    {
      id: 'S2-1',
      title: 'Semantic paper',
      author: 'Smith',
      year: 2002,
      source: 'Semantic Scholar',
      notes: 'see [[graph theory]]',
    },
    { id: 'SIM-1', title: 'ادبیات فارسی', author: 'محمد رضایی', year: 2003, source: 'Ganjoor' },
  ]);
  await openGraph(page);
  for (const colour of [BLUE, ORANGE, GREEN]) {
    await expect.poll(() => findNode(page, colour), { message: `a node drawn in ${colour}` }).not.toBeNull();
  }
  // The one wiki-link (a thin line, so its pixels are blended at the edges).
  const amber = () =>
    page.locator('#view-nexus canvas').evaluate((c: HTMLCanvasElement) => {
      const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4)
        if (d[i] > 200 && d[i + 1] > 135 && d[i + 1] < 180 && d[i + 2] < 60 && d[i + 3] > 60) n++;
      return n;
    });
  await expect.poll(amber, { message: 'the wiki-link drawn in amber' }).toBeGreaterThan(50);
  const size = await page
    .locator('#view-nexus canvas')
    .evaluate((c: HTMLCanvasElement) => [c.width, c.height, c.parentElement!.clientWidth]);
  expect(size[0]).toBeGreaterThan(300);
  expect(size[0]).toBe(size[2]);

  await page.getByText('Toggle Console').click();
  await expect.poll(() => consoleLines(page)).toContain('SYS: Canvas dimensions look healthy.');
  expect(await consoleLines(page)).toContain('SYS: Active View: view-nexus');

  // A surface without size is found by the diagnostics and rebuilt 200 ms later.
  await page.locator('#view-nexus canvas').evaluate((c: HTMLCanvasElement) => (c.width = 0));
  await page.locator('#btnDiagnostics').click();
  await expect.poll(() => consoleLines(page)).toContain('ERR: ROOT CAUSE FOUND: Canvas resolution is 0.');
  expect(await consoleLines(page)).toContain('WARN: FIX ATTEMPT: Force-triggering refresh...');
  await expect.poll(() => page.locator('#view-nexus canvas').evaluate((c: HTMLCanvasElement) => c.width)).toBe(size[0]);
  await expect.poll(() => findNode(page, BLUE)).not.toBeNull();
});

test('pressing and releasing on a node opens its Paper; any movement in between only moves it', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, [{ id: 'S2-one', title: 'The one paper', author: 'Jane Doe', year: 2020, source: 'Semantic Scholar' }]);
  await openGraph(page);
  await expect.poll(() => findNode(page, BLUE)).not.toBeNull();
  const at = (await findNode(page, BLUE))!;

  // A drag moves the node and opens nothing.
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x + 60, at.y + 40, { steps: 4 });
  await page.mouse.up();
  await expect(page.locator('#view-nexus')).toBeVisible();
  const moved = (await findNode(page, BLUE))!;
  expect(Math.abs(moved.x - (at.x + 60))).toBeLessThan(2);
  expect(Math.abs(moved.y - (at.y + 40))).toBeLessThan(2);

  await page.mouse.click(moved.x, moved.y);
  await expect(page.locator('#view-library')).toBeVisible();
  await expect(page.locator('#libDetail h3')).toHaveText('The one paper');
  await expect(page.locator('#nav-library')).toHaveClass(/active/);
});

test('a node held away from its linked partner stays where it is released', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, [
    { id: 'CR-a', title: 'Partner', author: 'Smith', source: 'Crossref' },
    { id: 'S2-b', title: 'Held', author: 'Smith', source: 'Semantic Scholar' },
  ]);
  await openGraph(page);
  await expect.poll(() => findNode(page, BLUE)).not.toBeNull();
  // Press, drag to a corner away from the partner, hold, release: one task
  // from finding the node to pressing it, so it cannot drift in between.
  const dropped = await page.evaluate(async () => {
    const c = document.querySelector<HTMLCanvasElement>('#view-nexus canvas')!;
    const ctx = c.getContext('2d')!;
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    let sx = 0,
      sy = 0,
      n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0x3b && data[i + 1] === 0x82 && data[i + 2] === 0xf6 && data[i + 3] === 255) {
        sx += (i / 4) % c.width;
        sy += Math.floor(i / 4 / c.width);
        n++;
      }
    }
    const box = c.getBoundingClientRect();
    const fire = (type: string, x: number, y: number) =>
      c.dispatchEvent(new MouseEvent(type, { clientX: box.left + x, clientY: box.top + y, button: 0, bubbles: true }));
    fire('mousedown', sx / n, sy / n);
    const to = { x: 30, y: box.height - 30 };
    fire('mousemove', to.x, to.y);
    await new Promise((r) => setTimeout(r, 1500));
    fire('mouseup', to.x, to.y);
    return { x: box.left + to.x, y: box.top + to.y };
  });
  // Nothing more happens: a fling would carry the node away within these frames.
  await afterFrames(page, 12);
  const now = (await findNode(page, BLUE))!;
  // Spring forces gathered over 1.5 s would have flung it hundreds of pixels.
  expect(Math.hypot(now.x - dropped.x, now.y - dropped.y)).toBeLessThan(40);
  await expect(page.locator('#view-nexus')).toBeVisible();
});

test('Refresh five times leaves one frame loop; a hidden graph draws nothing', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, [
    { id: 'S2-a', title: 'A', author: 'X', year: 2020, source: 'Semantic Scholar' },
    { id: 'S2-b', title: 'B', author: 'Y', year: 2020, source: 'Semantic Scholar' },
  ]);
  await openGraph(page);
  await expect.poll(() => findNode(page, BLUE)).not.toBeNull();
  expect(await loopsOver(page, 60)).toBe(1);
  for (let i = 0; i < 5; i++) await page.getByRole('button', { name: 'Refresh' }).click();
  // A loop a rebuild failed to end runs on for good, so it shows in any later stretch of frames.
  expect(await loopsOver(page, 90)).toBe(1);

  // Hidden, the loop stops at its next turn: at most that one callback.
  await page.locator('#nav-search').click();
  expect(await framesOver(page, 30)).toBeLessThanOrEqual(1);
  // Coming back builds anew.
  await openGraph(page);
  await expect.poll(() => framesOver(page, 18)).toBeGreaterThan(5);
});

test('concept path: two picks send one "Graph Insight" paragraph, titles as text', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  // The writer's draft holds one paragraph of the user's.
  await page.evaluate(() => {
    const ed = document.querySelector<HTMLElement>('#view-writer .writer-editor')!;
    ed.replaceChildren(Object.assign(document.createElement('p'), { textContent: 'My draft.' }));
  });
  await seed(page, [
    { id: 'CR-x', title: '<img src=x onerror="window.__hit=1">', author: 'P', source: 'Crossref' },
    { id: 'S2-y', title: '<b>Bold</b> claim', author: 'Q', source: 'Semantic Scholar' },
  ]);
  await openGraph(page);
  await page.getByRole('button', { name: 'Concept Path Mode' }).click();
  await expect(page.locator('#toastMsg')).toHaveText('Path Mode Active: Select two nodes to find a concept path.');
  await expect.poll(() => findNode(page, ORANGE)).not.toBeNull();
  const first = (await findNode(page, ORANGE))!;
  await page.mouse.click(first.x, first.y);
  await expect(page.locator('#toastMsg')).toHaveText('Selected: <img src=x oner');
  await expect.poll(() => findNode(page, '#ff00ff')).not.toBeNull();
  const second = (await findNode(page, BLUE))!;
  await page.mouse.click(second.x, second.y);
  await expect(page.locator('#toastMsg')).toHaveText('Concept Path sent to Zodavezi Writer!');
  // The graph stays on screen, rebuilt without the magenta picks.
  await expect(page.locator('#view-nexus')).toBeVisible();
  await expect.poll(() => findNode(page, '#ff00ff')).toBeNull();

  const draft = page.locator('#view-writer .writer-editor');
  await expect(draft.locator('p')).toHaveCount(2);
  await expect(draft.locator('p').nth(1)).toHaveText(
    'Graph Insight: The connection between "<img src=x onerror="window.__hit=1">" and "<b>Bold</b> claim" can be explored.',
  );
  await expect(draft.locator('p').nth(1).locator('b')).toHaveText('Graph Insight:');
  expect(await draft.locator('img').count()).toBe(0);
  expect(await page.evaluate(() => (window as any).__hit)).toBeUndefined();
  await expect(draft.locator('p').first()).toHaveText('My draft.');

  // Mode is off again: a click now opens the Paper.
  const again = (await findNode(page, BLUE))!;
  await page.mouse.click(again.x, again.y);
  await expect(page.locator('#view-library')).toBeVisible();
});

test('an empty library shows the message and answers no press', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await openGraph(page);
  const drawn = () =>
    page.locator('#view-nexus canvas').evaluate((c: HTMLCanvasElement) => {
      const d = c.getContext('2d')!.getImageData(0, Math.floor(c.height / 2) - 12, c.width, 14).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
      return n;
    });
  await expect.poll(drawn).toBeGreaterThan(100);
  const box = (await page.locator('#view-nexus canvas').boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.click(box.x + box.width * 0.2, box.y + box.height * 0.3);
  await expect(page.locator('#view-nexus')).toBeVisible();
  // Nothing more happens: a frame loop would have had these turns.
  expect(await framesOver(page, 18)).toBe(0);
});

/** `n` Papers: a few authors shared, years 2015–2024, every third tagged "core", some wiki-linked notes. */
function library(n: number): Rec[] {
  const out: Rec[] = [];
  for (let i = 0; i < n; i++) {
    out.push({
      id: `S2-${String(i).padStart(5, '0')}`,
      title: `Paper number ${i} on topic ${i % 17}`,
      author: `Author${i % 40} Surname; Coauthor${i % 13}`,
      year: 2015 + (i % 10),
      source: i % 2 ? 'Semantic Scholar' : 'Crossref',
      tags: i % 3 === 0 ? 'core' : 'side',
      status: i % 4 === 0 ? 'reading' : 'toread',
      notes: i % 5 === 0 ? `<p>[[concept ${i % 7}]]</p>` : '',
      timestamp: i,
    });
  }
  return out;
}

/** The "N of M Papers · K links" line as numbers. */
async function counts(page: Page): Promise<{ shown: number; total: number; links: number }> {
  const t = (await page.locator('#nexusShown').textContent()) ?? '';
  const m = /([\d,]+) of ([\d,]+) Papers · ([\d,]+) links/.exec(t);
  if (!m) return { shown: -1, total: -1, links: -1 };
  const num = (s: string) => Number(s.replace(/,/g, ''));
  return { shown: num(m[1]), total: num(m[2]), links: num(m[3]) };
}

test('filters reduce the nodes and links; year links start off in a large library', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, library(600));
  await openGraph(page);
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(600);
  // Above 500 Papers the year switch starts off.
  await expect(page.locator('#nexusLinkYear')).not.toBeChecked();
  const all = await counts(page);
  expect(all.links).toBeGreaterThan(0);

  // The 2024 Papers tagged "core": every 30th of 600 (i % 10 = 9 and i % 3 = 0).
  await page.locator('#nexusTag').selectOption('core');
  await page.locator('#nexusYearFrom').fill('2024');
  await page.locator('#nexusYearTo').fill('2024');
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(20);
  const few = await counts(page);
  expect(few.links).toBeLessThan(all.links);

  // Year links on: all 20 share 2024, so every pair is linked.
  await page.locator('#nexusLinkYear').check();
  await expect.poll(() => counts(page).then((c) => c.links)).toBe((20 * 19) / 2);
  // Authors and concepts off, years off: no links at all.
  for (const id of ['#nexusLinkYear', '#nexusLinkAuthor', '#nexusLinkConcept']) await page.locator(id).uncheck();
  await expect.poll(() => counts(page).then((c) => c.links)).toBe(0);

  // The library's search syntax: "year:>2022" and words.
  await page.locator('#nexusTag').selectOption('');
  await page.locator('#nexusYearFrom').fill('');
  await page.locator('#nexusYearTo').fill('');
  await page.locator('#nexusSearch').fill('topic year:>2023');
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(60);
  await page.locator('#nexusSearch').fill('');
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(600);
});

test('neighbours only: a pressed node and its partners', async ({ page, tid }) => {
  await prepare(page);
  // Four places apart (the fixed cycle puts every other node on one spot).
  await page.addInitScript(() => {
    const cycle = [0.15, 0.2, 0.55, 0.8, 0.85, 0.3, 0.35, 0.6];
    let i = 0;
    Math.random = () => cycle[i++ % cycle.length];
  });
  await openApp(page, tid);
  await seed(page, [
    { id: 'CR-a', title: 'Hub', author: 'Smith; Lee', source: 'Crossref' },
    { id: 'S2-b', title: 'By Smith', author: 'Smith', source: 'Semantic Scholar' },
    { id: 'S2-c', title: 'By Lee', author: 'Lee', source: 'Semantic Scholar' },
    { id: 'X-d', title: 'Alone', author: 'Kim', source: 'Ganjoor' },
  ]);
  await openGraph(page);
  await expect.poll(() => counts(page)).toEqual({ shown: 4, total: 4, links: 2 });
  await page.locator('#nexusNeighbours').check();
  await expect(page.locator('#nexusShown')).toContainText('press a node to show its neighbours');
  // Held still, so the node is pressed where it was seen.
  await page.locator('#nexusPause').click();
  await expect.poll(() => findNode(page, ORANGE)).not.toBeNull();
  const hub = (await findNode(page, ORANGE))!;
  await page.mouse.click(hub.x, hub.y);
  // The click chose the node; nothing was opened.
  await expect.poll(() => counts(page)).toEqual({ shown: 3, total: 4, links: 2 });
  await expect(page.locator('#nexusShown')).toContainText('neighbours of \u201cHub\u201d');
  await expect(page.locator('#view-nexus')).toBeVisible();
  await expect.poll(() => findNode(page, GREEN)).toBeNull();
  await page.locator('#nexusNeighbours').uncheck();
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(4);
});

test('the layout comes to rest and then draws nothing; Pause stops it at once', async ({ page, tid }) => {
  await prepare(page);
  await openApp(page, tid);
  await seed(page, library(120));
  await openGraph(page);
  await expect.poll(() => counts(page).then((c) => c.shown)).toBe(120);
  // Settled: a stretch of frames without one callback of the graph's.
  await expect.poll(() => framesOver(page, 20), { timeout: 30_000, message: 'the graph came to rest' }).toBe(0);
  // A hover redraws once, and no loop starts.
  const box = (await page.locator('#view-nexus canvas').boundingBox())!;
  await page.mouse.move(box.x + 5, box.y + 5);
  expect(await framesOver(page, 20)).toBeLessThanOrEqual(1);

  // Refresh starts a new layout; Pause stops it at once.
  await page.getByRole('button', { name: 'Refresh' }).click();
  await expect.poll(() => framesOver(page, 10)).toBeGreaterThan(5);
  await page.locator('#nexusPause').click();
  await expect(page.locator('#nexusPause')).toHaveText('Resume');
  expect(await framesOver(page, 20)).toBeLessThanOrEqual(1);
  await page.locator('#nexusPause').click();
  await expect(page.locator('#nexusPause')).toHaveText('Pause');
  await expect.poll(() => framesOver(page, 10)).toBeGreaterThan(5);
});

test('typing in the find box while 2,000 Papers move: each character shows promptly', async ({ page, tid }) => {
  test.setTimeout(180_000);
  await prepare(page);
  await openApp(page, tid);
  await seed(page, library(2000));
  await openGraph(page);
  await expect.poll(() => counts(page).then((c) => c.shown), { timeout: 30_000 }).toBe(2000);
  // Still moving: the motion runs for seconds after a build.
  expect(await framesOver(page, 5)).toBeGreaterThan(3);
  // Per character: from the key event to the frame that shows it.
  await page.evaluate(() => {
    const w = window as any;
    w.__keyToFrame = [];
    document.getElementById('nexusFind')!.addEventListener('input', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => w.__keyToFrame.push(performance.now() - t0));
    });
  });
  await page.locator('#nexusFind').click();
  const typed = 'number 1234 on';
  for (const ch of typed) await page.keyboard.press(ch === ' ' ? 'Space' : ch);
  await expect(page.locator('#nexusFind')).toHaveValue(typed);
  await expect.poll(() => page.evaluate(() => (window as any).__keyToFrame.length)).toBe(typed.length);
  const delays: number[] = await page.evaluate(() => (window as any).__keyToFrame);
  // A bound a loaded machine can hold; the benchmark reports the figure itself.
  expect(Math.max(...delays), `key-to-frame delays: ${delays.map((d) => d.toFixed(0)).join(', ')} ms`).toBeLessThanOrEqual(500);
  await expect(page.locator('#nexusFound')).toHaveText('1 match');
});
