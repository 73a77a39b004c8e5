import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildLinks,
  buildLinksPairwise,
  linkBuilder,
  firstChars,
  makeNodes,
  nodeColor,
  nodeLabel,
  nodeTitle,
  splitAuthors,
  type GraphLink,
  type LinkKinds,
} from './graph-model.ts';
import { wikiConcepts } from '../library/wiki-links.ts';
import { searchResultsLibrary, workingLibrary } from '../bench/graph.corpus.ts';
import type { Paper } from '../workspace/paper.ts';

test('node fields: label, title, colour', () => {
  const labels: Array<[unknown, string]> = [
    ['Jane Doe', 'Jane'],
    ['Vaswani', 'Vaswani'],
    ['', '?'],
    [undefined, '?'],
    ['محمد رضایی', 'محمد'],
    // Drawn on the canvas: without direction controls.
    ['\u202EAli evil', 'Ali'],
    ['\u202E', '?'],
  ];
  for (const [author, label] of labels) assert.equal(nodeLabel(author), label, String(author));

  const titles: Array<[unknown, string]> = [
    ['Attention Is All You Need', 'Attention Is Al'],
    ['Short', 'Short'],
    ['', 'Untitled'],
    [null, 'Untitled'],
    // Whole characters: an emoji or a letter with its mark is never cut in half.
    ['😀'.repeat(20), '😀'.repeat(15)],
    ['🇮🇷'.repeat(16), '🇮🇷'.repeat(15)],
    ['ب' + 'ِ'.repeat(1) + 'x'.repeat(20), 'بِ' + 'x'.repeat(14)],
  ];
  for (const [title, short] of titles) assert.equal(nodeTitle(title), short, String(title));
  assert.equal(firstChars('abc', 2), 'ab');

  const colours: Array<[unknown, string]> = [
    ['Semantic Scholar', '#3b82f6'],
    ['Crossref', '#f97316'],
    ['Semantic + Crossref', '#3b82f6'],
    ['semantic scholar', '#10b981'],
    [undefined, '#10b981'],
  ];
  for (const [source, colour] of colours) assert.equal(nodeColor(source), colour, String(source));

  const frozen = Object.freeze({ id: 'S2-a', title: 'T', author: 'A B' }) as Paper;
  const [node] = makeNodes([frozen], () => ({ x: 3, y: 4 }));
  assert.equal(node.fullData, frozen);
  node.x = 9; // a new object: the store's record stays as it was
  assert.deepEqual(
    { x: node.x, vx: node.vx, dragging: node.dragging, label: node.label },
    { x: 9, vx: 0, dragging: false, label: 'A' },
  );
});

test('author splitting at ";", "," and " and "', () => {
  const cases: Array<[unknown, string[]]> = [
    ['Smith, J.; Doe and Lee', ['Smith', 'J.', 'Doe', 'Lee']],
    ['Anderson', ['Anderson']],
    ['Bland  and Co', ['Bland', 'Co']],
    [' ; , ', []],
    [undefined, []],
  ];
  for (const [author, names] of cases) assert.deepEqual(splitAuthors(author), names, String(author));
});

const rels = (papers: Paper[]) => buildLinks(papers, wikiConcepts).map((l) => `${l.source}-${l.target} ${l.rel}`);

