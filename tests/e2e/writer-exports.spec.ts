// The writer's exports opened by the tools they are meant for: the .docx by
// LibreOffice (converted to PDF), the LaTeX zip by XeLaTeX and BibTeX. The
// PDFs are read back with pdftotext.
import { spawnSync, type SpawnSyncReturns } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import JSZip from 'jszip';
import type { Page } from '@playwright/test';
import { test, expect, openApp } from './helpers.ts';

const PAPERS = [
  { id: 'S2-z', title: 'Zebra crossings', author: 'Zhou', year: 2001, venue: 'Roads', timestamp: 1 },
  { id: 'S2-s', title: 'Attention at scale', author: 'Ann Smith, Bo Jones', year: 2020, venue: 'NeurIPS', timestamp: 2 },
  { id: 'SIM-r', title: 'یادگیری ماشین', author: 'علی رضایی', year: 1400, venue: 'مجله', timestamp: 4 },
];
const PERSIAN = 'این پاراگراف فارسی است';

/** Whether `tool` runs here; the bootstrap installs every one, so CI never skips. */
function has(tool: string): boolean {
  return !spawnSync('sh', ['-c', `command -v ${tool}`]).status;
}
const skipWithout = (...tools: string[]) => {
  const missing = tools.filter((t) => !has(t));
  if (missing.length && process.env.CI)
    throw new Error(`not installed: ${missing.join(', ')} (scripts/bootstrap.sh installs them)`);
  test.skip(missing.length > 0, `not installed: ${missing.join(', ')}`);
};

function run(cmd: string, args: string[], cwd: string): SpawnSyncReturns<string> {
  const r = spawnSync(cmd, args, { cwd, encoding: 'utf8', timeout: 120_000 });
  expect(r.status, `${cmd} ${args.join(' ')}\n${r.stdout}\n${r.stderr}`).toBe(0);
  return r;
}

/** The PDF's text: Arabic presentation forms folded back to letters, no direction marks, white space as single spaces. */
function pdfText(file: string): string {
  const r = spawnSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  expect(r.status, r.stderr).toBe(0);
  return r.stdout
    .normalize('NFKC')
    .replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '')
    .replace(/\s+/g, ' ');
}

/** Persian text as pdftotext may give it: in reading order, or in visual order with its words reversed;
 * fonts that map Persian yeh and keheh to their Arabic forms are read as the same letters. */
function persianFound(pdf: string, persian: string): boolean {
  const fold = (s: string) => s.replace(/[\u06cc\u0649]/g, '\u064a').replace(/\u06a9/g, '\u0643');
  const text = fold(pdf);
  const sentence = fold(persian);
  const visual = [...sentence].reverse().join('');
  const words = sentence.split(' ').reverse().join(' ');
  return [sentence, visual, words].some((s) => text.includes(s));
}

async function writeDraft(page: Page, tid: string): Promise<void> {
  await openApp(page, tid);
  await page.evaluate((ps) => (window as any).__lumeo.bulkUpsertPapers(ps), PAPERS);
  await page.locator('#nav-writer').click();
  const editor = page.locator('#view-writer [data-part="editor"]');
  await expect(editor).toBeFocused();
  const cite = async (query: string) => {
    await page.keyboard.type(`@${query}`);
    await expect(page.locator('#view-writer [data-part="dropdown"] .cite-option')).toHaveCount(1);
    await page.keyboard.press('Enter');
    await expect(page.locator('#view-writer [data-part="dropdown"]')).toBeHidden();
  };
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('Findings');
  await page.keyboard.press('ControlOrMeta+A');
  await page.locator('#view-writer [data-cmd="formatBlock"][data-value="H2"]').click();
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Crossings were studied ');
  await cite('zebra');
  await page.keyboard.type(' and attention too ');
  await cite('attention');
  await page.keyboard.press('Enter');
  await page.keyboard.insertText(`${PERSIAN} `);
  await cite('1400');
  await page.locator('#view-writer [data-act="reflist"]').click();
  await expect(editor.locator('section[data-ref-list] .ref-entry')).toHaveCount(3);
}

