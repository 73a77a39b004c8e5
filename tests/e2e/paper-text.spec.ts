// Texts from Papers and services shown with a right-to-left override (U+202E)
// inside them: the override stays inside the Paper's text, so the text shown
// after it reads as it should, in every view that prints Paper texts; the
// graph draws its labels without the controls, while the stored Paper keeps them.
import type { Locator, Page } from '@playwright/test';
import { test, expect, openApp, setScenario } from './helpers.ts';
import { graphNodeCentre } from '../fixtures/graph-node.ts';

type Rec = Record<string, unknown> & { id: string };

const RLO = '\u202E';
const SPOOF: Rec = {
  id: 'S2-spoof',
  title: `Report ${RLO}exe.txt`,
  author: `${RLO}Ali evil`,
  year: 2020,
  venue: `Journal ${RLO}lanruoj`,
  source: 'Semantic Scholar',
  status: 'toread',
  abstract: 'An abstract.',
  timestamp: 2,
};
// Same title: the duplicates dialog lists the two together.
const TWIN: Rec = { ...SPOOF, id: 'CR-twin', source: 'Crossref', timestamp: 1 };

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

/**
 * Whether the last `marker` (a left-to-right text) in `line` is drawn left to
 * right: its first character stands left of its last one. An override left
 * open by the Paper's text before it would draw it reversed.
 */
function readsForward(line: Locator, marker: string): Promise<boolean> {
  return line.evaluate((el, marker) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    let node: Text | null = null;
    let at = -1;
    for (let n = walker.nextNode() as Text | null; n; n = walker.nextNode() as Text | null) {
      const i = n.data.lastIndexOf(marker);
      if (i < 0) continue;
      node = n;
      at = i;
    }
    if (!node) throw new Error(`no "${marker}" in "${el.textContent}"`);
    const charAt = (i: number) => {
      const r = document.createRange();
      r.setStart(node, i);
      r.setEnd(node, i + 1);
      return r.getBoundingClientRect();
    };
    return charAt(at).left < charAt(at + marker.length - 1).left;
  }, marker);
}

async function openWriter(page: Page): Promise<void> {
  await page.locator('#nav-writer').click();
  await expect(page.locator('#view-writer [data-part="editor"]')).toBeFocused();
}

/** Opens the writer with a draft that cites the Paper `id`; the citation element is returned. */
async function citeInDraft(page: Page, id: string): Promise<Locator> {
  await openWriter(page);
  const editor = page.locator('#view-writer [data-part="editor"]');
  await editor.evaluate((ed, id) => {
    const cited = document.createElement('span');
    cited.dataset.paperId = id;
    cited.textContent = 'cited';
    ed.replaceChildren(cited);
  }, id);
  return editor.locator(`[data-paper-id="${id}"]`);
}

async function openQuickCitation(page: Page): Promise<void> {
  await openWriter(page);
  const box = (await page.locator('#view-writer [data-part="editor"]').boundingBox())!;
  await page.mouse.click(box.x + 40, box.y + 40, { button: 'right' });
  await expect(page.locator('#view-writer [data-part="menu"]')).toBeVisible();
}

