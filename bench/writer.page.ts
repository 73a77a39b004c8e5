// Runs inside the Workspace page (the runner injects it): times the writer
// on a 50-page draft (400 paragraphs, 300 citations) beside the forms first
// described: the live bibliography read from the rendered text with the
// plain expression and drawn from HTML; the quick citation menu drawing every
// Paper; citations and blocks inserted by rewriting the draft's HTML or by the
// engine's "insert HTML" command.

import { makeLibrary } from './library-search.corpus.ts';
import { insertFragment } from '../writing/insert-fragment.ts';
import { scanCitations } from '../writing/live-bib.ts';
import { sanitizeHtml, setRichHtml } from '../workspace/sanitize.ts';
import type { Paper } from '../workspace/paper.ts';

type Store = {
  bulkUpsertPapers(list: Paper[]): Promise<void>;
  readAllPapers(): Promise<readonly Paper[]>;
  readPapersByIds(ids: Iterable<string>): Promise<readonly Paper[]>;
};
const store = (): Store => (window as unknown as { __lumeo: Store }).__lumeo;
const view = () => document.getElementById('view-writer')!;
const part = (name: string) => view().querySelector<HTMLElement>(`[data-part="${name}"]`)!;
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

function afterPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(null);
    }),
  );
}

const WORDS = 'the of model data results method analysis study approach network learning research theory evidence'.split(' ');

/** A 50-page draft: 400 paragraphs of about 90 words, 150 typed citations and 150 cited elements. */
function buildDraft(ids: string[]): void {
  const ed = part('editor');
  ed.replaceChildren();
  let k = 0;
  for (let i = 0; i < 400; i++) {
    const p = document.createElement('p');
    const words = Array.from({ length: 90 }, (_, j) => WORDS[(i * 7 + j * 3) % WORDS.length]).join(' ');
    p.append(words.slice(0, 200));
    if (i % 4 !== 3) {
      if (k % 2 === 0) p.append(` (Author${k % 60}, ${2000 + (k % 20)}) `);
      else {
        const s = document.createElement('span');
        s.className = 'text-warning';
        s.dataset.paperId = ids[k % ids.length];
        s.textContent = `(cited ${k})`;
        p.append(' ', s, ' ');
      }
      k++;
    }
    p.append(words.slice(200));
    ed.append(p);
  }
}

export async function seed(n: number): Promise<void> {
  await store().bulkUpsertPapers(makeLibrary(n));
}

export async function prepareDraft(): Promise<void> {
  (window as unknown as { nav(id: string): void }).nav('writer');
  await new Promise((r) => setTimeout(r, 300));
  const ids = (await store().readAllPapers()).slice(0, 150).map((p) => p.id);
  buildDraft(ids);
}

function lastTextNode(): Text {
  const ed = part('editor');
  const p = ed.children[200];
  return p.firstChild as Text;
}

/** Ours: a key release (the text changed) until the strip's list is replaced. */
export async function oursKeyRelease(rounds: number): Promise<number[]> {
  const ed = part('editor');
  const list = part('bib-list');
  const out: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const t = lastTextNode();
    // A new typed citation each round, so the list really changes.
    t.data += ` (Typed${i}, 2024)`;
    const done = new Promise<number>((resolve) => {
      const mo = new MutationObserver(() => {
        mo.disconnect();
        void list.offsetHeight;
        resolve(performance.now());
      });
      mo.observe(list, { childList: true });
    });
    const start = performance.now();
    ed.dispatchEvent(new KeyboardEvent('keyup', { key: 'x', bubbles: true }));
    out.push((await done) - start);
    await afterPaint();
  }
  return out;
}