test('relations of a pair: wiki-link over author over year; none for year 0', () => {
  const cases: Array<[string, Paper[], string[]]> = [
    [
      'shared author',
      [
        { id: 'a', author: 'Smith', year: 2001 },
        { id: 'b', author: 'Lee; Smith', year: 2002 },
      ],
      ['0-1 Author'],
    ],
    [
      'same year, no shared name',
      [
        { id: 'a', author: 'X', year: 2020 },
        { id: 'b', author: 'Y', year: 2020 },
      ],
      ['0-1 Year'],
    ],
    ['year 0 and missing year', [{ id: 'a', year: 0 }, { id: 'b' }, { id: 'c', year: 0 }], []],
    [
      'author beats year',
      [
        { id: 'a', author: 'Smith', year: 2020 },
        { id: 'b', author: 'Smith', year: 2020 },
      ],
      ['0-1 Author'],
    ],
    [
      'wiki-link beats author',
      [
        { id: 'a', author: 'Smith', notes: '[[graph theory]]' },
        { id: 'b', author: 'Smith', notes: 'x [[graph theory]] y' },
      ],
      ['0-1 WikiLink'],
    ],
    [
      'concepts compare exactly',
      [
        { id: 'a', notes: '[[Graph Theory]]' },
        { id: 'b', notes: '[[graph theory]]' },
      ],
      [],
    ],
    [
      'names compare exactly',
      [
        { id: 'a', author: 'smith' },
        { id: 'b', author: 'Smith' },
      ],
      [],
    ],
    [
      "the app's placeholder names link nothing; a real co-author still does",
      [
        { id: 'a', author: 'Local PDF' },
        { id: 'b', author: 'Local PDF' },
        { id: 'c', author: 'VazAduz; Lee' },
        { id: 'd', author: 'VazAduz, Lee' },
        { id: 'e', author: 'Visual Vorazoz' },
        { id: 'f', author: 'Visual Vorazoz' },
        { id: 'g', author: 'Vodevov Result' },
        { id: 'h', author: 'Vodevov Result' },
        { id: 'i', author: 'Unknown Author' },
        { id: 'j', author: 'Unknown Author' },
      ],
      ['2-3 Author'],
    ],
    [
      'a year of 0, as a number or text, or blank, links nothing',
      [
        { id: 'a', year: 0, author: 'X' },
        { id: 'b', year: 0, author: 'Y' },
        { id: 'c', year: '0' as unknown as number },
        { id: 'd', year: '0' as unknown as number },
        { id: 'e', year: '' as unknown as number },
        { id: 'f', year: ' ' as unknown as number },
        { id: 'g', year: '1999' as unknown as number },
        { id: 'h', year: '1999' as unknown as number },
      ],
      ['6-7 Year'],
    ],
    [
      'links in pair order',
      [
        { id: 'a', year: 1 },
        { id: 'b', author: 'Q', year: 2 },
        { id: 'c', year: 1, author: 'Q' },
        { id: 'd', year: 2 },
      ],
      ['0-2 Year', '1-2 Author', '1-3 Year'],
    ],
  ];
  for (const [name, papers, expected] of cases) {
    assert.deepEqual(rels(papers), expected, name);
    assert.deepEqual(buildLinksPairwise(papers, wikiConcepts), buildLinks(papers, wikiConcepts), name);
  }
});

test("the bucketed build gives the pairwise build's list exactly, on seeded corpora", () => {
  const corpora: Array<[string, Paper[]]> = [
    ['search results', searchResultsLibrary(400, 3)],
    ['working library', workingLibrary(400, 5)],
    ['working library, other seed', workingLibrary(250, 99)],
  ];
  for (const [name, papers] of corpora) {
    const plain: GraphLink[] = buildLinksPairwise(papers, wikiConcepts);
    const fast = buildLinks(papers, wikiConcepts);
    assert.ok(plain.length > 100, `${name}: the corpus has links`);
    assert.ok(new Set(plain.map((l) => l.rel)).size === 3, `${name}: all three relations occur`);
    assert.deepEqual(fast, plain, name);
    // In slices of one Paper each, the same list.
    const sliced = linkBuilder(papers, wikiConcepts);
    let slices = 1;
    while (!sliced.run(() => true)) slices++;
    assert.equal(slices, papers.length, name);
    assert.deepEqual(sliced.links, plain, `${name}, in slices`);
  }
});

test('link kinds left out: a pair takes the strongest kind kept', () => {
  const papers: Paper[] = [
    { id: 'a', author: 'Smith', year: 2020, notes: '[[x]]' },
    { id: 'b', author: 'Smith', year: 2020, notes: '[[x]]' },
    { id: 'c', author: 'Lee', year: 2020 },
  ];
  const cases: Array<[name: string, kinds: LinkKinds, expected: string[]]> = [
    ['all kinds', { author: true, year: true, concept: true }, ['0-1 WikiLink', '0-2 Year', '1-2 Year']],
    ['no concepts', { author: true, year: true, concept: false }, ['0-1 Author', '0-2 Year', '1-2 Year']],
    ['no years', { author: true, year: false, concept: true }, ['0-1 WikiLink']],
    ['years only', { author: false, year: true, concept: false }, ['0-1 Year', '0-2 Year', '1-2 Year']],
    ['none', { author: false, year: false, concept: false }, []],
  ];
  for (const [name, kinds, expected] of cases) {
    const fast = buildLinks(papers, wikiConcepts, kinds);
    assert.deepEqual(
      fast.map((l) => `${l.source}-${l.target} ${l.rel}`),
      expected,
      name,
    );
    assert.deepEqual(fast, buildLinksPairwise(papers, wikiConcepts, kinds), `${name}: as the pairwise build`);
  }
  // On a seeded working library too, with years off.
  const lib = workingLibrary(300, 8);
  const noYears = { author: true, year: false, concept: true };
  assert.deepEqual(buildLinks(lib, wikiConcepts, noYears), buildLinksPairwise(lib, wikiConcepts, noYears));
});
