// Zodavezi Writer: writing with "@" and real keys, drops, warps, the
// direction rule, the export, the Reference pane, the quick citation menu
// and the guard against losing the draft.
import { readFile } from 'node:fs/promises';
import type { Page } from '@playwright/test';
import { test, expect, openApp, opened, consoleLines } from './helpers.ts';

type Rec = Record<string, unknown> & { id: string };

const SMITH: Rec = {
  id: 'S2-a',
  title: 'Attention Is All You Need Indeed',
  author: 'Smith',
  year: 2020,
  venue: 'NeurIPS',
  abstract: 'About attention.',
  notes: '<p>My <b>notes</b></p>',
  timestamp: 2,
};
const DOE: Rec = { id: 'S2-b', title: 'Graphs', author: 'Doe', year: 1999, abstract: 'Graph abstract.', timestamp: 1 };

/** The titles of the stored drafts, the most recently changed first. */
function storedDrafts(page: Page): Promise<string[]> {
  return page.evaluate(
    () =>
      new Promise<string[]>((resolve, reject) => {
        const open = indexedDB.open('LumeoDravo_Drafts');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('drafts')) return resolve([]);
          const all = db.transaction('drafts').objectStore('drafts').getAll();
          all.onsuccess = () =>
            resolve(
              (all.result as Array<{ title: string; updated: number }>).sort((a, b) => b.updated - a.updated).map((d) => d.title),
            );
        };
      }),
  );
}

function seed(page: Page, papers: Rec[]): Promise<void> {
  return page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), papers);
}

const editor = (page: Page) => page.locator('#view-writer [data-part="editor"]');
const bib = (page: Page) => page.locator('#view-writer [data-part="bib-list"]');
const toast = (page: Page) => page.locator('body > .toast-area #toastMsg');
const dropdown = (page: Page) => page.locator('#view-writer [data-part="dropdown"]');
const menu = (page: Page) => page.locator('#view-writer [data-part="menu"]');

async function openWriter(page: Page): Promise<void> {
  await page.locator('#nav-writer').click();
  await expect(page.locator('#view-writer h3').first()).toHaveText('Zodavezi Writer');
  await expect(editor(page)).toBeFocused();
}

/** Replaces the draft with `text` typed by the keyboard. */
async function typeDraft(page: Page, text: string): Promise<void> {
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.press('Delete');
  await page.keyboard.type(text);
}

/** Puts the caret in the draft's text `before` the first occurrence of `marker`. */
async function caretBefore(page: Page, marker: string): Promise<void> {
  await editor(page).evaluate((ed, marker) => {
    const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      const i = (n as Text).data.indexOf(marker);
      if (i >= 0) {
        (ed as HTMLElement).focus();
        window.getSelection()!.collapse(n, i);
        return;
      }
    }
    throw new Error(`no ${marker} in the draft`);
  }, marker);
}

/** Drops `payload` as plain text on the draft, at the character where `marker` starts (or its end). */
async function dropText(page: Page, payload: string, marker: string, atEnd = false): Promise<void> {
  await editor(page).evaluate(
    (ed, { payload, marker, atEnd }) => {
      const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
      for (let n = w.nextNode(); n; n = w.nextNode()) {
        const i = (n as Text).data.indexOf(marker);
        if (i < 0) continue;
        const r = document.createRange();
        const at = atEnd ? i + marker.length : i;
        r.setStart(n, atEnd ? at - 1 : at);
        r.setEnd(n, atEnd ? at : at + 1);
        const rect = r.getBoundingClientRect();
        const x = atEnd ? rect.right - 1 : rect.left + 1;
        const dt = new DataTransfer();
        dt.setData('text/plain', payload);
        const y = rect.top + rect.height / 2;
        ed.dispatchEvent(
          new DragEvent('dragover', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: dt }),
        );
        ed.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: dt }));
        return;
      }
      throw new Error(`no ${marker} in the draft`);
    },
    { payload, marker, atEnd },
  );
}