/** As first described: innerText, the plain expression, the Papers read, entries drawn from HTML. */
export async function specKeyRelease(rounds: number): Promise<number[]> {
  const ed = part('editor');
  const list = part('bib-list');
  const out: number[] = [];
  for (let i = 0; i < rounds; i++) {
    lastTextNode().data += ` (Spec${i}, 2024)`;
    const start = performance.now();
    const visible = ed.innerText;
    const set = new Set<string>();
    for (const m of visible.matchAll(/\(([^),]+), (\d{4})\)/g)) set.add(`${m[1]}. (${m[2]}).`);
    const ids = new Set(Array.from(ed.querySelectorAll<HTMLElement>('[data-paper-id]'), (e) => e.dataset.paperId!));
    for (const p of await store().readPapersByIds(ids))
      set.add(`${text(p.author)} (${text(p.year)}). ${text(p.title)}. <i>${text(p.venue) || 'No Venue'}</i>.`);
    const entries = [...set].sort();
    list.replaceChildren(
      ...entries.map((e) => {
        const d = document.createElement('div');
        setRichHtml(d, e);
        return d;
      }),
    );
    void list.offsetHeight;
    out.push(performance.now() - start);
    await afterPaint();
  }
  return out;
}

/** The scan alone on a Persian draft with 3,000 unclosed "(" (no citation closes them): ours and the plain expression. */
export function unclosedScan(): { ours: number; spec: number } {
  // Joined, so the text is one flat string as the draft's text is.
  const body = Array.from({ length: 3000 }, () => 'این متن (بدون بستن و ادامه دارد ').join('');
  let t = performance.now();
  for (let i = 0; i < 5; i++) scanCitations(body);
  const ours = (performance.now() - t) / 5;
  t = performance.now();
  for (let i = 0; i < 1; i++) [...body.matchAll(/\(([^),]+), (\d{4})\)/g)];
  const spec = performance.now() - t;
  return { ours, spec };
}

/** Ours: right click until the menu is shown and laid out. */
export async function oursMenuOpen(rounds: number): Promise<number[]> {
  const ed = part('editor');
  const menu = part('menu');
  const out: number[] = [];
  for (let i = 0; i < rounds; i++) {
    menu.classList.add('hidden');
    const shown = new Promise<number>((resolve) => {
      const mo = new MutationObserver(() => {
        if (menu.classList.contains('hidden')) return;
        mo.disconnect();
        void menu.offsetHeight;
        resolve(performance.now());
      });
      mo.observe(menu, { attributes: true, attributeFilter: ['class'] });
    });
    const r = ed.getBoundingClientRect();
    const start = performance.now();
    ed.dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 100, clientY: r.top + 100 }),
    );
    out.push((await shown) - start);
    await afterPaint();
  }
  menu.classList.add('hidden');
  return out;
}

function specItem(p: Paper): HTMLElement {
  const item = document.createElement('div');
  item.className = 'qc-item';
  const t = document.createElement('div');
  t.className = 'qc-title';
  t.textContent = text(p.title);
  const m = document.createElement('div');
  m.className = 'qc-meta';
  m.textContent = `${text(p.author)} • ${text(p.year)}`;
  item.append(t, m);
  return item;
}

/** As first described: the store read and every Paper drawn into the list. */
export async function specMenuOpen(rounds: number): Promise<number[]> {
  const box = document.createElement('div');
  box.className = 'qc-menu';
  box.style.left = '100px';
  box.style.top = '100px';
  const list = document.createElement('div');
  list.className = 'qc-list';
  box.append(list);
  document.body.append(box);
  const out: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    const papers = await store().readAllPapers();
    list.replaceChildren(...papers.map(specItem));
    void box.offsetHeight;
    out.push(performance.now() - start);
    await afterPaint();
  }
  box.remove();
  return out;
}

const FILTERS = ['s', 'sm', 'smi', 'smit', 'smith', 'm', 'mo', 'mod', 'mode', 'model', 'ک', 'کر', 'کری'];

