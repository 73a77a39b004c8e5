// The library matcher alone, without the page: key release to the list's first rows, searched
// in one pass against short fields first with the first rows settled early (as the list does at
// 10,000 Papers). Runs in node, and in JavaScriptCore, WebKit's own engine, when its shell is
// installed (Debian: libjavascriptcoregtk-4.0-bin gives /usr/bin/jsc). Prints figures only.
//
//   node --import tsx bench/library-search-matcher.ts [--papers 10000]
import { makeLibrary } from './library-search.corpus.ts';
import {
  buildLibraryIndex,
  startIndexSearch,
  stepIndexSearch,
  indexSearchScores,
  indexSearchBounds,
} from '../library/search-index.ts';
import { rankPapers, rankedPrefix } from '../library/ranking.ts';
import { parseSearchTerms } from '../library/search-terms.ts';

declare const print: ((s: string) => void) | undefined;
declare const preciseTime: (() => number) | undefined;
const inJsc = typeof print === 'function' && typeof preciseTime === 'function';
const now = inJsc ? () => preciseTime!() * 1000 : () => performance.now();
const out = inJsc ? print! : console.log;
const G = globalThis as { N?: number; process?: { argv: string[] } };

const WORDS = ['neural network', 'retrieval', 'یادگیری عصبی', 'kowalski', 'graph theory attention'];
const ROWS = 18; // rows in view plus overscan in a 1280×800 window
const argv = G.process?.argv ?? [];
const at = argv.indexOf('--papers');
const n = G.N ?? (at < 0 ? 10000 : Number(argv[at + 1]));

interface Mode {
  name: string;
  early: boolean;
  /** Whether the rest of the search finishes before the next key (slow typing). */
  finish: boolean;
}
const MODES: Mode[] = [
  { name: 'one pass', early: false, finish: true },
  { name: 'first rows, fast typing', early: true, finish: false },
  { name: 'first rows, slow typing', early: true, finish: true },
];

const papers = makeLibrary(n, 3).reverse();
const indexes = MODES.map(() => buildLibraryIndex(papers));
const times = MODES.map(() => [] as number[]);
const keys = WORDS.flatMap((w) => Array.from({ length: w.length }, (_, i) => w.slice(0, i + 1)));
for (let round = 0; round < 2; round++) {
  times.forEach((t) => (t.length = 0));
  for (const q of keys) {
    // The modes take turns per key, so a busy machine weighs on all of them alike.
    MODES.forEach((mode, m) => {
      const t0 = now();
      const terms = parseSearchTerms(q);
      const s = startIndexSearch(indexes[m], terms.text);
      let first = NaN;
      if (mode.early) {
        stepIndexSearch(s, Infinity, 'bounds');
        const bounds = indexSearchBounds(s);
        const prefix = bounds && rankedPrefix(papers, bounds, terms, ROWS, papers.length / 4);
        if (prefix?.entries.length) first = now() - t0;
      }
      if (Number.isNaN(first) || mode.finish) {
        stepIndexSearch(s);
        rankPapers(papers, indexSearchScores(s), terms);
      }
      times[m].push(Number.isNaN(first) ? now() - t0 : first);
    });
  }
}
const q = (xs: number[], f: number) => [...xs].sort((a, b) => a - b)[Math.floor(f * xs.length)];
out(`${n} Papers, ${keys.length} key releases, ${inJsc ? 'JavaScriptCore' : 'V8 (node)'}: key release to the first rows`);
MODES.forEach((mode, m) =>
  out(
    `  ${mode.name.padEnd(26)} median ${q(times[m], 0.5).toFixed(1).padStart(6)} ms  p90 ${q(times[m], 0.9).toFixed(1).padStart(6)} ms  over 50 ms: ${times[m].filter((t) => t > 50).length}`,
  ),
);