async function exported(page: Page, act: string): Promise<Buffer> {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator(`#view-writer [data-act="${act}"]`).click()]);
  return readFile((await download.path())!);
}

test('Export .DOCX opened by LibreOffice: the heading, the Persian paragraph right-to-left and the reference list', async ({
  page,
  tid,
}) => {
  skipWithout('soffice', 'pdftotext');
  test.setTimeout(180_000);
  await writeDraft(page, tid);
  const docx = await exported(page, 'docx');

  const xml = await (await JSZip.loadAsync(docx)).file('word/document.xml')!.async('string');
  const para = (text: string) => xml.split('<w:p>').find((p) => p.includes(text)) ?? '';
  expect(para(PERSIAN)).toContain('<w:bidi/>');
  expect(para('Crossings were studied')).not.toContain('<w:bidi/>');

  const dir = await mkdtemp(path.join(tmpdir(), 'lumeo-docx-'));
  try {
    await writeFile(path.join(dir, 'paper.docx'), docx);
    // A private profile: no clash with another LibreOffice running, nothing left in the home folder.
    const profile = pathToFileURL(path.join(dir, 'profile')).href;
    run('soffice', [`-env:UserInstallation=${profile}`, '--headless', '--convert-to', 'pdf', '--outdir', dir, 'paper.docx'], dir);
    const text = pdfText(path.join(dir, 'paper.pdf'));
    expect(text).toContain('Findings');
    expect(text).toContain('Crossings were studied (Zhou, 2001) and attention too (Smith & Jones, 2020)');
    expect(text).toMatch(/References.*Zhou.*Zebra crossings/);
    expect(text).toContain('Attention at scale');
    expect(persianFound(text, PERSIAN), text).toBe(true);
    expect(persianFound(text, 'رضایی'), text).toBe(true);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('Export LaTeX compiled by XeLaTeX and BibTeX: every citation resolved, the reference list and the Persian paragraph', async ({
  page,
  tid,
}) => {
  skipWithout('xelatex', 'bibtex', 'pdftotext');
  test.setTimeout(240_000);
  await writeDraft(page, tid);
  const zip = await JSZip.loadAsync(await exported(page, 'latex'));

  const dir = await mkdtemp(path.join(tmpdir(), 'lumeo-tex-'));
  try {
    for (const name of ['paper.tex', 'references.bib'])
      await writeFile(path.join(dir, name), await zip.file(name)!.async('nodebuffer'));
    const tex = ['xelatex', ['-interaction=nonstopmode', '-halt-on-error', 'paper.tex']] as const;
    run(tex[0], [...tex[1]], dir);
    run('bibtex', ['paper'], dir);
    run(tex[0], [...tex[1]], dir);
    const last = run(tex[0], [...tex[1]], dir);
    expect(last.stdout).not.toMatch(/Citation .* undefined|There were undefined references/);
    const text = pdfText(path.join(dir, 'paper.pdf'));
    expect(text).toContain('Findings');
    expect(text).toContain('Crossings were studied');
    // An unresolved \cite prints "[?]" or "(?)".
    expect(text).not.toContain('?');
    expect(text).toMatch(/Zhou,? 2001/);
    // A Persian draft's reference list is BibTeX's, under the Persian heading. Its English entries are
    // set right-to-left word by word, so only their words are checked here.
    expect(persianFound(text, 'مراجع'), text).toBe(true);
    for (const word of ['Zebra', 'crossings', 'Roads', 'Attention', 'scale', 'NeurIPS']) expect(text).toContain(word);
    expect(persianFound(text, PERSIAN), text).toBe(true);
    expect(persianFound(text, 'یادگیری ماشین'), text).toBe(true);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