/** Ours: each filter text as one key release, until the list is laid out. */
export async function oursFilter(): Promise<number[]> {
  const ed = part('editor');
  const menu = part('menu');
  const filter = part('menu-filter') as HTMLInputElement;
  const r = ed.getBoundingClientRect();
  const shown = new Promise<void>((resolve) => {
    const mo = new MutationObserver(() => {
      if (!menu.classList.contains('hidden')) {
        mo.disconnect();
        resolve();
      }
    });
    mo.observe(menu, { attributes: true, attributeFilter: ['class'] });
  });
  ed.dispatchEvent(
    new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 100, clientY: r.top + 100 }),
  );
  await shown;
  const out: number[] = [];
  for (const f of FILTERS) {
    filter.value = f;
    const start = performance.now();
    filter.dispatchEvent(new Event('input', { bubbles: true }));
    void menu.offsetHeight;
    out.push(performance.now() - start);
    await afterPaint();
  }
  menu.classList.add('hidden');
  return out;
}

/** As first described: each key release filters the cache and draws every match. */
export async function specFilter(): Promise<number[]> {
  const papers = await store().readAllPapers();
  const box = document.createElement('div');
  box.className = 'qc-menu';
  const list = document.createElement('div');
  list.className = 'qc-list';
  box.append(list);
  document.body.append(box);
  const out: number[] = [];
  for (const f of FILTERS) {
    const start = performance.now();
    const q = f.toLowerCase();
    const kept = papers.filter(
      (p) =>
        text(p.title).toLowerCase().includes(q) ||
        text(p.author).toLowerCase().includes(q) ||
        text(p.tags).toLowerCase().includes(q),
    );
    list.replaceChildren(...kept.map(specItem));
    void box.offsetHeight;
    out.push(performance.now() - start);
    await afterPaint();
  }
  box.remove();
  return out;
}

function citeFragment(i: number): DocumentFragment {
  const f = document.createDocumentFragment();
  const s = document.createElement('span');
  s.setAttribute('style', 'color:var(--accent)');
  s.textContent = `(Bench${i}, 2021)`;
  f.append(' ', s, ' ');
  return f;
}

function warpFragment(i: number): DocumentFragment {
  const f = document.createDocumentFragment();
  const h = document.createElement('h3');
  h.textContent = `Warped ${i}`;
  const q = document.createElement('blockquote');
  q.textContent = 'An abstract of a few words. '.repeat(20);
  const d = document.createElement('div');
  setRichHtml(d, '<p>Some <b>notes</b> here.</p>');
  const c = document.createElement('p');
  c.className = 'small text-muted';
  c.textContent = `(Bench${i}, 2021)`;
  f.append(document.createElement('br'), document.createElement('hr'), h, q, d, c, document.createElement('br'));
  return f;
}

function compileFragment(): DocumentFragment {
  const f = document.createDocumentFragment();
  for (const title of ['Introduction', 'Literature Review', 'Methodology']) {
    const h = document.createElement('h2');
    h.id = title.replace(/\s+/g, '-');
    h.textContent = title;
    f.append(h);
    for (let j = 0; j < 5; j++) {
      const p = document.createElement('p');
      const b = document.createElement('b');
      b.textContent = `According to Author${j} (2020):`;
      const s = document.createElement('span');
      s.dataset.paperId = `S2-${String(j).padStart(7, '0')}`;
      s.textContent = 'Notes of the paper. '.repeat(10);
      p.append(b, ' ', s);
      f.append(p);
    }
  }
  return f;
}

function midCaret(i: number): Range {
  const kids = part('editor').children;
  let k = 100 + i * 3;
  while (!(kids[k].firstChild instanceof Text && (kids[k].firstChild as Text).length > 60)) k++;
  const t = kids[k].firstChild as Text;
  const r = document.createRange();
  r.setStart(t, 50);
  return r;
}

function htmlOf(f: DocumentFragment): string {
  const d = document.createElement('div');
  d.append(f);
  return d.innerHTML;
}