test('"@" with real keys in both orders, and the citation replaces that "@" mid-draft', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openWriter(page);
  await typeDraft(page, 'Alpha beta  gamma');
  await caretBefore(page, ' gamma');

  // Shift released last: the dropdown stays.
  await page.keyboard.down('Shift');
  await page.keyboard.down('Digit2');
  await page.keyboard.up('Digit2');
  await page.keyboard.up('Shift');
  await expect(dropdown(page)).toBeVisible();
  await expect(dropdown(page).locator('.cite-option b')).toHaveText(['Attention Is All You Need Indeed', 'Graphs']);
  // Deleting the "@" hides it.
  await page.keyboard.press('Backspace');
  await expect(dropdown(page)).toBeHidden();

  // Shift released first: the dropdown still shows.
  await page.keyboard.down('Shift');
  await page.keyboard.down('Digit2');
  await page.keyboard.up('Shift');
  await expect(dropdown(page)).toBeHidden();
  await page.keyboard.up('Digit2');
  await expect(dropdown(page)).toBeVisible();

  await dropdown(page).locator('.cite-option', { hasText: 'Attention' }).click();
  await expect(dropdown(page)).toBeHidden();
  await expect(editor(page)).toHaveText('Alpha beta (Smith, 2020)  gamma');
  await expect(editor(page).locator('span.cite [data-paper-id="S2-a"]')).toHaveText('Smith, 2020');
  // The next words land after the citation, not inside it.
  await page.keyboard.type('X');
  await expect(editor(page).locator('span.cite')).toHaveText('(Smith, 2020)');
  await expect(editor(page)).toContainText('(Smith, 2020) X');
  await expect(bib(page)).toHaveText('Smith (2020). Attention Is All You Need Indeed. NeurIPS.');
});

test('"@" narrows as the user types; Enter cites, a second choice right after joins a group, Escape keeps the text', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, [
    SMITH,
    DOE,
    { id: 'S2-c', title: 'Übersicht', author: 'Aisha Müller, Aisha Ivanova, Anna Chen', year: 2006 },
  ]);
  await openWriter(page);
  await typeDraft(page, 'As shown ');
  await page.keyboard.type('@mull');
  await expect(dropdown(page).locator('.cite-option b')).toHaveText(['Übersicht']);
  await page.keyboard.press('Enter');
  await expect(editor(page)).toHaveText('As shown (Müller et al., 2006) ');
  // Chosen right after a citation: one group, each work linked.
  await page.keyboard.type('@1999');
  await expect(dropdown(page).locator('.cite-option b')).toHaveText(['Graphs']);
  await page.keyboard.press('Enter');
  await expect(editor(page).locator('span.cite')).toHaveCount(1);
  await expect(editor(page).locator('span.cite')).toHaveText('(Müller et al., 2006; Doe, 1999)');
  await expect(editor(page).locator('span.cite [data-paper-id]')).toHaveText(['Müller et al., 2006', 'Doe, 1999']);
  // Escape closes the list and leaves what was typed.
  await page.keyboard.type('and @smi');
  await expect(dropdown(page).locator('.cite-option')).toHaveCount(1);
  await page.keyboard.press('Escape');
  await expect(dropdown(page)).toBeHidden();
  await expect(editor(page)).toHaveText('As shown (Müller et al., 2006; Doe, 1999) and @smi');
  // Backspace right after the group (its space gone first) deletes it whole.
  await caretBefore(page, 'and @');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await expect(editor(page)).toHaveText('As shown and @smi');
  await expect(bib(page)).toHaveText('No citations detected yet.');
});

