// Split-stream mode and the Skeleton: the three panes, drops on sections
// dragged from the writer's own Papers list, compile and the section jump.
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

// The machine that runs the suite is shared; these tests drive many real drags and clicks.
test.describe.configure({ timeout: 90_000 });

const SMITH: Rec = {
  id: 'S2-a',
  title: 'Attention Is All You Need Indeed, Really',
  author: 'Smith',
  year: 2020,
  abstract: 'About attention.',
  notes: '<p>My <b>notes</b></p>',
  timestamp: 2,
};
const DOE: Rec = { id: 'S2-b', title: 'Graphs', author: 'Doe', year: 1999, abstract: 'Graph abstract.', timestamp: 1 };

const W = '#view-writer';
const editor = (page: Page) => page.locator(`${W} [data-part="editor"]`);
const outline = (page: Page) => page.locator(`${W} [data-part="outline"]`);
const nodes = (page: Page) => page.locator(`${W} .skel-node`);
const labels = (page: Page) => page.locator(`${W} .skel-node-label`);
const zone = (page: Page, title: string) =>
  page.locator(`${W} .skel-section`, { has: page.locator('.skel-node', { hasText: title }) }).locator('.skel-drop');
const toast = (page: Page) => page.locator('body > .toast-area #toastMsg');

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

async function openSplit(page: Page): Promise<void> {
  await page.locator('#nav-writer').click();
  await expect(editor(page)).toBeFocused();
  await page.locator(`${W} [data-act="split"]`).click();
  await expect(outline(page)).toBeVisible();
}

/** Drags the Papers-list row titled `title` onto the drop zone of section `section`. */
async function dragPaper(page: Page, title: string, section: string): Promise<void> {
  await page.locator(`${W} .ref-paper-row`, { hasText: title }).dragTo(zone(page, section));
}

async function addSection(page: Page, title: string): Promise<void> {
  page.once('dialog', (d) => void d.accept(title));
  await page.locator(`${W} [data-act="skel-add"]`).click();
  await expect(toast(page)).toHaveText(`Section "${title}" added.`);
}

test('split mode opens three panes, and toggling twice keeps the Skeleton', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openSplit(page);
  await expect(labels(page)).toHaveText(['Introduction (0)', 'Literature Review (0)', 'Methodology (0)']);
  await expect(page.locator(`${W} [data-part="ref-pane"]`)).toHaveClass(/open/);
  await expect(page.locator(`${W} [data-part="bib"]`)).toBeVisible();
  await dragPaper(page, 'Graphs', 'Methodology');
  await expect(labels(page).nth(2)).toHaveText('Methodology (1)');

  await page.locator(`${W} [data-act="split"]`).click();
  await expect(outline(page)).toBeHidden();
  await expect(page.locator(`${W} [data-part="ref-pane"]`)).not.toHaveClass(/open/);
  await expect(page.locator(`${W} [data-part="bib"]`)).toBeHidden();
  // Leaving the writer and coming back keeps it too.
  await page.locator('#nav-library').click();
  await page.locator('#nav-writer').click();
  await page.locator(`${W} [data-act="split"]`).click();
  await expect(labels(page)).toHaveText(['Introduction (0)', 'Literature Review (0)', 'Methodology (1)']);
  await expect(zone(page, 'Methodology').locator('.skel-paper-title')).toHaveText(['Graphs']);
});

test('drops: the same Paper twice on one section and once on another; the highlight holds over child lines', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openSplit(page);
  await dragPaper(page, 'Attention', 'Introduction');
  await expect(toast(page)).toHaveText('Attention Is All You Need Inde... added to Introduction');
  await dragPaper(page, 'Attention', 'Introduction');
  await expect(toast(page)).toHaveText('Attention Is All You Need Inde... is already in this section.');
  await expect(labels(page).first()).toHaveText('Introduction (1)');
  await dragPaper(page, 'Attention', 'Literature Review');
  await expect(labels(page).nth(1)).toHaveText('Literature Review (1)');

  // A drag over the zone and then over a Paper's line inside it keeps the highlight.
  const kept = await zone(page, 'Introduction').evaluate((z) => {
    const dt = new DataTransfer();
    dt.setData('text/plain', 'S2-b');
    const line = z.querySelector('.skel-paper-title')!;
    z.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: dt }));
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt });
    z.dispatchEvent(over);
    z.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: line, dataTransfer: dt }));
    const during = z.classList.contains('drag-over');
    line.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: document.body, dataTransfer: dt }));
    return { allowed: over.defaultPrevented, during, after: z.classList.contains('drag-over') };
  });
  expect(kept).toEqual({ allowed: true, during: true, after: false });

  // Text that names no Paper changes nothing; a section node takes no drop.
  const dropText = (text: string) =>
    zone(page, 'Methodology').evaluate((z, text) => {
      const dt = new DataTransfer();
      dt.setData('text/plain', text);
      z.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    }, text);
  await dropText('not a paper');
  // A Paper dropped next is handled after it: once that one is in, the first drop has had its say.
  await dropText('S2-b');
  await expect(toast(page)).toHaveText('Graphs... added to Methodology');
  await expect(labels(page).nth(2)).toHaveText('Methodology (1)');
  await expect(zone(page, 'Methodology').locator('.skel-paper-title')).toHaveText(['Graphs']);

  // Removing a Paper from a section and deleting a section.
  await zone(page, 'Literature Review').locator('.skel-paper').hover();
  await zone(page, 'Literature Review').locator('[data-act="remove-paper"]').click();
  await expect(labels(page).nth(1)).toHaveText('Literature Review (0)');
  await nodes(page).nth(2).hover();
  await nodes(page).nth(2).locator('[data-act="remove-section"]').click();
  await expect(labels(page)).toHaveText(['Introduction (1)', 'Literature Review (0)']);
});

