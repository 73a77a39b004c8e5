import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prismaFlow, countText } from './prisma-flow.ts';
import { prismaSvg } from './prisma-svg.ts';
import type { Paper, ReviewLog } from '../workspace/index.ts';

const emptyLog = (): ReviewLog => ({ imports: [], dedupes: [], reachedReading: new Set() });

// Two exports (one with two duplicates), two saved search results, one Find Duplicates merge,
// and decisions on the board: the reviewer's day in a few Papers.
function library(): { papers: Paper[]; log: ReviewLog } {
  const papers: Paper[] = [
    { id: 'bib1', source: 'BibTeX', status: 'analyzed' },
    { id: 'bib2', source: 'BibTeX', status: 'discarded', tags: 'excluded: wrong population' },
    { id: 'bib3', source: 'BibTeX', status: 'discarded', tags: 'x, excluded: wrong outcome' },
    { id: 'ris1', source: 'RIS', status: 'reading' },
    { id: 'ris2', source: 'RIS', status: 'toread' },
    { id: 'S2-a', source: 'Semantic Scholar', status: 'discarded' },
    { id: 'SIM-b', source: 'Magiran' },
    { id: 'old', status: 'archived' },
  ];
  const log: ReviewLog = {
    imports: [
      {
        kind: 'import',
        at: 1,
        file: 'pubmed.bib',
        format: 'BibTeX',
        records: 5,
        merged: 2,
        added: ['bib1', 'bib2', 'bib3'],
        into: ['bib1'],
      },
      {
        kind: 'import',
        at: 2,
        file: 'scopus.ris',
        format: 'RIS',
        records: 3,
        merged: 0,
        added: ['ris1', 'ris2', 'ris3'],
        into: [],
      },
    ],
    // ris3 was merged away into S2-a; a saved Crossref result was merged into bib1.
    dedupes: [
      { kind: 'dedupe', at: 3, kept: 'S2-a', removed: [{ id: 'ris3', source: 'RIS' }] },
      { kind: 'dedupe', at: 4, kept: 'bib1', removed: [{ id: 'CR-x', source: 'Crossref' }] },
    ],
    reachedReading: new Set(['bib3', 'bib1']),
  };
  return { papers, log };
}

test('the flow counts a library with known sources, merges and decisions', () => {
  const { papers, log } = library();
  const f = prismaFlow(papers, log);
  assert.deepEqual(
    f.identified.map((r) => [r.label, r.n]),
    [
      ['pubmed.bib', 5],
      ['scopus.ris', 3],
      ['Crossref', 1],
      ['Magiran', 1],
      ['Semantic Scholar', 1],
      ['Unknown', 1],
    ],
  );
  assert.deepEqual(f.identified[1].ids, ['ris1', 'ris2'], 'a file names the Papers of it still present');
  const rows: Array<[string, number | null]> = [
    ['identifiedTotal', 12],
    ['duplicates', 4],
    ['removedOther', 0],
    ['screened', 5],
    ['notScreened', 2],
    ['otherStatus', 1],
    ['excludedScreening', 2],
    ['sought', 3],
    ['notRetrieved', null],
    ['assessed', 3],
    ['reportsExcluded', 1],
    ['stillAssessing', 1],
    ['included', 1],
  ];
  for (const [key, n] of rows) assert.equal((f as unknown as Record<string, { n: number | null }>)[key].n, n, key);
  assert.deepEqual(f.excludedScreening.ids.sort(), ['S2-a', 'bib2']);
  assert.deepEqual(
    f.excludedScreeningByReason.map((r) => [r.label, r.n]),
    [
      ['no reason given', 1],
      ['wrong population', 1],
    ],
  );
  assert.deepEqual(
    f.reportsExcludedByReason.map((r) => [r.label, r.ids]),
    [['wrong outcome', ['bib3']]],
  );
  assert.deepEqual(f.duplicates.ids.sort(), ['S2-a', 'bib1']);
});

test('the flow adds up whatever the library holds', () => {
  const { papers, log } = library();
  const cases: Array<[string, Paper[], ReviewLog]> = [
    ['the reviewer library', papers, log],
    ['an empty library', [], emptyLog()],
    ['no log at all', papers, emptyLog()],
    ['a Paper deleted by hand after its import', papers.filter((p) => p.id !== 'ris2'), log],
  ];
  for (const [name, list, l] of cases) {
    const f = prismaFlow(list, l);
    const n = (c: { n: number | null }) => c.n ?? 0;
    assert.equal(n(f.identifiedTotal) - n(f.duplicates) - n(f.removedOther), list.length, `${name}: identification`);
    assert.equal(n(f.screened) + n(f.notScreened) + n(f.otherStatus), list.length, `${name}: screening`);
    assert.equal(n(f.excludedScreening) + n(f.sought), n(f.screened), `${name}: exclusions`);
    assert.equal(n(f.reportsExcluded) + n(f.included) + n(f.stillAssessing), n(f.assessed), `${name}: eligibility`);
  }
  assert.equal(
    prismaFlow(
      papers.filter((p) => p.id !== 'ris2'),
      log,
    ).removedOther.n,
    1,
  );
});

test('a count that cannot be known is written "n = ?", never invented', () => {
  assert.equal(countText({ n: null, ids: [] }), 'n = ?');
  assert.equal(countText({ n: 0, ids: [] }), 'n = 0');
  // More duplicates logged than records identified (a log from another library): unknown, not negative.
  const log = emptyLog();
  log.dedupes.push({ kind: 'dedupe', at: 1, kept: 'a', removed: [] });
  log.imports.push({ kind: 'import', at: 1, file: 'f.bib', format: 'BibTeX', records: 1, merged: 5, added: [], into: [] });
  assert.equal(prismaFlow([{ id: 'a' }], log).removedOther.n, null);
});

test('the diagram escapes outside text and names each count for a click', () => {
  const log = emptyLog();
  log.imports.push({
    kind: 'import',
    at: 1,
    file: '<b>"x"&.bib',
    format: 'BibTeX',
    records: 1,
    merged: 0,
    added: ['a'],
    into: [],
  });
  const papers: Paper[] = [{ id: 'a', status: 'discarded', tags: 'excluded: </text><script>alert(1)</script>' }];
  const { svg, targets } = prismaSvg(prismaFlow(papers, log));
  assert.ok(!svg.includes('<script'), 'no markup from a reason');
  assert.ok(svg.includes('&#60;b&#62;&#34;x&#34;&#38;.bib'));
  assert.ok(svg.includes('Reports not retrieved (n = ?)'));
  assert.deepEqual(targets.get('identified:0')?.ids, ['a']);
  assert.equal(targets.get('excludedScreening')?.n, 1);
  for (const key of svg.matchAll(/data-count="([^"]+)"/g)) assert.ok(targets.has(key[1]), key[1]);
});