test('"@" typed before an e-mail address: the address and its link stay whole', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [{ ...DOE, notes: '<p>Write to <a href="mailto:doe@example.org">doe@example.org</a></p>' }]);
  await openWriter(page);
  await typeDraft(page, 'Start ');
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: 'Graphs' }).click();
  await page.locator('#libDetail button', { hasText: 'Warp to Writer' }).click();
  await expect(toast(page)).toHaveText('Warped to Writer Successfully');
  await caretBefore(page, 'Start');
  await page.keyboard.type('@');
  await dropdown(page).locator('.cite-option').first().click();
  const link = editor(page).locator('a[href="mailto:doe@example.org"]');
  await expect(link).toHaveText('doe@example.org');
  await expect(editor(page)).toContainText('(Doe, 1999)');
  expect(await editor(page).evaluate((e) => e.textContent!.split('@').length - 1)).toBe(1);
});

test('drops: Cancel at a paragraph end and OK mid-paragraph keep their ids; foreign text inserts nothing', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await seed(page, [SMITH, { ...DOE, notes: '' }]);
  await openWriter(page);
  await editor(page).evaluate((ed) => {
    ed.replaceChildren();
    for (const t of ['First paragraph end', 'Second left right']) {
      const p = document.createElement('p');
      p.textContent = t;
      ed.append(p);
    }
  });

  const asked: string[] = [];
  page.once('dialog', (d) => {
    asked.push(d.message());
    void d.dismiss();
  });
  await dropText(page, 'S2-b', 'end', true);
  await expect(toast(page)).toHaveText('Paper content inserted!');
  expect(asked).toEqual(['Insert "Graphs"?\nOK = Citation + Notes\nCancel = Citation Only']);
  const first = editor(page).locator('p').first();
  await expect(first.locator('span.cite [data-paper-id="S2-b"]')).toHaveText('Doe, 1999');
  await expect(first).toHaveText('First paragraph end(Doe, 1999) ');

  page.once('dialog', (d) => void d.accept());
  await dropText(page, 'S2-a', 'right');
  await expect(editor(page).locator('p > span.cite:has([data-paper-id="S2-a"])')).toHaveText('(Smith, 2020)');
  const blocks = await editor(page).evaluate((ed) => Array.from(ed.children, (c) => `${c.tagName}:${c.textContent}`));
  expect(blocks).toEqual([
    'P:First paragraph end(Doe, 1999) ',
    'P:Second left ',
    'BLOCKQUOTE:My notes',
    'P:(Smith, 2020)',
    'P:right',
  ]);
  await expect(editor(page).locator('blockquote b')).toHaveText('notes');

  // The Paper entries, and no second entry for the Cancel citation's own text.
  await expect(bib(page).locator('.live-bib-entry')).toHaveText([
    'Doe (1999). Graphs.',
    'Smith (2020). Attention Is All You Need Indeed. NeurIPS.',
  ]);
  await expect(bib(page).locator('i')).toHaveText(['NeurIPS']);

  // A cited element opens the Reference pane; the clipped paragraph's look is kept.
  await editor(page).locator('span[data-paper-id="S2-b"]').click();
  await expect(page.locator('#view-writer [data-part="ref-content"] h5')).toHaveText('Graphs');

  // Foreign text and files insert nothing and say nothing.
  const before = await editor(page).innerHTML();
  let dialogs = 0;
  page.on('dialog', (d) => {
    dialogs++;
    void d.dismiss();
  });
  await dropText(page, 'hello there', 'left');
  // Asserts that nothing more happens: no question, no insertion, so there is no condition to wait for.
  await page.waitForTimeout(300);
  expect(await editor(page).innerHTML()).toBe(before);
  expect(dialogs).toBe(0);
});

