// Runs inside the Workspace page (the runner injects it): times the citation
// list and the Skeleton through the app's own buttons.
//
// - entering the citation view and switching style, until the first frame
//   that shows rows, beside the form first described (every row drawn on
//   every drawing);
// - "Copy" with every row ticked: the click's own work (what blocks the
//   window) and until the clipboard has taken the text;
// - "Compile Draft" onto a 50-page draft, beside rewriting the draft's HTML;
// - drawing the Skeleton at 50 sections of 20 Papers.

import { makeLibrary } from './library-search.corpus.ts';
import { renderReferences, type RefFields, type CiteStyle } from '../writing/citation-styles.ts';
import { setRichHtml } from '../workspace/sanitize.ts';
import type { Paper } from '../workspace/paper.ts';

type Store = {
  bulkUpsertPapers(list: Paper[]): Promise<void>;
  readAllPapers(): Promise<readonly Paper[]>;
};
const store = (): Store => (window as unknown as { __lumeo: Store }).__lumeo;
const nav = (id: string) => (window as unknown as { nav(id: string): void }).nav(id);
const q = <T extends HTMLElement>(sel: string) => document.querySelector<T>(sel)!;
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function afterPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(null);
    }),
  );
}

/** Work and painted times of one drawing, from the same start. */
export interface Timing {
  /** Until the new rows are laid out. */
  work: number;
  /** Until the next frame is painted: moves in steps of the frame interval. */
  painted: number;
}

/**
 * Resolves when `el` holds a node matching `sel` that was not there before,
 * with the time from `t0` until then (its layout forced) and until the next paint.
 */
function whenNew(el: HTMLElement, sel: string, before: Element | null, t0: number): Promise<Timing> {
  return new Promise((resolve) => {
    const check = () => {
      const now = el.querySelector(sel);
      if (now && now !== before) {
        obs.disconnect();
        void el.scrollHeight;
        const work = performance.now() - t0;
        void afterPaint().then(() => resolve({ work, painted: performance.now() - t0 }));
        return true;
      }
      return false;
    };
    const obs = new MutationObserver(() => void check());
    obs.observe(el, { childList: true, subtree: true });
    check();
  });
}

async function settle(): Promise<void> {
  // Let the slices of the previous drawing finish, so runs do not overlap.
  await sleep(50);
  for (let i = 0; i < 3; i++) await afterPaint();
}

export async function seed(n: number): Promise<void> {
  await store().bulkUpsertPapers(makeLibrary(n));
}

const list = () => q('#view-citation [data-part="cite-list"]');

/** Ours: entering the view (from the search view, which draws nothing on entry) until rows are painted. */
export async function oursEnter(rounds: number): Promise<Timing[]> {
  const out: Timing[] = [];
  for (let i = 0; i < rounds; i++) {
    nav('search');
    await settle();
    const before = list().querySelector('.cite-row');
    const t0 = performance.now();
    nav('citation');
    out.push(await whenNew(list(), '.cite-row', before, t0));
    while (list().children.length < 2) await sleep(10);
  }
  return out;
}

/** Ours: a style button until the rows of the new style are painted. */
export async function oursSwitch(rounds: number): Promise<Timing[]> {
  const out: Timing[] = [];
  const codes: CiteStyle[] = ['MLA', 'CHI', 'BIB', 'APA'];
  for (let i = 0; i < rounds; i++) {
    await settle();
    const before = list().querySelector('.cite-row');
    const b = q(`#view-citation [data-style="${codes[i % codes.length]}"]`);
    const t0 = performance.now();
    b.click();
    out.push(await whenNew(list(), '.cite-row', before, t0));
  }
  return out;
}

/** As first described: read the store, draw every row, replace the list's whole content. */
export async function specDraw(rounds: number): Promise<Timing[]> {
  const out: Timing[] = [];
  const codes: CiteStyle[] = ['APA', 'MLA', 'CHI', 'BIB'];
  for (let i = 0; i < rounds; i++) {
    await settle();
    const t0 = performance.now();
    const papers = await store().readAllPapers();
    const rows: RefFields[] = papers.map((p) => ({
      id: p.id,
      author: text(p.author),
      title: text(p.title),
      venue: text(p.venue),
      year: text(p.year),
    }));
    const refs = renderReferences(rows, codes[i % codes.length]);
    const holder = document.createDocumentFragment();
    for (const segs of refs) {
      const row = document.createElement('div');
      row.className = 'cite-row';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = true;
      const t = document.createElement('div');
      t.className = 'cite-text';
      for (const s of segs) {
        if (s.italic) {
          const it = document.createElement('i');
          it.textContent = s.text;
          t.append(it);
        } else t.append(s.text);
      }
      row.append(box, t);
      holder.append(row);
    }
    list().replaceChildren(holder);
    void list().scrollHeight;
    const work = performance.now() - t0;
    await afterPaint();
    out.push({ work, painted: performance.now() - t0 });
  }
  return out;
}

