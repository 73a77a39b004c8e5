import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  boardColumns,
  sourceBadge,
  exclusionReason,
  withExclusionTag,
  prismaCounts,
  prismaCsv,
  csvField,
  boardFilter,
  sortColumn,
} from './board-columns.ts';
import type { Paper } from '../workspace/index.ts';

const ids = (list: readonly Paper[]) => list.map((p) => p.id);

test('Papers go to the column of their status, in the order given', () => {
  const papers: Paper[] = [
    { id: 'a', status: 'reading' },
    { id: 'b' },
    { id: 'c', status: '' },
    { id: 'd', status: 'archived' },
    { id: 'e', status: 'toread' },
    { id: 'f', status: 'discarded' },
    { id: 'g', status: 'Reading' },
    { id: 'h', status: 'analyzed' },
    { id: 'i', status: null as unknown as string },
    { id: 'j', status: 'reading' },
  ];
  const { columns, other } = boardColumns(papers);
  assert.deepEqual(Object.keys(columns), ['toread', 'reading', 'analyzed', 'discarded']);
  assert.deepEqual(ids(columns.toread), ['b', 'c', 'e', 'i']);
  assert.deepEqual(ids(columns.reading), ['a', 'j']);
  assert.deepEqual(ids(columns.analyzed), ['h']);
  assert.deepEqual(ids(columns.discarded), ['f']);
  assert.equal(other, 2, 'archived and Reading are on no column');
  const empty = boardColumns([]);
  assert.deepEqual(
    Object.values(empty.columns).map((c) => c.length),
    [0, 0, 0, 0],
  );
});

test('the source badge is the first 8 characters of the label', () => {
  const cases: Array<[unknown, string]> = [
    ['Semantic Scholar', 'Semantic'],
    ['Visual Vorazoz', 'Visual V'],
    ['Crossref', 'Crossref'],
    ['sid.ir', 'sid.ir'],
    ['', 'Unknown'],
    [undefined, 'Unknown'],
    [null, 'Unknown'],
    ['𝐀𝐁𝐂𝐃𝐄𝐅𝐆𝐇𝐈', '𝐀𝐁𝐂𝐃𝐄𝐅𝐆𝐇'],
    [42, '42'],
  ];
  for (const [source, expected] of cases) assert.equal(sourceBadge(source), expected, String(source));
});

test('the exclusion reason lives in one tag', () => {
  const cases: Array<[name: string, tags: unknown, reason: string, expectedTags: string, expectedReason: string | null]> = [
    ['no tags', undefined, 'duplicate', 'excluded: duplicate', null],
    ['other tags stay as typed', ' graphs ,nlp', 'wrong outcome', ' graphs ,nlp, excluded: wrong outcome', null],
    [
      'an earlier reason is replaced',
      'ml, excluded: duplicate, x',
      'wrong population',
      'ml, x, excluded: wrong population',
      'duplicate',
    ],
    ['free text loses its commas', 'ml', ' sample, too small ', 'ml, excluded: sample too small', null],
    ['an empty tag is no reason', 'excluded: ', 'duplicate', 'excluded: duplicate', null],
  ];
  for (const [name, tags, reason, expectedTags, expectedReason] of cases) {
    assert.equal(exclusionReason(tags), expectedReason, `${name}: read`);
    assert.equal(withExclusionTag(tags, reason), expectedTags, `${name}: write`);
    assert.equal(exclusionReason(expectedTags), withExclusionTag('', reason).slice('excluded: '.length), `${name}: round trip`);
  }
});

test('PRISMA counts and their CSV', () => {
  const papers: Paper[] = [
    { id: '1', source: 'Crossref' },
    { id: '2', source: 'Semantic Scholar', status: 'reading' },
    { id: '3', source: 'Semantic Scholar', status: 'analyzed' },
    { id: '4', source: 'sid.ir', status: 'discarded', tags: 'excluded: duplicate' },
    { id: '5', status: 'discarded', tags: 'x, excluded: wrong "design", y' },
    { id: '6', source: 'Crossref', status: 'discarded' },
    { id: '7', source: 'Crossref', status: 'discarded', tags: 'excluded: duplicate' },
    { id: '8', source: 'Crossref', status: 'archived' },
  ];
  const c = prismaCounts(boardColumns(papers));
  assert.deepEqual(c, {
    identified: [
      ['Crossref', 3],
      ['Semantic Scholar', 2],
      ['Unknown', 1],
      ['sid.ir', 1],
    ],
    identifiedTotal: 7,
    screened: 6,
    excluded: 4,
    excludedByReason: [
      ['duplicate', 2],
      ['no reason given', 1],
      ['wrong "design"', 1],
    ],
    included: 1,
    notShown: 1,
  });
  assert.equal(
    prismaCsv(c),
    [
      'Stage,Detail,Count',
      'Identified,Crossref,3',
      'Identified,Semantic Scholar,2',
      'Identified,Unknown,1',
      'Identified,sid.ir,1',
      'Identified,Total,7',
      'Screened,,6',
      'Excluded,duplicate,2',
      'Excluded,no reason given,1',
      'Excluded,"wrong ""design""",1',
      'Excluded,Total,4',
      'Included,,1',
      'Not shown (another status),,1',
      '',
    ].join('\r\n'),
  );
});