test('a citation with no text left is no citation: not listed, not "Cited", and gone from the draft', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openWriter(page);
  // An emptied cited span, as the engine leaves it behind, beside a citation that still reads.
  await editor(page).evaluate((ed) => {
    ed.innerHTML =
      '<p>Kept <span class="text-warning" style="cursor:pointer;" data-paper-id="S2-b"></span>' +
      '<span class="text-warning" style="cursor:pointer;" data-paper-id="S2-a">(Smith, 2020)</span> end</p>';
  });
  await page.locator('#nav-citation').click();
  await page.locator('#view-citation button', { hasText: 'Cited' }).click();
  await expect(toast(page)).toHaveText('1 cited Paper ticked.');
  await page.locator('#nav-writer').click();
  await expect(bib(page)).toHaveText('Smith (2020). Attention Is All You Need Indeed. NeurIPS.');
  // The next edit drops the empty one from the draft; the one that reads stays.
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+End');
  await page.keyboard.type('!');
  await expect(editor(page).locator('[data-paper-id]')).toHaveCount(1);
  await expect(editor(page)).toHaveText('Kept (Smith, 2020) end!');

  // The whole draft selected and deleted: the cited paragraph it began with is left empty, and the
  // words typed next are plain body text, citing nothing.
  await editor(page).evaluate((ed) => {
    ed.innerHTML =
      '<p class="small text-muted" style="cursor:pointer; color:var(--text-sec);" data-paper-id="S2-b">(Doe, 1999)</p><p>after</p>';
  });
  await editor(page).click();
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.press('Delete');
  await expect(bib(page)).toHaveText('No citations detected yet.');
  await page.keyboard.type('Body');
  await expect(editor(page)).toHaveText('Body');
  expect(await editor(page).innerHTML()).toBe('<p dir="auto">Body</p>');
  await expect(bib(page)).toHaveText('No citations detected yet.');
  await page.locator('#nav-citation').click();
  await page.locator('#view-citation button', { hasText: 'Cited' }).click();
  await expect(toast(page)).toHaveText('No Papers of this list are cited in the draft.');
});

test("a Paper dragged from the writer's own Papers list lands at the drop point", async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openWriter(page);
  await page.locator('#view-writer [data-act="papers"]').click();
  const row = page.locator('#view-writer .ref-paper-row', { hasText: 'Graphs' });
  await expect(row).toBeVisible();
  await page.locator('#view-writer [data-part="ref-search"]').fill('GRAPH');
  await expect(page.locator('#view-writer .ref-paper-row')).toHaveCount(1);
  page.once('dialog', (d) => void d.dismiss());
  await row.dragTo(editor(page).locator('b'));
  await expect(editor(page).locator('span.cite:has([data-paper-id="S2-b"])')).toHaveText('(Doe, 1999)');
  await expect(toast(page)).toHaveText('Paper content inserted!');
});

test("a warp after typing in the notes lands where the draft's caret was; the library stays usable", async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH]);
  await openWriter(page);
  await typeDraft(page, 'My draft so far.');
  await page.locator('#nav-library').click();
  await page.locator('.lib-row', { hasText: 'Attention' }).click();
  const notes = page.locator('#libDetail .lib-notes-editor');
  await notes.click();
  await page.keyboard.type(' more');
  await page.locator('#libDetail button', { hasText: 'Warp to Writer' }).click();
  await expect(toast(page)).toHaveText('Warped to Writer Successfully');
  await expect(page.locator('#view-writer')).toBeVisible();
  const html = await editor(page).evaluate((e) => e.innerHTML);
  expect(html.startsWith('<p dir="auto">My draft so far.</p><br><hr>'), html).toBe(true);
  await expect(editor(page).locator('h3')).toHaveText('Attention Is All You Need Indeed');
  await expect(editor(page).locator('h3')).toHaveAttribute('style', 'color:#f59e0b');
  await expect(editor(page).locator('p.small.text-muted')).toHaveText('(Smith, 2020)');
  // The warp block's citation is linked to its Paper: a click opens the Reference pane.
  await editor(page).locator('p.small.text-muted [data-paper-id="S2-a"]').click();
  await expect(page.locator('#view-writer [data-part="ref-pane"]')).toHaveClass(/open/);
  await expect(page.locator('#view-writer [data-part="ref-content"] h5')).toHaveText('Attention Is All You Need Indeed');
  expect(await consoleLines(page)).toContain('SYS: Paper Attention Is All You Need Indeed warped.');
});

