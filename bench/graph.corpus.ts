// Two made-up libraries for the graph benchmark and the link tests, seeded so
// every run sees the same Papers:
//   - search results: Semantic Scholar and Crossref Papers spread over
//     1990–2025, with co-authors and a few wiki-linked notes;
//   - a working library: search results beside what a researcher adds while
//     working (Persian web results, PDF registrations, clippings, snips), each
//     dated the year it was added (2018–2026), so whole years and the fixed
//     producer names form large groups.

import type { Paper } from '../workspace/paper.ts';
import { seeded } from './library-search.corpus.ts';

const FIRST = [
  'Ana',
  'Ben',
  'Chen',
  'Dana',
  'Eli',
  'Fatemeh',
  'Goran',
  'Hui',
  'Ines',
  'Jon',
  'Kaveh',
  'Lea',
  'Mina',
  'Nils',
  'Omid',
  'Pia',
];
const LAST_SYL = 'ka ro mi sa to len ber ova ski ran zad eh ni mo lu ga ver son'.split(' ');
const FA_NAMES = ['محمدی', 'حسینی', 'رضایی', 'کریمی', 'احمدی', 'موسوی', 'جعفری', 'صادقی'];
const CONCEPTS = [
  'graph theory',
  'attention',
  'transformers',
  'citation analysis',
  'ادبیات',
  'حافظ',
  'retrieval',
  'embeddings',
  'peer review',
  'bibliometrics',
  'Persian poetry',
  'knowledge graphs',
  'sampling',
  'causal inference',
  'open science',
  'reproducibility',
  'ontology',
  'تاریخ',
  'corpus linguistics',
  'NER',
];
const EN_WORDS =
  'learning graph neural deep attention retrieval citation network semantic model study analysis survey corpus language review methods data'.split(
    ' ',
  );
const FA_WORDS = 'پژوهش روش داده تحلیل یادگیری شبکه عصبی ادبیات فارسی شعر حافظ سعدی تاریخ ایران'.split(' ');

function tools(seed: number) {
  const rnd = seeded(seed);
  const pick = <T>(a: readonly T[]): T => a[Math.floor(rnd() * a.length)];
  const words = (v: string[], k: number) => Array.from({ length: k }, () => pick(v)).join(' ');
  const surnames = Array.from({ length: 900 }, () => {
    const n = 2 + Math.floor(rnd() * 2);
    let s = '';
    for (let i = 0; i < n; i++) s += pick(LAST_SYL);
    return s.charAt(0).toUpperCase() + s.slice(1);
  });
  // Most names are rare, a few prolific.
  const surname = () => surnames[Math.min(surnames.length - 1, Math.floor(Math.exp(rnd() * Math.log(surnames.length + 1))) - 1)];
  const person = () => `${pick(FIRST)} ${surname()}`;
  const authors = () => {
    const k = 1 + Math.floor(rnd() * 4);
    const names = Array.from({ length: k }, person);
    if (k === 1) return names[0];
    return rnd() < 0.5 ? names.join(', ') : `${names.slice(0, -1).join(', ')} and ${names[k - 1]}`;
  };
  const notes = (share: number) => {
    if (rnd() >= share) return '';
    const k = 1 + Math.floor(rnd() * 3);
    const links = Array.from({ length: k }, () => `[[${pick(CONCEPTS)}]]`).join(' ');
    return `<p>${words(EN_WORDS, 8 + Math.floor(rnd() * 30))}</p><p>${links}</p>`;
  };
  return { rnd, pick, words, authors, notes };
}

function searchResult(t: ReturnType<typeof tools>, i: number, years: [number, number]): Paper {
  const s2 = t.rnd() < 0.6;
  const title = t.words(EN_WORDS, 4 + Math.floor(t.rnd() * 8));
  return {
    id: `${s2 ? 'S2-' : 'CR-'}${String(i).padStart(7, '0')}`,
    title: title.charAt(0).toUpperCase() + title.slice(1),
    author: t.rnd() < 0.03 ? 'Unknown' : t.authors(),
    year: t.rnd() < 0.02 ? 0 : years[0] + Math.floor(t.rnd() * (years[1] - years[0] + 1)),
    venue: 'Journal',
    abstract: 'No abstract available.',
    source: s2 ? 'Semantic Scholar' : 'Crossref',
    status: 'toread',
    tags: '',
    notes: t.notes(0.15),
    timestamp: 1_700_000_000_000 + i * 1000,
  };
}

/** `n` search results, years 1990–2025. */
export function searchResultsLibrary(n: number, seed = 7): Paper[] {
  const t = tools(seed);
  return byId(Array.from({ length: n }, (_, i) => searchResult(t, i, [1990, 2025])));
}

/** `n` Papers of a working library: 45 % search results, the rest Persian results, PDFs, clips and snips. */
export function workingLibrary(n: number, seed = 11): Paper[] {
  const t = tools(seed);
  const out: Paper[] = [];
  for (let i = 0; i < n; i++) {
    const r = t.rnd();
    const year = 2018 + Math.floor(t.rnd() * 9);
    const file = `${t.words(EN_WORDS, 2).replace(/ /g, '_')}.pdf`;
    const base = { abstract: '', status: 'toread', tags: '', timestamp: 1_700_000_000_000 + i * 1000 };
    const sfx = String(i).padStart(7, '0');
    if (r < 0.45) out.push(searchResult(t, i, [1990, 2025]));
    else if (r < 0.65) {
      const site = t.pick(['Ganjoor', 'Noormags', 'Magiran', 'Persian Web']);
      out.push({
        ...base,
        id: `SIM-${sfx}`,
        title: t.words(FA_WORDS, 3 + Math.floor(t.rnd() * 6)),
        author: t.rnd() < 0.3 ? t.pick(FA_NAMES) : 'Vodevov Result',
        year,
        venue: site,
        source: site,
        notes: t.notes(0.2),
        pdf: 'https://example.org/x',
      });
    } else if (r < 0.8) {
      out.push({
        ...base,
        id: `PDFMETA-${sfx}`,
        title: file,
        author: 'Local PDF',
        year,
        venue: 'Local',
        source: undefined,
        status: 'reading',
        notes: `File: ${file}`,
      });
    } else if (r < 0.93) {
      const page = 1 + Math.floor(t.rnd() * 30);
      out.push({
        ...base,
        id: `CLIP-${sfx}`,
        title: `Clip: ${file} (Pg ${page})`,
        author: 'VazAduz',
        year,
        venue: 'Clip',
        tags: 'clipping',
        notes: `<blockquote>${t.words(EN_WORDS, 20)} ${t.rnd() < 0.4 ? `[[${t.pick(CONCEPTS)}]]` : ''}</blockquote><br>Source: ${file}`,
      });
    } else {
      const page = 1 + Math.floor(t.rnd() * 30);
      out.push({
        ...base,
        id: `SNIP-${sfx}`,
        title: `Visual Snip: ${file} (Pg ${page})`,
        author: 'Visual Vorazoz',
        year,
        venue: 'Visual Asset',
        source: 'Visual Vorazoz',
        status: 'analyzed',
        tags: 'visual, snippet',
        notes: '<img src="data:image/png;base64,iVBORw0KGgo=" style="max-width:100%; border:1px solid #444;">',
      });
    }
  }
  return byId(out);
}

// The store hands Papers out in ascending id order.
function byId(papers: Paper[]): Paper[] {
  return papers.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