/** "Copy" with every row ticked: the click's own work, and until the clipboard holds the text. */
export async function copyAll(rounds: number): Promise<{ click: number[]; done: number[] }> {
  nav('citation');
  await settle();
  await sleep(500);
  q<HTMLElement>('#view-citation [data-act="cite-all"]').click();
  const toast = q('#toastMsg');
  const click: number[] = [];
  const done: number[] = [];
  for (let i = 0; i < rounds; i++) {
    toast.textContent = '';
    const t0 = performance.now();
    q<HTMLElement>('#view-citation [data-act="cite-copy"]').click();
    click.push(performance.now() - t0);
    while (!toast.textContent) await sleep(1);
    done.push(performance.now() - t0);
    if (toast.textContent !== 'Selected Citations Copied!') throw new Error(toast.textContent ?? '');
  }
  return { click, done };
}

const WORDS = 'the of model data results method analysis study approach network learning research theory evidence'.split(' ');

/** A 50-page draft: 400 paragraphs of about 90 words. */
function buildDraft(ed: HTMLElement): void {
  ed.replaceChildren();
  for (let i = 0; i < 400; i++) {
    const p = document.createElement('p');
    p.textContent = Array.from({ length: 90 }, (_, j) => WORDS[(i * 7 + j * 3) % WORDS.length]).join(' ');
    ed.append(p);
  }
}

/** Drops Paper ids on a section's zone as a drag from the Papers list would. */
function dropOn(zone: Element, id: string): void {
  const dt = new DataTransfer();
  dt.setData('text/plain', id);
  zone.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
}

/** Builds a Skeleton (3 sections × 5 Papers), then times "Compile Draft" onto a fresh 50-page draft, and the HTML rewrite. */
export async function compile(rounds: number): Promise<{ ours: number[]; spec: number[] }> {
  nav('writer');
  await sleep(300);
  const view = q('#view-writer');
  if (view.querySelector('[data-part="outline"]')!.classList.contains('hidden'))
    q<HTMLElement>('#view-writer [data-act="split"]').click();
  const ids = (await store().readAllPapers()).slice(0, 15).map((p) => p.id);
  const zones = view.querySelectorAll('.skel-drop');
  ids.forEach((id, k) => dropOn(zones[k % 3], id));
  await sleep(500);
  const ed = q('#view-writer [data-part="editor"]');
  const ours: number[] = [];
  const spec: number[] = [];
  const button = q<HTMLElement>('#view-writer [data-act="skel-compile"]');
  for (let i = 0; i < rounds; i++) {
    buildDraft(ed);
    await afterPaint();
    let t0 = performance.now();
    button.click();
    ours.push(performance.now() - t0);
    // As first described: the draft read and rebuilt as HTML with the same fragment at its end.
    const compiled = Array.from(ed.children).slice(400);
    const html = compiled.map((el) => el.outerHTML).join('');
    compiled.forEach((el) => el.remove());
    await afterPaint();
    t0 = performance.now();
    setRichHtml(ed, ed.innerHTML + html);
    // Ours includes the layout that the notice forces; so does this form.
    void ed.offsetHeight;
    spec.push(performance.now() - t0);
  }
  return { ours, spec };
}

/** 50 sections of 20 Papers, then times a redraw (removing one Paper and adding it back). */
export async function skeleton50(rounds: number): Promise<{ draw: number[]; painted: number[] }> {
  const view = q('#view-writer');
  const ids = (await store().readAllPapers()).slice(0, 20).map((p) => p.id);
  const realPrompt = window.prompt;
  let k = 0;
  window.prompt = () => `Section ${++k}`;
  const add = q<HTMLElement>('#view-writer [data-act="skel-add"]');
  while (view.querySelectorAll('.skel-section').length < 50) add.click();
  window.prompt = realPrompt;
  const zones = () => view.querySelectorAll('.skel-drop');
  for (let s = 0; s < 50; s++) for (const id of ids) dropOn(zones()[s], id);
  while (view.querySelectorAll('.skel-paper').length < 1000) await sleep(50);
  const draw: number[] = [];
  const painted: number[] = [];
  for (let i = 0; i < rounds; i++) {
    await afterPaint();
    const x = zones()[i % 50].querySelector<HTMLElement>('[data-act="remove-paper"]')!;
    const id = x.dataset.id!;
    const t0 = performance.now();
    x.click();
    draw.push(performance.now() - t0);
    await afterPaint();
    painted.push(performance.now() - t0);
    dropOn(zones()[i % 50], id);
    while (view.querySelectorAll('.skel-paper').length < 1000) await sleep(5);
  }
  return { draw, painted };
}

(window as unknown as { __bench: unknown }).__bench = { seed, oursEnter, oursSwitch, specDraw, copyAll, compile, skeleton50 };