test("a hostile Paper warped and clicked: nothing runs, the app's own elements stay its own", async ({ page, tid }) => {
  await openApp(page, tid);
  const hostile: Rec = {
    id: 'CLIP-h',
    title: '<img src=x onerror="window.__pwned=1">',
    author: '<b>Eve</b>',
    year: 2021,
    abstract: '<script>window.__pwned=2</script>',
    notes:
      '<h2 id="view-library">Fake library</h2><div id="toastMsg">fake toast</div><div id="debugLog">fake log</div>' +
      '<div id="richNote-CLIP-h">captured</div><div id="libDetail">fake panel</div><img src=x onerror="window.__pwned=3"><span data-paper-id="CLIP-h">cited</span>',
    timestamp: 1,
  };
  await seed(page, [hostile]);
  await page.locator('#nav-library').click();
  await page.locator('.lib-row').first().click();
  await page.locator('#libDetail button', { hasText: 'Warp to Writer' }).click();
  await expect(page.locator('body > .toast-area #toastMsg')).toHaveText('Warped to Writer Successfully');
  await expect(editor(page).locator('h3')).toHaveText('<img src=x onerror="window.__pwned=1">');
  await editor(page).locator('[data-paper-id]').first().click();
  await expect(page.locator('#view-writer [data-part="ref-content"] h5')).toHaveText(String(hostile.title));
  expect(await editor(page).evaluate((e) => Array.from(e.querySelectorAll('[id]'), (x) => x.id))).toEqual([
    'user-content-view-library',
    'user-content-toastMsg',
    'user-content-debugLog',
    'user-content-richNote-CLIP-h',
    'user-content-libDetail',
  ]);

  // Even an element that carries the app's ids (pasted, say) captures nothing.
  await editor(page).evaluate((ed) => {
    for (const id of ['view-library', 'toastMsg', 'debugLog', 'libDetail', 'richNote-CLIP-h']) {
      const d = document.createElement('div');
      d.id = id;
      d.textContent = `pasted ${id}`;
      ed.prepend(d);
    }
  });
  await page.locator('#nav-library').click();
  await expect(page.locator('body > #mainContent > #view-library')).toBeVisible();
  await page.locator('.lib-row').first().click();
  const notes = page.locator('#view-library .lib-notes-editor');
  await notes.evaluate((n) => (n.textContent = 'real notes'));
  await page.locator('#view-library button', { hasText: 'Save Notes' }).click();
  await expect(page.locator('body > .toast-area #toastMsg')).toHaveText('Notes Saved');
  expect(await page.evaluate(() => (window as any).__lumeo.getPaper('CLIP-h').then((p: any) => p.notes))).toBe('real notes');
  expect(await page.locator('body > #debugConsole .debug-log').textContent()).toContain('Navigating to view: library');
  expect(await editor(page).evaluate((e) => e.querySelector('#debugLog')!.textContent)).toBe('pasted debugLog');
  expect(await page.evaluate(() => (window as any).__pwned)).toBeUndefined();
});

test('each paragraph takes its own direction; Persian paragraphs take the Persian font', async ({ page, tid }) => {
  await openApp(page, tid);
  await openWriter(page);
  await typeDraft(page, '1. Intro (draft)');
  await page.keyboard.press('Enter');
  // Letters beyond the US layout are typed without key events.
  await page.keyboard.insertText('این نتیجه نشان می‌دهد.');
  await page.keyboard.press('Enter');
  await page.keyboard.type('English shows gains.');
  const paras = editor(page).locator('p');
  await expect(paras).toHaveCount(3);
  const look = () =>
    paras.evaluateAll((ps) =>
      ps.map((p) => `${getComputedStyle(p).direction} ${/^\W*Vazirmatn/.test(getComputedStyle(p).fontFamily)}`),
    );
  await expect.poll(look).toEqual(['ltr false', 'rtl true', 'ltr false']);
  await expect(editor(page)).not.toHaveClass(/rtl-text/);
  // A zero-width no-break space alone turns nothing.
  await page.keyboard.insertText('\uFEFF');
  await expect.poll(look).toEqual(['ltr false', 'rtl true', 'ltr false']);
});