test('a CSV cell a spreadsheet would run as a formula is written as text', () => {
  const cases: Array<[string | number, string]> = [
    ['=HYPERLINK("http://x.test","click")', '"\'=HYPERLINK(""http://x.test"",""click"")"'],
    ['+1+2', "'+1+2"],
    ['-2+3', "'-2+3"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\tlabel', "'\tlabel"],
    ['\rlabel', '"\'\rlabel"'],
    ['wrong population', 'wrong population'],
    ['a=b', 'a=b'],
    [12, '12'],
  ];
  for (const [input, expected] of cases) assert.equal(csvField(input), expected, JSON.stringify(input));
  const c = prismaCounts(boardColumns([{ id: 'a', source: '=cmd|calc', status: 'discarded', tags: 'excluded: @evil' }]));
  const csv = prismaCsv(c);
  assert.ok(csv.includes("Identified,'=cmd|calc,1") && csv.includes("Excluded,'@evil,1"), csv);
});

test('the board filter reads the library search syntax and folds Persian letters and digits', () => {
  const papers: Paper[] = [
    { id: 'a', title: 'Deep learning for graphs', author: 'Kipf', year: 2017, tags: 'gnn, excluded: wrong outcome' },
    { id: 'b', title: 'تحلیل شبکه‌های اجتماعی', author: 'کریمی', year: 1399, source: 'Magiran' },
    { id: 'c', title: 'Attention is all you need', author: 'Vaswani', year: 2017, abstract: 'Transformers replace recurrence.' },
    { id: 'd', title: 'Old survey', year: 1998, doi: '10.1/Survey' },
  ];
  const cases: Array<[string, string[] | null]> = [
    ['', null],
    ['   ', null],
    ['graphs', ['a']],
    ['DEEP graphs', ['a']],
    ['graphs attention', []],
    ['transformers', ['c']],
    ['tag:gnn', ['a']],
    ['year:>2000', ['a', 'c']],
    ['year:>2000 kipf', ['a']],
    ['wrong outcome', ['a']],
    ['شبكه', ['b']],
    ['کريمی ۱۳۹۹', ['b']],
    ['magiran', ['b']],
    ['10.1/survey', ['d']],
  ];
  for (const [raw, expected] of cases) {
    const f = boardFilter(raw);
    assert.deepEqual(f && papers.filter(f).map((p) => p.id), expected, JSON.stringify(raw));
  }
});

test('a column sorts by newest, year, title or first author; missing values last, ties in store order', () => {
  const papers: Paper[] = [
    { id: '1', title: 'beta', author: 'Zhang, W.', year: 2019, timestamp: 30 },
    { id: '2', title: 'Alpha', author: 'Ahmadi, R. and Zhang, W.', timestamp: 10 },
    { id: '3', title: '', author: 'ahmadi, a.', year: 2021, timestamp: 20 },
    { id: '4', title: 'alpha 10', year: 2019 },
    { id: '5', title: 'alpha 9', author: 'Émile', year: 2021, timestamp: 40 },
  ];
  const cases: Array<[Parameters<typeof sortColumn>[1], string[]]> = [
    ['store', ['1', '2', '3', '4', '5']],
    ['newest', ['5', '1', '3', '2', '4']],
    ['year', ['3', '5', '1', '4', '2']],
    ['title', ['2', '5', '4', '1', '3']],
    ['author', ['3', '2', '5', '1', '4']],
  ];
  for (const [by, expected] of cases) assert.deepEqual(ids(sortColumn(papers, by)), expected, by);
  assert.deepEqual(ids(papers), ['1', '2', '3', '4', '5'], 'the list given is unchanged');
});
