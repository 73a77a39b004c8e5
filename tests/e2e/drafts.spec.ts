// Stored drafts and the reference list in the paper: a draft survives a
// reload whole, the drafts menu manages several, two windows on one draft
// never lose text, the reference list follows the citations and the style,
// and the LaTeX export holds what BibTeX reads.
import { spawnSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import JSZip from 'jszip';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

const PAPERS: Rec[] = [
  { id: 'S2-z', title: 'Zebra crossings', author: 'Zhou', year: 2001, venue: 'Roads', timestamp: 1 },
  { id: 'S2-s', title: 'Attention', author: 'Ann Smith, Bo Jones', year: 2020, venue: 'NeurIPS', timestamp: 2 },
  { id: 'S2-m', title: 'Many hands', author: 'Aisha Müller, Aisha Ivanova, Anna Chen', year: 2006, timestamp: 3 },
  { id: 'SIM-r', title: 'یادگیری ماشین', author: 'علی رضایی', year: 1400, venue: 'مجله', timestamp: 4 },
  { id: 'SIM-b', title: 'شبکه‌ها', author: 'مینا بهرامی', year: 1398, timestamp: 5 },
];

const editor = (page: Page) => page.locator('#view-writer [data-part="editor"]');
const toast = (page: Page) => page.locator('body > .toast-area #toastMsg');
const notice = (page: Page) => page.locator('#view-writer [data-part="notice"]');
const refEntries = (page: Page) => editor(page).locator('section[data-ref-list] .ref-entry');

async function openWriter(page: Page): Promise<void> {
  await page.locator('#nav-writer').click();
  await expect(editor(page)).toBeFocused();
}

async function seed(page: Page, papers: Rec[]): Promise<void> {
  await page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

/** Cites the one Paper that `query` (typed after "@") finds, at the draft's caret. */
async function cite(page: Page, query: string): Promise<void> {
  await page.keyboard.type(`@${query}`);
  await expect(page.locator('#view-writer [data-part="dropdown"] .cite-option')).toHaveCount(1);
  await page.keyboard.press('Enter');
  await expect(page.locator('#view-writer [data-part="dropdown"]')).toBeHidden();
}

/** Waits until a stored draft holds `text` in its HTML or its Skeleton (so a reload finds it). */
async function storedHolds(page: Page, text: string): Promise<void> {
  await expect
    .poll(() =>
      page.evaluate(
        () =>
          new Promise<string>((resolve) => {
            const open = indexedDB.open('LumeoDravo_Drafts');
            open.onsuccess = () => {
              const db = open.result;
              if (!db.objectStoreNames.contains('drafts')) return resolve('');
              const all = db.transaction('drafts').objectStore('drafts').getAll();
              all.onsuccess = () => resolve(JSON.stringify(all.result));
            };
          }),
      ),
    )
    .toContain(text);
}

test('a draft comes back after a restart as it was: text, citations, Skeleton, style and split mode', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openWriter(page);
  // A fresh start with no stored draft shows the hint.
  await expect(editor(page).locator('p.text-muted')).toContainText('Start writing...');
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Kept words ');
  await cite(page, 'zebra');
  await page.locator('#view-writer [data-part="style"]').selectOption('CHI');
  await expect(editor(page).locator('span.cite')).toHaveText('(Zhou 2001)');
  await page.locator('#view-writer [data-act="split"]').click();
  page.once('dialog', (d) => void d.accept('Results'));
  await page.locator('#view-writer [data-act="skel-add"]').click();
  await expect(page.locator('#view-writer .skel-node-label')).toHaveText([
    'Introduction (0)',
    'Literature Review (0)',
    'Methodology (0)',
    'Results (0)',
  ]);
  await storedHolds(page, '"split":true');
  await storedHolds(page, '"title":"Results"');

  await page.reload();
  await openWriter(page);
  await expect(editor(page)).toHaveText('Kept words (Zhou 2001) ');
  await expect(page.locator('#view-writer [data-part="style"]')).toHaveValue('CHI');
  await expect(page.locator('#view-writer [data-part="outline"]')).toBeVisible();
  await expect(page.locator('#view-writer .skel-node-label').last()).toHaveText('Results (0)');
  // The citation is still one linked unit.
  await expect(editor(page).locator('span.cite')).toHaveAttribute('contenteditable', 'false');
  await editor(page).locator('span.cite [data-paper-id="S2-z"]').click();
  await expect(page.locator('#view-writer [data-part="ref-content"] h5')).toHaveText('Zebra crossings');
  await expect(page.locator('#view-writer [data-part="words"]')).toHaveText('4 words');
});

test('drafts menu: New, Rename, Duplicate and Delete, listed by title and last change', async ({ page, tid }) => {
  await openApp(page, tid);
  await openWriter(page);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('First draft words');
  const menuBtn = page.locator('#view-writer [data-act="drafts"]');
  const items = page.locator('#view-writer .drafts-item .drafts-title');
  await menuBtn.click();
  await expect(items).toHaveText(['First draft words']);
  await page.locator('#view-writer [data-act="draft-new"]').click();
  await expect(editor(page)).toHaveText('');
  await editor(page).click();
  await page.keyboard.type('Second one');
  await menuBtn.click();
  await expect(items).toHaveText(['Second one', 'First draft words']);
  await expect(page.locator('#view-writer .drafts-item.current .drafts-title')).toHaveText('Second one');

  page.once('dialog', (d) => void d.accept('My paper'));
  await page.locator('#view-writer [data-act="draft-rename"]').click();
  await menuBtn.click();
  await expect(items).toHaveText(['My paper', 'First draft words']);
  await page.locator('#view-writer [data-act="draft-duplicate"]').click();
  await expect(toast(page)).toHaveText('Duplicated as "My paper (copy)".');
  await menuBtn.click();
  await expect(items).toHaveText(['My paper (copy)', 'My paper', 'First draft words']);

  // Back to the first: its text comes back.
  await page.locator('#view-writer .drafts-item', { hasText: 'First draft words' }).click();
  await expect(editor(page)).toHaveText('First draft words');

  // Delete asks first; Cancel keeps it.
  page.once('dialog', (d) => void d.dismiss());
  await menuBtn.click();
  await page.locator('#view-writer [data-act="draft-delete"]').click();
  await expect(editor(page)).toHaveText('First draft words');
  const asked: string[] = [];
  page.once('dialog', (d) => {
    asked.push(d.message());
    void d.accept();
  });
  await menuBtn.click();
  await page.locator('#view-writer [data-act="draft-delete"]').click();
  await expect(toast(page)).toHaveText('Draft "First draft words" deleted.');
  expect(asked).toEqual(['Delete the draft "First draft words"? This cannot be undone.']);
  await menuBtn.click();
  await expect(items).toHaveText(['My paper (copy)', 'My paper']);
});

test('two windows on one draft: the other is told, and loads the newer text or keeps its own as a copy', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await openWriter(page);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Shared start');
  await storedHolds(page, 'Shared start');

  const other = await page.context().newPage();
  await openApp(other, tid);
  await openWriter(other);
  await expect(editor(other)).toHaveText('Shared start');

  // The first window writes on: the second is told and loads the newer text.
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(' from one');
  await expect(notice(other)).toContainText('This draft was changed in another window.');
  await notice(other).locator('button', { hasText: 'Load the newer text' }).click();
  await expect(editor(other)).toHaveText('Shared start from one');
  await expect(notice(other)).toBeHidden();

  // Both write: the one that saves second keeps its own text as a copy; nothing is lost.
  await editor(other).click();
  await other.keyboard.press('ControlOrMeta+End');
  await other.keyboard.type(' and two');
  await expect(notice(page)).toContainText('This draft was changed in another window.');
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type(' mine');
  await notice(page).locator('button', { hasText: 'Keep mine as a copy' }).click();
  await expect(toast(page)).toHaveText(/^Kept as "Shared start from one mine \(copy\)"\.$/);
  await storedHolds(page, 'Shared start from one mine');
  await storedHolds(page, 'Shared start from one and two');
  await other.close();
});