test('export: the document bytes, a Persian draft right-to-left, and a failed download is reported', async ({ page, tid }) => {
  await openApp(page, tid);
  await openWriter(page);
  // An untouched draft exports its hint paragraph, without a byte-order mark.
  let [download] = await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="export"]').click()]);
  expect(download.suggestedFilename()).toBe('Lumeo_Doc.doc');
  await expect(toast(page)).toHaveText('Draft exported to Lumeo_Doc.doc');
  let bytes = await readFile((await download.path())!);
  expect(bytes[0]).toBe(0x3c);
  expect(bytes.toString('utf8')).toBe(
    "<html xmlns:o='urn:schemas-microsoft-com:office:office' xmlns:w='urn:schemas-microsoft-com:office:word' xmlns='http://www.w3.org/TR/REC-html40'><head><meta charset='utf-8'></head><body>" +
      '<p class="text-muted">Start writing... Drag cards here (Roroz-Adova), use @, or <b style="color:var(--accent)">Right Click</b> to insert quick citations.</p></body></html>',
  );

  await typeDraft(page, 'سلام دنیا');
  [download] = await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="export"]').click()]);
  bytes = await readFile((await download.path())!);
  expect(bytes.toString('utf8')).toMatch(/<body dir='rtl'><p dir="rtl">سلام دنیا<\/p><\/body><\/html>$/);

  // The host reports a failed write: the user is told.
  await page.evaluate(() => ((window as any).__HOST__.reportsDownloads = true));
  await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="export"]').click()]);
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent('lumeo-download', { detail: { suggested: 'Lumeo_Doc.doc', ok: false, error: 'Disk full' } }),
    ),
  );
  await expect(toast(page)).toHaveText('Export failed: Disk full');

  // A written file is named in the notice, under the name the host gave it.
  await Promise.all([page.waitForEvent('download'), page.locator('#view-writer [data-act="export"]').click()]);
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent('lumeo-download', { detail: { suggested: 'Lumeo_Doc.doc', file: 'Lumeo_Doc (1).doc', ok: true } }),
    ),
  );
  await expect(toast(page)).toHaveText('Draft exported to Lumeo_Doc (1).doc');
});

for (const [how, keys] of [
  ['deleted whole', ['ControlOrMeta+A', 'Delete']],
  ['typed over', ['ControlOrMeta+A']],
  ['typed into', ['ControlOrMeta+End']],
] as const) {
  test(`the hint ${how}: the words typed are body text, in the draft and in the export`, async ({ page, tid }) => {
    await openApp(page, tid);
    await openWriter(page);
    for (const k of keys) await page.keyboard.press(k);
    await page.keyboard.type('Words');
    await page.keyboard.press('Enter');
    await page.keyboard.type('More');
    await expect(editor(page)).toContainText('WordsMore');
    await expect(editor(page).locator('.text-muted')).toHaveCount(0);
    // Not grey by any other markup either: the typed words have the draft's own colour.
    const colours = await editor(page).evaluate((ed) => {
      const w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT);
      const out = new Set<string>();
      for (let n = w.nextNode(); n; n = w.nextNode())
        if (/Words|More/.test((n as Text).data)) out.add(getComputedStyle(n.parentElement!).color);
      return [...out];
    });
    expect(colours).toEqual([await editor(page).evaluate((ed) => getComputedStyle(ed).color)]);
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#view-writer [data-act="export"]').click(),
    ]);
    const doc = (await readFile((await download.path())!)).toString('utf8');
    expect(doc).toContain('Words');
    expect(doc).not.toMatch(/text-muted|<font/);
  });
}