test('compile appends after the draft, keeps the caret and undo, and the jump finds headings of any title', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openSplit(page);
  // Before any compile the jump has nothing to find.
  await nodes(page).first().click();
  await expect(toast(page)).toHaveText('Section "Introduction" not found in draft yet.');

  await addSection(page, '1. Intro (draft)');
  await addSection(page, 'Literature   Review');
  await dragPaper(page, 'Attention', 'Introduction');
  await dragPaper(page, 'Graphs', '1. Intro (draft)');
  // Notes edited after the drop do not change what compile writes.
  await page.evaluate(() => (window as any).__lumeo.updatePaperFields('S2-a', { notes: '<p>changed later</p>' }));

  // The user is typing in the middle of the draft; compile leaves the caret there.
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.insertText('First line');
  await page.keyboard.press('Enter');
  await page.keyboard.insertText('Second');
  await page.keyboard.press('ArrowUp');
  await page.locator(`${W} [data-act="skel-compile"]`).click();
  await expect(toast(page)).toHaveText('Draft Compiled! Check the editor.');
  await page.keyboard.type('X');
  await expect(editor(page).locator('p').first()).toContainText('X');

  const heads = editor(page).locator('h2');
  await expect(heads).toHaveText(['Introduction', 'Literature Review', 'Methodology', '1. Intro (draft)', 'Literature   Review']);
  expect(await heads.evaluateAll((hs) => hs.map((h) => h.id))).toEqual([
    'Introduction',
    'Literature-Review',
    'Methodology',
    '1.-Intro-(draft)',
    'Literature-Review',
  ]);
  const cited = editor(page).locator('span[data-paper-id="S2-a"]');
  await expect(cited).toHaveCount(1);
  await expect(cited.locator('b')).toHaveText('notes');
  await expect(editor(page).locator('p:has(> span[data-paper-id="S2-a"]) > b')).toHaveText('According to Smith (2020):');
  await expect(editor(page).locator('span[data-paper-id="S2-b"]')).toHaveText('Graph abstract.');

  // The engine's undo takes back the typed X, not the compile.
  await page.keyboard.press('ControlOrMeta+Z');
  await expect(editor(page).locator('p').first()).toHaveText('First line');
  await expect(heads).toHaveCount(5);

  // Compile again: the headings come twice; the jump goes to the first of each.
  await page.locator(`${W} [data-act="skel-compile"]`).click();
  await expect(heads).toHaveCount(10);
  for (const [i, title, target] of [
    [3, '1. Intro (draft)', 3],
    [4, 'Literature   Review', 1],
    [1, 'Literature Review', 1],
  ] as const) {
    await editor(page).evaluate((ed) => (ed.scrollTop = ed.scrollHeight));
    await nodes(page).nth(i).click();
    await expect(toast(page)).toHaveText(`Scrolled to "${title}"`);
    const offset = await editor(page).evaluate((ed, t) => {
      const h = ed.querySelectorAll('h2')[t];
      return Math.round(h.getBoundingClientRect().top - ed.getBoundingClientRect().top);
    }, target);
    expect(Math.abs(offset)).toBeLessThanOrEqual(1);
  }
});

test('a section titled like an app element compiles, and the app stays whole', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH]);
  await openSplit(page);
  await addSection(page, 'view-library');
  await addSection(page, 'nav-search');
  await page.locator(`${W} [data-act="skel-compile"]`).click();
  await expect(editor(page).locator('h2#view-library')).toHaveCount(1);
  await page.locator('#nav-library').click();
  await expect(page.locator('body > #mainContent > #view-library')).toBeVisible();
  await expect(page.locator(`${W}`)).toBeHidden();
  await page.locator('.sidebar #nav-search').click();
  await expect(page.locator('body > #mainContent > #view-search')).toBeVisible();
  await page.locator('#nav-writer').click();
  await nodes(page).nth(3).click();
  await expect(toast(page)).toHaveText('Scrolled to "view-library"');
});

test('"+ Section": Cancel and an empty answer add nothing; spaces only are accepted', async ({ page, tid }) => {
  await openApp(page, tid);
  await openSplit(page);
  page.once('dialog', (d) => {
    expect(d.message()).toBe('Enter new section title:');
    void d.dismiss();
  });
  await page.locator(`${W} [data-act="skel-add"]`).click();
  page.once('dialog', (d) => void d.accept(''));
  await page.locator(`${W} [data-act="skel-add"]`).click();
  await expect(nodes(page)).toHaveCount(3);
  await addSection(page, '   ');
  await expect(nodes(page)).toHaveCount(4);
  await expect(labels(page).nth(3)).toHaveText('    (0)');
});