test('reference list: inserted in APA, follows a removed citation, the switch to Chicago and a Persian paper', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openWriter(page);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Roads ');
  await cite(page, 'zebra');
  await page.keyboard.type('and models ');
  await cite(page, 'attention');
  await page.keyboard.type('and hands ');
  await cite(page, 'many');
  await expect(editor(page).locator('span.cite')).toHaveText(['(Zhou, 2001)', '(Smith & Jones, 2020)', '(Müller et al., 2006)']);
  await page.locator('#view-writer [data-act="reflist"]').click();
  await expect(editor(page).locator('section[data-ref-list] h2')).toHaveText('References');
  // Sorted by first author's family name.
  await expect(refEntries(page)).toHaveText([
    'Aisha Müller et al. (2006). Many hands.',
    'Ann Smith & Bo Jones (2020). Attention. NeurIPS.',
    'Zhou (2001). Zebra crossings. Roads.',
  ]);
  // The word count leaves the list out.
  await expect(page.locator('#view-writer [data-part="words"]')).toHaveText('14 words');

  // A citation removed: the list follows.
  await editor(page)
    .locator('span.cite', { hasText: 'Smith' })
    .evaluate((c) => {
      const r = document.createRange();
      r.selectNode(c);
      const sel = window.getSelection()!;
      sel.removeAllRanges();
      sel.addRange(r);
    });
  await page.keyboard.press('Delete');
  await expect(refEntries(page)).toHaveCount(2);
  await expect(refEntries(page).first()).toHaveText('Aisha Müller et al. (2006). Many hands.');

  // Chicago: every in-text citation and the list follow.
  await page.locator('#view-writer [data-part="style"]').selectOption('CHI');
  await expect(editor(page).locator('span.cite')).toHaveText(['(Zhou 2001)', '(Müller et al. 2006)']);
  await expect(refEntries(page)).toHaveText([
    'Aisha Müller and Aisha Ivanova, Anna Chen. "Many hands." (2006).',
    'Zhou. "Zebra crossings." Roads (2001).',
  ]);

  // Mostly Persian now: the heading is Persian and Persian works come first, in Persian order.
  await editor(page)
    .locator('p')
    .first()
    .evaluate((p) => {
      const s = window.getSelection()!;
      s.collapse(p, p.childNodes.length);
    });
  await page.keyboard.insertText(' این پژوهش درباره‌ی یادگیری ماشین و شبکه‌های عصبی در زبان فارسی و کاربردهای گسترده‌ی آن است ');
  await cite(page, '1398');
  await cite(page, '1400');
  await expect(editor(page).locator('span.cite').last()).toHaveText('(بهرامی ۱۳۹۸؛ رضایی ۱۴۰۰)');
  await expect(editor(page).locator('section[data-ref-list] h2')).toHaveText('مراجع');
  await expect(refEntries(page)).toHaveText([/^مینا بهرامی/, /^علی رضایی/, /^Aisha Müller/, /^Zhou/]);
});