test('Reference pane: Open PDF only for web addresses, and its links never navigate the window', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [
    {
      ...SMITH,
      pdf: 'https://example.org/a.pdf',
      cachedHTML: '<p>page</p>',
      notes: '<p><a href="https://example.org/n">web</a> <a href="#top">local</a> <a href="mailto:x@y.org">mail</a></p>',
    },
    { ...DOE, pdf: 'javascript:alert(1)' },
  ]);
  await openWriter(page);
  await editor(page).evaluate((ed) => {
    ed.replaceChildren();
    for (const id of ['S2-a', 'S2-b']) {
      const s = document.createElement('span');
      s.dataset.paperId = id;
      s.textContent = id;
      ed.append(s, ' ');
    }
  });
  const pane = page.locator('#view-writer [data-part="ref-pane"]');
  const content = page.locator('#view-writer [data-part="ref-content"]');
  await editor(page).locator('[data-paper-id="S2-a"]').click();
  await expect(pane).toHaveClass(/open/);
  await expect(content.locator('p.small.text-muted')).toHaveText('Smith (2020)');
  const url = page.url();
  await content.locator('a', { hasText: 'Open PDF' }).click();
  await content.locator('a', { hasText: 'web' }).click();
  await content.locator('a', { hasText: 'local' }).click();
  await content.locator('a', { hasText: 'mail' }).click();
  await expect.poll(() => opened(page)).toEqual(['https://example.org/a.pdf', 'https://example.org/n']);
  expect(page.url()).toBe(url);
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    content.locator('button', { hasText: 'View Offline Snapshot' }).click(),
  ]);
  await expect(popup.frameLocator('iframe').locator('p')).toHaveText('page');

  await editor(page).locator('[data-paper-id="S2-b"]').click();
  await expect(content.locator('h5')).toHaveText('Graphs');
  await expect(content.locator('a, button')).toHaveCount(0);
  await expect(content).toContainText('Graph abstract.');
  await page.locator('#view-writer [data-act="ref-close"]').click();
  await expect(pane).not.toHaveClass(/open/);
});

test('quick citation menu at 1,000 Papers: windowed, filtered, chosen by keys at the click point', async ({ page, tid }) => {
  // A thousand Papers stored and listed: on a loaded shared machine this alone nears the default budget.
  test.slow();
  await openApp(page, tid);
  await page.evaluate(() => {
    const ps = [];
    for (let i = 0; i < 1000; i++)
      ps.push({
        id: `S2-${String(i).padStart(4, '0')}`,
        title: `Paper number ${i}`,
        author: i === 777 ? 'Karimi كريمي' : `Author${i}`,
        year: 2000 + (i % 20),
        tags: '',
        timestamp: i,
      });
    return (window as any).__lumeo.bulkUpsertPapers(ps);
  });
  await openWriter(page);
  await typeDraft(page, 'Left words right words');
  await caretBefore(page, 'right');
  const box = await editor(page).boundingBox();
  // Right-click near the window's bottom-right corner: the menu stays inside the window.
  await page.mouse.click(box!.x + box!.width - 20, box!.y + box!.height - 20, { button: 'right' });
  await expect(menu(page)).toBeVisible();
  const mb = (await menu(page).boundingBox())!;
  expect(mb.x + mb.width).toBeLessThanOrEqual(1280);
  expect(mb.y + mb.height).toBeLessThanOrEqual(720);
  await page.keyboard.press('Escape');
  await expect(menu(page)).toBeHidden();

  // Right-click on the word "right": the citation goes there.
  await caretBefore(page, 'right');
  const r = await editor(page).evaluate((ed) => {
    const sel = window.getSelection()!.getRangeAt(0);
    const rect = sel.getBoundingClientRect();
    return { x: rect.left + 1, y: rect.top + rect.height / 2 };
  });
  await page.mouse.click(r.x, r.y, { button: 'right' });
  await expect(menu(page)).toBeVisible();
  await expect(page.locator('#view-writer .qc-filter')).toBeFocused();
  expect(await page.locator('#view-writer .qc-item').count()).toBeLessThan(40);
  await expect(page.locator('#view-writer .qc-item').first()).toContainText('Paper number 0');

  await page.keyboard.type('zzz');
  await expect(page.locator('#view-writer [data-part="menu-list"]')).toHaveText('No matching papers.');
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('كريمی');
  await expect(page.locator('#view-writer .qc-item')).toHaveCount(1);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(menu(page)).toBeHidden();
  await expect(toast(page)).toHaveText('Citation Added!');
  await expect(editor(page)).toHaveText('Left words (كريمي، ۲۰۱۷) right words');
  await expect(bib(page)).toHaveText('Karimi كريمي (2017). Paper number 777.');
  // The menu's citation is linked: it opens the Reference pane.
  await editor(page).locator('span.cite [data-paper-id="S2-0777"]').click();
  await expect(page.locator('#view-writer [data-part="ref-content"] h5')).toHaveText('Paper number 777');

  // An outside click closes the menu.
  await page.mouse.click(r.x, r.y, { button: 'right' });
  await expect(menu(page)).toBeVisible();
  await page.locator('#view-writer .writer-header').click();
  await expect(menu(page)).toBeHidden();
});