/** Insertions on the draft: ours (spliced in) against rewriting the HTML and the engine's insert command. */
export function insertions(rounds: number): Record<string, number[]> {
  const ed = part('editor');
  const res: Record<string, number[]> = {
    'citation, ours': [],
    'warp block, ours': [],
    'compile output appended, ours': [],
    'citation, HTML rewritten': [],
    'warp block, HTML rewritten': [],
    'compile output, HTML rewritten': [],
    'citation, engine insert command': [],
  };
  const time = (key: string, fn: () => void) => {
    const t = performance.now();
    fn();
    void ed.offsetHeight;
    res[key].push(performance.now() - t);
  };
  for (let i = 0; i < rounds; i++) {
    time('citation, ours', () => insertFragment(ed, citeFragment(i), midCaret(i), false));
    time('warp block, ours', () => insertFragment(ed, warpFragment(i), midCaret(i), false));
    time('compile output appended, ours', () => {
      const end = document.createRange();
      end.setStart(ed, ed.childNodes.length);
      insertFragment(ed, compileFragment(), end, false);
    });
  }
  for (let i = 0; i < rounds; i++) {
    // The draft's HTML read, the fragment spliced in as text, and read back (through the sanitizer).
    const splice = (html: string) => {
      const all = ed.innerHTML;
      const at = all.indexOf('model', all.length >> 1);
      setRichHtml(ed, all.slice(0, at) + html + all.slice(at));
    };
    const cite = htmlOf(citeFragment(i));
    const warp = htmlOf(warpFragment(i));
    const comp = htmlOf(compileFragment());
    time('citation, HTML rewritten', () => splice(cite));
    time('warp block, HTML rewritten', () => splice(warp));
    time('compile output, HTML rewritten', () => setRichHtml(ed, ed.innerHTML + comp));
    ed.focus();
    const sel = window.getSelection()!;
    sel.removeAllRanges();
    sel.addRange(midCaret(i));
    time('citation, engine insert command', () => document.execCommand('insertHTML', false, sanitizeHtml(cite)));
  }
  return res;
}

/** The draft with its citations as linked units (200 of them). */
function linkDraftCitations(ids: string[]): void {
  const ed = part('editor');
  let k = 0;
  for (const p of ed.querySelectorAll('p')) {
    if (k >= 200) break;
    const c = document.createElement('span');
    c.className = 'cite';
    c.contentEditable = 'false';
    const w = document.createElement('span');
    w.className = 'cite-work';
    w.dataset.paperId = ids[k % ids.length];
    w.textContent = `Author${k} et al., 2020`;
    c.append('(', w, ')');
    p.append(' ', c, ' ');
    k++;
  }
}

/** Typing: one key (text inserted by the engine, then its release) until the next frame is painted. */
export async function typing(rounds: number): Promise<{ keys: number[]; serialize: number[] }> {
  const ids = (await store().readAllPapers()).slice(0, 150).map((p) => p.id);
  linkDraftCitations(ids);
  const ed = part('editor');
  ed.focus();
  const t = ed.children[120].firstChild as Text;
  window.getSelection()!.collapse(t, Math.min(3, t.length));
  const keys: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    document.execCommand('insertText', false, 'a');
    ed.dispatchEvent(new KeyboardEvent('keyup', { key: 'a', bubbles: true }));
    await afterPaint();
    keys.push(performance.now() - start);
  }
  // What a save does on the page thread before IndexedDB takes over: the draft's HTML as text.
  const serialize: number[] = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    void ed.innerHTML.length;
    serialize.push(performance.now() - start);
  }
  return { keys, serialize };
}

(window as unknown as { __bench: unknown }).__bench = {
  typing,
  seed,
  prepareDraft,
  oursKeyRelease,
  specKeyRelease,
  unclosedScan,
  oursMenuOpen,
  specMenuOpen,
  oursFilter,
  specFilter,
  insertions,
};