test('Export LaTeX: a .zip with the .tex (\\cite for every linked citation, XePersian for Persian) and a .bib BibTeX reads', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, [...PAPERS, { id: 'S2-x', title: 'Costs: 50% & more_{x}', author: 'Doe', year: 2019, timestamp: 9 }]);
  await openWriter(page);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Intro');
  await page.keyboard.press('ControlOrMeta+A');
  await page.locator('#view-writer [data-cmd="formatBlock"][data-value="H2"]').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Costs grew 50% ');
  await cite(page, 'costs');
  await cite(page, 'zebra');
  await page.keyboard.press('Enter');
  await page.keyboard.insertText('این یک پاراگراف فارسی است ');
  await cite(page, '1400');
  await page.locator('#view-writer [data-act="reflist"]').click();
  await expect(refEntries(page)).toHaveCount(3);

  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="latex"]').click()]);
  expect(download.suggestedFilename()).toBe('Lumeo_Doc.zip');
  await expect(toast(page)).toHaveText('LaTeX exported to Lumeo_Doc.zip');
  const zip = await JSZip.loadAsync(await readFile((await download.path())!));
  expect(Object.keys(zip.files).sort()).toEqual(['paper.tex', 'references.bib']);
  const tex = await zip.file('paper.tex')!.async('string');
  const bib = await zip.file('references.bib')!.async('string');
  expect(tex).toContain('\\usepackage{xepersian}');
  expect(tex).toContain('\\begin{latin}\n\\section*{Intro}\n\\end{latin}');
  expect(tex).toContain('Costs grew 50\\% \\cite{S2x,S2z}');
  expect(tex).toContain('این یک پاراگراف فارسی است \\cite{SIMr}');
  // The reference list is BibTeX's to make.
  expect(tex).not.toContain('References');
  expect(tex).toContain('\\bibliography{references}');

  // BibTeX itself reads the .bib and finds every cited key.
  const dir = await mkdtemp(path.join(tmpdir(), 'lumeo-bib-'));
  try {
    await writeFile(path.join(dir, 'references.bib'), bib);
    await writeFile(
      path.join(dir, 'paper.aux'),
      '\\citation{S2x}\n\\citation{S2z}\n\\citation{SIMr}\n\\bibstyle{apalike}\n\\bibdata{references}\n',
    );
    const run = spawnSync('bibtex', ['paper'], { cwd: dir, encoding: 'utf8' });
    expect(run.status, run.stdout + run.stderr).toBe(0);
    const bbl = await readFile(path.join(dir, 'paper.bbl'), 'utf8');
    for (const key of ['S2x', 'S2z', 'SIMr']) expect(bbl).toContain(`{${key}}`);
    expect(bbl).toContain('رضایی');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('Export .DOCX: an Office Open XML document with headings, emphasis, a right-to-left Persian paragraph and the reference list', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, PAPERS);
  await openWriter(page);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Findings');
  await page.keyboard.press('ControlOrMeta+A');
  await page.locator('#view-writer [data-cmd="formatBlock"][data-value="H2"]').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Plain and ');
  await page.locator('#view-writer [data-cmd="bold"]').click();
  await page.keyboard.type('bold');
  await page.locator('#view-writer [data-cmd="bold"]').click();
  await page.keyboard.type(' words ');
  await cite(page, 'zebra');
  await page.keyboard.press('Enter');
  await page.keyboard.insertText('این پاراگراف فارسی است');
  await page.locator('#view-writer [data-act="reflist"]').click();
  await expect(refEntries(page)).toHaveCount(1);

  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="docx"]').click()]);
  expect(download.suggestedFilename()).toBe('Lumeo_Doc.docx');
  await expect(toast(page)).toHaveText('Draft exported to Lumeo_Doc.docx');
  const zip = await JSZip.loadAsync(await readFile((await download.path())!));
  const xml = await zip.file('word/document.xml')!.async('string');
  const paras = xml.split('<w:p>').slice(1);
  const para = (text: string) => paras.find((p) => p.includes(text)) ?? '';
  expect(para('Findings')).toContain('<w:pStyle w:val="Heading2"/>');
  expect(para('bold')).toMatch(/<w:b\/>.*<w:t xml:space="preserve">bold<\/w:t>/);
  expect(para('(Zhou, 2001)')).not.toContain('<w:bidi/>');
  expect(para('این پاراگراف فارسی است')).toContain('<w:bidi/>');
  expect(para('این پاراگراف فارسی است')).toContain('<w:rtl/>');
  expect(para('Zebra crossings')).toContain('Roads');
});