type Show = (page: Page, tid: string) => Promise<Locator>;
// [view, how to show the Paper there (the line that holds its text after the call), text after the Paper's text, library]
const VIEWS: Array<[view: string, show: Show, marker: string, papers?: Rec[]]> = [
  [
    'library row: authors, then the year',
    async (page) => {
      await page.locator('#nav-library').click();
      return page.locator('.lib-row[data-id="S2-spoof"] .lib-row-meta');
    },
    '2020',
  ],
  [
    'search result: authors, then year and venue',
    async (page, tid) => {
      const answer = {
        total: 1,
        data: [
          {
            paperId: 'spoof',
            title: SPOOF.title,
            year: 2020,
            venue: 'Plain Venue',
            citationCount: 1,
            authors: [{ name: SPOOF.author }],
          },
        ],
      };
      await setScenario(tid, { s2Search: { body: JSON.stringify(answer) }, crossref: 'works-empty' });
      await page.locator('#searchQuery').fill('spoof');
      await page.locator('#searchQuery').press('Enter');
      return page.locator('.result-card .result-meta');
    },
    'Plain Venue',
  ],
  [
    'board: the reason asked for a discarded Paper',
    async (page) => {
      await page.locator('#nav-kanban').click();
      await expect(page.locator('.kanban-card[data-id="S2-spoof"]')).toBeVisible();
      await page.evaluate(() => {
        const dt = new DataTransfer();
        dt.setData('text/plain', 'S2-spoof');
        const target = document.querySelector('.kanban-col[data-status="discarded"] .kanban-col-body')!;
        for (const type of ['dragenter', 'dragover', 'drop'])
          target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
      });
      return page.locator('#exclusionPrompt > span').first();
    },
    'excluded?',
  ],
  [
    "writer's Papers list: authors, then the year",
    async (page) => {
      await openWriter(page);
      await page.locator('#view-writer [data-act="papers"]').click();
      return page.locator('#view-writer .ref-paper-row[data-id="S2-spoof"] .ref-paper-meta');
    },
    '2020',
  ],
  [
    'quick citation menu: authors, then the year',
    async (page) => {
      await openQuickCitation(page);
      return page.locator('#view-writer .qc-item[data-id="S2-spoof"] .qc-meta');
    },
    '2020',
  ],
  [
    'Reference pane: authors, then the year',
    async (page) => {
      await (await citeInDraft(page, 'S2-spoof')).click();
      return page.locator('#view-writer [data-part="ref-content"] p').first();
    },
    '2020',
  ],
  [
    'live bibliography: authors, then the year',
    async (page) => {
      // A key release in the draft redraws the live bibliography; split-stream mode shows it.
      await citeInDraft(page, 'S2-spoof');
      await page.locator('#view-writer [data-part="editor"]').press('End');
      await page.locator('#view-writer [data-act="split"]').click();
      return page.locator('#view-writer [data-part="bib-list"] .live-bib-entry').first();
    },
    '2020',
  ],
  [
    'duplicates dialog: authors, then year and source',
    async (page) => {
      await page.locator('#nav-library').click();
      await page.getByRole('button', { name: 'Find Duplicates' }).click();
      return page.locator('#dupModal .dup-meta').first();
    },
    '2020',
    [SPOOF, TWIN],
  ],
  [
    'citation styles list (MLA): authors, title, the venue in italics, then the year',
    async (page) => {
      await page.locator('#nav-citation').click();
      await page.locator('#view-citation button', { hasText: 'MLA 9' }).click();
      return page.locator('#view-citation .cite-text').first();
    },
    '2020',
  ],
  [
    'citation styles list (APA): authors, then the year',
    async (page) => {
      await page.locator('#nav-citation').click();
      await page.locator('#view-citation button', { hasText: 'APA 7' }).click();
      return page.locator('#view-citation .cite-text').first();
    },
    '2020',
  ],
];

test.describe('a right-to-left override in a Paper text stays inside it', () => {
  for (const [view, show, marker, papers = [SPOOF]] of VIEWS) {
    test(view, async ({ page, tid }) => {
      await openApp(page, tid);
      await seed(page, papers);
      const line = await show(page, tid);
      await expect(line).toBeVisible();
      await expect(line).toContainText(marker);
      expect(await readsForward(line, marker), `"${marker}" after the Paper's text`).toBe(true);
    });
  }
});

test('the graph draws its labels and the title under the pointer without direction controls; the Paper keeps them', async ({
  page,
  tid,
}) => {
  await page.addInitScript(() => {
    const drawn: string[] = ((window as any).__drawn = []);
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text: string, ...rest: [number, number]) {
      if (drawn.length < 10_000) drawn.push(text);
      return fill.call(this, text, ...rest);
    };
  });
  await openApp(page, tid);
  await seed(page, [SPOOF]);
  await page.locator('#nav-nexus').click();
  await expect.poll(() => page.evaluate(graphNodeCentre, '#3b82f6')).not.toBeNull();
  const at = (await page.evaluate(graphNodeCentre, '#3b82f6'))!;
  await page.mouse.move(at.x, at.y);
  const drawn = () => page.evaluate(() => [...new Set((window as any).__drawn as string[])]);
  await expect.poll(drawn, { message: 'the title drawn under the pointer' }).toContain('Report exe.txt');
  expect(await drawn()).toContain('Ali');
  expect((await drawn()).filter((t) => /[\u202A-\u202E\u2066-\u2069]/.test(t))).toEqual([]);
  const stored = await page.evaluate(() => (window as any).__lumeo.getPaper('S2-spoof'));
  expect([stored.title, stored.author]).toEqual([SPOOF.title, SPOOF.author]);
});