test('quick citation menu: Escape closes it also before its filter has the focus', async ({ page, tid }) => {
  await openApp(page, tid);
  await seed(page, [SMITH, DOE]);
  await openWriter(page);
  // Escape is pressed in the same task that shows the menu, so the filter has surely not taken the focus yet.
  const focusAtEscape = await editor(page).evaluate(
    (ed) =>
      new Promise<string>((resolve) => {
        const menu = document.querySelector('#view-writer [data-part="menu"]')!;
        const seen = new MutationObserver(() => {
          if (menu.classList.contains('hidden')) return;
          seen.disconnect();
          const focused = document.activeElement as HTMLElement;
          focused.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
          resolve(focused.getAttribute('aria-label') ?? focused.tagName);
        });
        seen.observe(menu, { attributes: true, attributeFilter: ['class'] });
        const box = ed.getBoundingClientRect();
        ed.dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 10 }),
        );
      }),
  );
  expect(focusAtEscape).toBe('Draft');
  await expect(menu(page)).toBeHidden();
  await expect(editor(page)).toBeFocused();
});

test('closing: an untouched draft closes at once', async ({ page, tid }) => {
  await openApp(page, tid);
  await openWriter(page);
  const asked: string[] = [];
  page.on('dialog', (d) => {
    asked.push(d.type());
    void d.dismiss();
  });
  await page.close({ runBeforeUnload: true });
  await expect.poll(() => page.isClosed()).toBe(true);
  expect(asked).toEqual([]);
});

test('closing: a saved draft closes at once; one whose save failed says so and asks first', async ({ page, tid }) => {
  await openApp(page, tid);
  await openWriter(page);
  await typeDraft(page, 'Saved words');
  await expect.poll(() => storedDrafts(page)).toEqual(['Saved words']);
  // The disk fills up: the next save fails, says why, and the text stays.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  });
  await page.keyboard.type(' and more');
  await expect(page.locator('#view-writer [data-part="notice"]')).toContainText(
    'The draft was not saved: the library could not be written — the disk may be full',
  );
  await expect(editor(page)).toHaveText('Saved words and more');
  const dialog = page.waitForEvent('dialog');
  await page.close({ runBeforeUnload: true });
  const d = await dialog;
  expect(d.type()).toBe('beforeunload');
  await d.dismiss();
  expect(page.isClosed()).toBe(false);
});
