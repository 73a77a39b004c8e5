import { test } from 'node:test';
import assert from 'node:assert/strict';
import Fuse from 'fuse.js';
import type { Paper } from '../workspace/paper.ts';
import {
  applyStoreChange,
  buildLibraryIndex,
  searchLibraryIndex,
  fuzzyPattern,
  FUZZY_PATTERN_MAX,
  startIndexSearch,
  stepIndexSearch,
  indexSearchBounds,
  indexSearchScores,
} from './search-index.ts';
import { rankPapers, rankedPrefix, FULL_TEXT_ONLY_SCORE } from './ranking.ts';
import { createFuzzyStore, fuzzyRecord, fuzzySearch, putFuzzyRecord, FUZZY_KEYS } from './fuzzy-match.ts';
import { foldText } from '../workspace/text-fold.ts';
import { parseSearchTerms } from './search-terms.ts';

function rng(seed: number): () => number {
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

const WORDS = [
  'neural',
  'network',
  'graph',
  'theory',
  'attention',
  'retrieval',
  'Transformer',
  'corpus',
  'the',
  'of',
  'یادگیری',
  'شبکه',
  'عصبی',
  'ادبیات',
  'كتاب',
  'يادداشت',
  '۱۴۰۲',
  '2023',
  'C++',
  '(draft)',
  'a.b',
  'İstanbul',
];

function randomText(r: () => number, maxWords: number): string {
  const n = Math.floor(r() * maxWords);
  const out: string[] = [];
  for (let i = 0; i < n; i++) {
    let w = WORDS[Math.floor(r() * WORDS.length)];
    if (r() < 0.2) w = mutate(w, r, 1);
    out.push(w);
  }
  return out.join(r() < 0.1 ? '  ' : ' ');
}

function mutate(s: string, r: () => number, edits: number): string {
  let t = s;
  for (let e = 0; e < edits; e++) {
    const i = Math.floor(r() * (t.length + 1));
    const c = 'abcxyzیک '[Math.floor(r() * 9)];
    const kind = Math.floor(r() * 3);
    t =
      kind === 0
        ? t.slice(0, i) + c + t.slice(i)
        : kind === 1
          ? t.slice(0, i) + t.slice(i + 1)
          : t.slice(0, i) + c + t.slice(i + 1);
  }
  return t;
}

function randomPaper(r: () => number, id: string): Paper {
  const p: Record<string, unknown> = { id, timestamp: Math.floor(r() * 50), year: 2000 + Math.floor(r() * 25) };
  for (const key of FUZZY_KEYS) {
    const roll = r();
    if (roll < 0.1) continue; // missing
    if (roll < 0.15) p[key] = '   ';
    else if (roll < 0.18) p[key] = 1234;
    else if (roll < 0.2) p[key] = ['graph', randomText(r, 3)];
    else p[key] = randomText(r, key === 'abstract' || key === 'notes' ? 60 : 8);
  }
  return p as unknown as Paper;
}

function randomQuery(r: () => number, papers: readonly Paper[]): string {
  const roll = r();
  if (roll < 0.15) return randomText(r, 3).toLowerCase();
  if (roll < 0.2) return 'x'.repeat(1 + Math.floor(r() * 3));
  const p = papers[Math.floor(r() * papers.length)] as unknown as Record<string, unknown>;
  const text = String(p[FUZZY_KEYS[Math.floor(r() * FUZZY_KEYS.length)]] ?? 'graph');
  const len = roll < 0.3 ? 33 + Math.floor(r() * 40) : 1 + Math.floor(r() * 14);
  const start = Math.floor(r() * Math.max(1, text.length - len));
  return mutate(text.slice(start, start + len), r, Math.floor(r() * 4)).toLowerCase();
}

// Fuse with the list's settings, over the folded texts the matcher searches.
function fuseScores(papers: readonly Paper[], query: string): Map<string, number> {
  const folded = papers.map((p) => {
    const out: Record<string, unknown> = { id: p.id };
    for (const k of FUZZY_KEYS) {
      const v = (p as unknown as Record<string, unknown>)[k];
      out[k] = typeof v === 'string' ? foldText(v) : Array.isArray(v) ? v.map((x) => foldText(String(x))) : v;
    }
    return out;
  });
  const fuse = new Fuse(folded, { keys: [...FUZZY_KEYS], threshold: 0.4, includeScore: true, ignoreLocation: true });
  return new Map(fuse.search(foldText(query)).map((h) => [h.item.id as string, h.score!]));
}

function assertSameScores(actual: Map<string, number>, expected: Map<string, number>, what: string): void {
  assert.deepEqual([...actual.keys()].sort(), [...expected.keys()].sort(), `hits of ${what}`);
  for (const [id, s] of expected) {
    assert.ok(Math.abs(actual.get(id)! - s) < 1e-12, `score of ${id} for ${what}: ${actual.get(id)} vs ${s}`);
  }
}

test('fuzzy hits and scores equal a Fuse search with ignoreLocation, for random libraries and queries', () => {
  const r = rng(7);
  for (let round = 0; round < 12; round++) {
    const papers = Array.from({ length: 25 }, (_, i) => randomPaper(r, `P-${round}-${i}`));
    const store = createFuzzyStore();
    for (const p of papers) putFuzzyRecord(store, fuzzyRecord(p));
    for (let q = 0; q < 25; q++) {
      const query = randomQuery(r, papers);
      if (!query.trim()) continue;
      assertSameScores(fuzzySearch(store, query), fuseScores(papers, query), JSON.stringify(query));
    }
  }
});

test('typing, deleting and pasting on a kept matcher gives what a fresh one gives', () => {
  const r = rng(11);
  const papers = Array.from({ length: 40 }, (_, i) => randomPaper(r, `T-${i}`));
  const kept = createFuzzyStore();
  for (const p of papers) putFuzzyRecord(kept, fuzzyRecord(p));
  const fresh = () => {
    const s = createFuzzyStore();
    for (const p of papers) putFuzzyRecord(s, fuzzyRecord(p));
    return s;
  };
  for (let seq = 0; seq < 6; seq++) {
    const target = randomQuery(r, papers) + (seq % 2 ? ' graph theory of neural attention' : '');
    const steps: string[] = [];
    for (let i = 1; i <= target.length; i++) steps.push(target.slice(0, i));
    for (let i = target.length - 1; i > target.length / 2; i--) steps.push(target.slice(0, i));
    steps.push(target.slice(1), 'x' + target);
    for (const q of steps) {
      if (!q.trim()) continue;
      assertSameScores(fuzzySearch(kept, q), fuzzySearch(fresh(), q), JSON.stringify(q));
    }
  }
});

test('indexes kept through random saves, edits and deletes answer as indexes built from scratch', () => {
  const r = rng(23);
  let live = new Map<string, Paper>();
  const kept = buildLibraryIndex([]);
  for (let step = 0; step < 120; step++) {
    const roll = r();
    const ids = [...live.keys()];
    if (roll < 0.45 || ids.length < 3) {
      const batch = Array.from({ length: 1 + Math.floor(r() * 3) }, () => randomPaper(r, `R-${Math.floor(r() * 60)}`));
      for (const p of batch) live.set(p.id, p);
      applyStoreChange(kept, { kind: 'upsert', papers: batch });
    } else if (roll < 0.75) {
      const id = ids[Math.floor(r() * ids.length)];
      const edited = { ...live.get(id)!, notes: randomText(r, 20), tags: randomText(r, 3) };
      live.set(id, edited);
      applyStoreChange(kept, { kind: 'upsert', papers: [edited] });
    } else {
      const gone = ids.filter(() => r() < 0.2);
      gone.push('R-never-stored');
      for (const id of gone) live.delete(id);
      applyStoreChange(kept, { kind: 'delete', ids: gone });
    }
    if (step % 4 === 0) {
      const papers = [...live.values()];
      const scratch = buildLibraryIndex(papers);
      for (let q = 0; q < 4; q++) {
        const query = randomQuery(r, papers);
        if (!query.trim()) continue;
        assertSameScores(
          searchLibraryIndex(kept, query),
          searchLibraryIndex(scratch, query),
          `${JSON.stringify(query)} at step ${step}`,
        );
      }
    }
  }
  assert.equal(applyStoreChange(kept, { kind: 'reset' }), false, 'a reset asks for a new build');
  live = new Map();
});

test('a Paper saved over and over leaves no trace of its old words, and the others keep theirs', () => {
  const r = rng(5);
  const steady = Array.from({ length: 5 }, (_, i) => randomPaper(r, `S-${i}`));
  const kept = buildLibraryIndex(steady);
  let churn: Paper = steady[0];
  for (let round = 0; round < 1100; round++) {
    churn = { id: 'C-1', title: `round${round}`, abstract: randomText(r, 4), timestamp: round };
    applyStoreChange(kept, { kind: 'upsert', papers: [churn] });
  }
  const scratch = buildLibraryIndex([...steady, churn]);
  for (const q of ['round1', 'round1099', 'graph', 'عصبی', 'neural network', 'the']) {
    assertSameScores(searchLibraryIndex(kept, q), searchLibraryIndex(scratch, q), q);
  }
});

const LIB: Paper[] = [
  {
    id: 'S2-a',
    title: 'Deep graph networks',
    author: 'Smith',
    abstract: 'We study message passing in the middle of a long abstract about retrieval.',
    tags: 'ml, graphs',
    year: 2021,
    timestamp: 5,
  },
  {
    id: 'S2-b',
    title: 'یادگیری عمیق برای متن فارسی',
    author: 'محمدی',
    abstract: 'پژوهش درباره کتاب و یادداشت ۱۴۰۲',
    tags: 'nlp',
    year: 2020,
    timestamp: 4,
  },
  {
    id: 'S2-c',
    title: 'Persian poetry corpus',
    author: 'Rahimi',
    notes: '<p>compare with <b>graph theory</b> notes</p>',
    tags: 'HTML, corpus',
    year: 2019,
    timestamp: 3,
  },
  { id: 'S2-d', title: 'Unrelated', author: 'Chen', abstract: 'Nothing here.', year: 2024, timestamp: 2 },
];

test('a word anywhere in any field finds its Paper, Persian and English alike, with Arabic letter forms and digits folded', () => {
  const ix = buildLibraryIndex(LIB);
  const cases: Array<[query: string, expected: string]> = [
    ['retrieval', 'S2-a'], // last word of an abstract
    ['passing', 'S2-a'],
    ['فارسی', 'S2-b'],
    ['كتاب', 'S2-b'], // Arabic kaf
    ['يادداشت', 'S2-b'], // Arabic yeh
    ['1402', 'S2-b'], // ASCII digits find Persian digits
    ['rahimi', 'S2-c'],
    ['theory', 'S2-c'], // inside the notes' markup
    ['graphs', 'S2-a'], // a tag
  ];
  for (const [q, id] of cases) assert.ok(searchLibraryIndex(ix, q).has(id), `${q} finds ${id}`);
});

test('Papers only the full-text index finds score 0.5; quoted phrases must appear in order', () => {
  const ix = buildLibraryIndex(LIB);
  // Words of two fields: the fuzzy matcher sees the whole text as one pattern and misses.
  assert.deepEqual([...searchLibraryIndex(ix, 'chen nothing')], [['S2-d', FULL_TEXT_ONLY_SCORE]]);
  const phrase = (q: string) => [...searchLibraryIndex(ix, q)].filter(([, s]) => s === FULL_TEXT_ONLY_SCORE).map(([id]) => id);
  assert.deepEqual(phrase('"message passing" zzzzzzzzzzzz'), ['S2-a']);
  assert.deepEqual(phrase('"passing message" zzzzzzzzzzzz'), []);
  // A lone quotation mark is no syntax error.
  assert.ok(searchLibraryIndex(ix, '"smith').has('S2-a'));
});

test('the list keeps the newest-first order for ties, then applies the tag and year filters', () => {
  const scores = new Map([
    ['S2-d', 0.5],
    ['S2-b', 0.5],
    ['S2-c', 0.05],
  ]);
  const ids = (terms: string, s: Map<string, number> | null) =>
    rankPapers(LIB, s, parseSearchTerms(terms)).map((e) => e.paper.id);
  assert.deepEqual(ids('x', scores), ['S2-c', 'S2-b', 'S2-d']);
  assert.deepEqual(ids('', null), ['S2-a', 'S2-b', 'S2-c', 'S2-d']);
  assert.deepEqual(ids('tag:ml', null), ['S2-a', 'S2-c'], 'ml also keeps "HTML"');
  assert.deepEqual(ids('year:>2020', null), ['S2-a', 'S2-d']);
  assert.deepEqual(
    rankPapers(
      [
        { ...LIB[0], year: undefined },
        { ...LIB[1], year: 0 },
      ],
      null,
      parseSearchTerms('year:>0'),
    ),
    [],
  );
  assert.deepEqual(rankPapers([{ ...LIB[3] }], null, parseSearchTerms('tag:ml')), [], 'no tags never pass a tag filter');
});

test('long search texts: the matcher sees the first words, the full-text index all of them', () => {
  const cases: Array<[string, string, string]> = [
    ['short text as it is', 'neural networks', 'neural networks'],
    ['cut at a word boundary', 'word '.repeat(30).trim(), 'word '.repeat(13).trim()],
    ['one long word cut at the limit', 'x'.repeat(200), 'x'.repeat(FUZZY_PATTERN_MAX)],
    ['a pair is never cut', 'a'.repeat(FUZZY_PATTERN_MAX - 1) + '😀' + 'b'.repeat(10), 'a'.repeat(FUZZY_PATTERN_MAX - 1)],
  ];
  for (const [what, text, expected] of cases) assert.equal(fuzzyPattern(text), expected, what);
  const papers = [
    { id: 'S2-1', title: 'Deep retrieval', notes: '', timestamp: 1 },
    { id: 'S2-2', title: 'Graph zebra', notes: '', timestamp: 2 },
  ] as unknown as Paper[];
  const ix = buildLibraryIndex(papers);
  // "zebra" lies far beyond the matcher's part; the full-text index still finds it.
  const hits = searchLibraryIndex(ix, `${'lorem '.repeat(2000)}zebra`);
  assert.ok(hits.get('S2-2') !== undefined);
});

test('the first rows drawn before the long fields are read are the first rows of the finished ranking', () => {
  const r = rng(31);
  let early = 0;
  for (let round = 0; round < 8; round++) {
    // Long abstracts and notes (read last) beside short titles, authors and tags.
    const papers = Array.from({ length: 120 }, (_, i) => {
      const p = randomPaper(r, `E-${round}-${i}`) as unknown as Record<string, unknown>;
      if (r() < 0.8) p.abstract = randomText(r, 160) + ' ' + randomText(r, 160);
      return p as unknown as Paper;
    });
    const newestFirst = [...papers].sort((a, b) => (b.timestamp as number) - (a.timestamp as number));
    const ix = buildLibraryIndex(papers);
    for (let q = 0; q < 30; q++) {
      const terms = parseSearchTerms((r() < 0.15 ? 'tag:graph ' : r() < 0.15 ? 'year:>2010 ' : '') + randomQuery(r, papers));
      if (!terms.text.trim()) continue;
      const full = () => {
        const s = startIndexSearch(ix, terms.text);
        stepIndexSearch(s);
        return rankPapers(newestFirst, indexSearchScores(s), terms);
      };
      const s = startIndexSearch(ix, terms.text);
      stepIndexSearch(s, Infinity, 'bounds');
      const bounds = indexSearchBounds(s);
      const n = 1 + Math.floor(r() * 12);
      const prefix = bounds && rankedPrefix(newestFirst, bounds, terms, n, Infinity);
      // The search goes on from where the early draw left it.
      stepIndexSearch(s);
      const finished = rankPapers(newestFirst, indexSearchScores(s), terms);
      const expected = full().map((e) => [e.paper.id, e.score]);
      assert.deepEqual(
        finished.map((e) => [e.paper.id, e.score]),
        expected,
      );
      if (!prefix) continue;
      early++;
      const what = `${JSON.stringify(terms.text)} n=${n}`;
      assert.ok(prefix.entries.length >= Math.min(n, expected.length), `${what}: at least n rows`);
      assert.deepEqual(
        prefix.entries.map((e) => [e.paper.id, e.score]),
        expected.slice(0, prefix.entries.length),
        what,
      );
      assert.equal(prefix.complete, prefix.entries.length === expected.length, `${what}: complete`);
    }
  }
  assert.ok(early > 100, `early rows were tried (${early} times)`);
});
