// A made-up library for the search benchmark and the index tests: English and
// Persian Papers whose words follow a Zipf-like spread over a large vocabulary,
// with abstracts of real length, some notes (rich text) and tags. Seeded, so
// every run sees the same library.

import type { Paper } from '../workspace/paper.ts';

/** A small seeded generator (numbers in [0, 1)). */
export function seeded(seed: number): () => number {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 4294967296;
  };
}

const EN_COMMON = (
  'the of and in to a for with on is that by we this are as from an which be our results using based ' +
  'model data method approach study analysis learning network neural graph theory system performance ' +
  'proposed paper two new show also can between these has have been it their such than more not its ' +
  'however used each both different while into over under through during research information knowledge ' +
  'language retrieval citation semantic deep training evaluation transformer attention literature poetry ' +
  'persian classical modern historical corpus benchmark framework algorithm review survey experiment'
).split(' ');
const FA_COMMON = (
  'و در به از که این را با است برای یک آن می‌شود شده نتایج پژوهش روش داده تحلیل یادگیری شبکه عصبی ' +
  'ادبیات فارسی شعر حافظ سعدی مولوی تاریخ ایران فرهنگ زبان ترجمه متن پیکره دانش معنایی بازیابی اطلاعات'
).split(' ');
const EN_SYL =
  'ba be bi bo ca ce co da de di do fa fe ga ge la le li lo ma me mi mo na ne ni no pa pe pi po ra re ri ro sa se si so ta te ti to va ve ver tion ment al ic ous ity ing er ex in un pro con trans struct'.split(
    ' ',
  );
const FA_SYL = 'با به بی تا تر دا دی را ری زا سا سی شا شی فا کا کی گا لا لی ما می نا نی وا ها هی یا ان ست گر مند'.split(' ');

function vocabulary(common: string[], syllables: string[], size: number, rnd: () => number): string[] {
  const words = [...common];
  while (words.length < size) {
    const n = 2 + Math.floor(rnd() * 3);
    let w = '';
    for (let i = 0; i < n; i++) w += syllables[Math.floor(rnd() * syllables.length)];
    words.push(w);
  }
  return words;
}

// Zipf-like pick: rank r is chosen with weight about 1 / (r + 1).
function zipf(words: string[], rnd: () => number): string {
  const r = Math.floor(Math.exp(rnd() * Math.log(words.length + 1))) - 1;
  return words[Math.min(words.length - 1, Math.max(0, r))];
}

/** `n` Papers with ids "S2-…", newest first by timestamp when read back. */
export function makeLibrary(n: number, seed = 1): Paper[] {
  const rnd = seeded(seed);
  const en = vocabulary(EN_COMMON, EN_SYL, 12000, rnd);
  const fa = vocabulary(FA_COMMON, FA_SYL, 4000, rnd);
  const words = (v: string[], k: number) => Array.from({ length: k }, () => zipf(v, rnd)).join(' ');
  const pick = <T>(a: readonly T[]) => a[Math.floor(rnd() * a.length)];
  const papers: Paper[] = [];
  for (let i = 0; i < n; i++) {
    const persian = rnd() < 0.15;
    const v = persian ? fa : en;
    const title = words(v, 5 + Math.floor(rnd() * 9));
    const a = rnd();
    const abstract =
      a < 0.12
        ? 'No abstract available.'
        : a < 0.22
          ? 'Abstract not typically provided by Crossref API.'
          : words(v, 120 + Math.floor(rnd() * 140)) + '.';
    const p: Paper = {
      id: `S2-${String(i).padStart(7, '0')}`,
      title: persian ? title : title.charAt(0).toUpperCase() + title.slice(1),
      author: persian
        ? pick(['محمدی', 'حسینی', 'رضایی', 'کریمی'])
        : pick(['Smith', 'Garcia', 'Rahimi', 'Chen', 'Kowalski', 'Nguyen', 'Okafor']),
      year: 1990 + Math.floor(rnd() * 36),
      venue: 'Journal',
      abstract,
      source: 'Semantic Scholar',
      status: pick(['toread', 'reading', 'analyzed', 'discarded']),
      tags:
        rnd() < 0.4
          ? words(
              ['ml', 'nlp', 'survey', 'persian', 'graph', 'html', 'to-cite', 'core', 'method'],
              1 + Math.floor(rnd() * 3),
            ).replace(/ /g, ', ')
          : '',
      notes:
        rnd() < 0.2
          ? `<p>${words(v, 10 + Math.floor(rnd() * 80))}</p><p>[[${pick(['graph theory', 'attention', 'ادبیات'])}]]</p>`
          : '',
      timestamp: 1_700_000_000_000 + i * 1000,
    };
    papers.push(p);
  }
  return papers;
}
