import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from '../workspace/paper.ts';
import { draftOf, metadataWrite, parseYear, bareDoi, CSL_TYPES, type MetadataDraft } from './metadata-edit.ts';

const PERSIAN_RESULT: Paper = {
  id: 'SIM-abc',
  title: 'تاریخ بیهقی',
  author: 'Vodevov Result',
  year: 2026,
  venue: 'Ganjoor',
  source: 'Ganjoor',
};

const IMPORTED: Paper = {
  id: 'IMP-1',
  title: 'Old title',
  author: 'Luis Vázques de Parga, Carlos Pimentel Jr.',
  year: 1949,
  venue: 'Madrid Press',
  csl: {
    type: 'book',
    title: 'Old title',
    author: [
      { family: 'Vázques de Parga', given: 'Luis' },
      { family: 'Pimentel', given: 'Carlos', suffix: 'Jr.' },
    ],
    editor: [{ family: 'Ed', given: 'E' }],
    issued: { 'date-parts': [[1949, 3, 2]] },
    publisher: 'Madrid Press',
    language: 'es',
  },
};

const edit = (p: Paper, change: (d: MetadataDraft) => void) => {
  const before = draftOf(p);
  const after = structuredClone(before);
  change(after);
  return metadataWrite(p, before, after);
};

test('the form of a Paper: structured names as rows, else the author text split and guessed', () => {
  const d = draftOf(PERSIAN_RESULT);
  assert.deepEqual(d.names, [{ kind: 'person', family: 'Result', given: 'Vodevov', literal: '' }]);
  assert.deepEqual([d.title, d.year, d.type, d.venue, d.publisher], ['تاریخ بیهقی', '2026', '', 'Ganjoor', '']);
  const i = draftOf(IMPORTED);
  assert.deepEqual(
    i.names.map((r) => [r.kind, r.family, r.given]),
    [
      ['person', 'Vázques de Parga', 'Luis'],
      ['person', 'Pimentel', 'Carlos'],
    ],
  );
  assert.deepEqual([i.type, i.publisher, i.year], ['book', 'Madrid Press', '1949']);
  assert.equal(draftOf({ id: 'x', year: 0 }).year, '');
  assert.deepEqual(
    draftOf({ id: 'x', csl: { editor: [{ literal: 'UNESCO' }] } }).names.map((r) => [r.kind, r.literal]),
    [['org', 'UNESCO']],
  );
});

test('saving an edited Persian result: record and flat fields follow, the drawn values are the guard', () => {
  const w = edit(PERSIAN_RESULT, (d) => {
    d.names = [
      { kind: 'person', family: 'بیهقی', given: 'ابوالفضل', literal: '' },
      { kind: 'org', family: '', given: '', literal: 'Food and Agriculture Organization' },
    ];
    d.year = '۱۳۸۷';
  });
  assert.ok(w && typeof w === 'object');
  assert.deepEqual(w.changes, {
    author: 'ابوالفضل بیهقی, Food and Agriculture Organization',
    year: 1387,
    csl: {
      author: [{ family: 'بیهقی', given: 'ابوالفضل' }, { literal: 'Food and Agriculture Organization' }],
      issued: { 'date-parts': [[1387]] },
    },
  });
  assert.deepEqual(w.expected, { author: 'Vodevov Result', year: 2026, csl: undefined });
});

test('only changed fields are written; what the form does not show is kept', () => {
  const cases: Array<[string, (d: MetadataDraft) => void, Partial<Paper> | null]> = [
    ['nothing changed', () => {}, null],
    [
      'a name edited keeps its suffix; editors and the rest stay',
      (d) => (d.names[1].given = 'C.'),
      {
        author: 'Luis Vázques de Parga, C. Pimentel Jr.',
        csl: {
          ...IMPORTED.csl,
          author: [
            { family: 'Vázques de Parga', given: 'Luis' },
            { family: 'Pimentel', given: 'C.', suffix: 'Jr.' },
          ],
        },
      },
    ],
    ['names reordered', (d) => d.names.reverse(), { author: 'Carlos Pimentel Jr., Luis Vázques de Parga' }],
    ['every name removed', (d) => (d.names = []), { author: undefined }],
    [
      'a year keeps the month and day',
      (d) => (d.year = '1950'),
      { year: 1950, csl: { ...IMPORTED.csl, issued: { 'date-parts': [[1950, 3, 2]] } } },
    ],
    ['an empty year is no year, never 0', (d) => (d.year = ' '), { year: undefined }],
    ['a BCE year', (d) => (d.year = '-44'), { year: -44 }],
    [
      'type, publisher and ISBN live in the record',
      (d) => Object.assign(d, { type: 'chapter', publisher: '', isbn: '978-0' }),
      {},
    ],
    [
      'venue, pages and DOI also flat; a DOI address made bare',
      (d) => Object.assign(d, { venue: '', pages: '1-9', doi: 'https://doi.org/10.1/X' }),
      { venue: undefined, pages: '1-9', doi: '10.1/X' },
    ],
  ];
  for (const [name, change, want] of cases) {
    const w = edit(IMPORTED, change);
    if (want === null) {
      assert.equal(w, null, name);
      continue;
    }
    assert.ok(w && typeof w === 'object', name);
    for (const [k, v] of Object.entries(want)) assert.deepEqual((w.changes as Record<string, unknown>)[k], v, `${name}: ${k}`);
    assert.ok('csl' in w.changes, `${name}: the record is written`);
    for (const k of Object.keys(w.changes))
      assert.deepEqual(
        (w.expected as Record<string, unknown>)[k],
        (IMPORTED as unknown as Record<string, unknown>)[k],
        `${name}: guard ${k}`,
      );
  }
  const typed = edit(IMPORTED, (d) => Object.assign(d, { type: 'chapter', publisher: '', isbn: '978-0' }));
  assert.ok(typed && typeof typed === 'object');
  assert.deepEqual(
    [typed.changes.csl!.type, typed.changes.csl!.publisher, typed.changes.csl!.ISBN, typed.changes.csl!.language],
    ['chapter', undefined, '978-0', 'es'],
  );
  assert.deepEqual(Object.keys(typed.changes), ['csl']);
  // The stored Paper is frozen and shared: a write never changes it.
  assert.deepEqual(IMPORTED.csl!.issued, { 'date-parts': [[1949, 3, 2]] });
});

test('what cannot be stored as typed is refused with a reason', () => {
  const cases: Array<[string, (d: MetadataDraft) => void, RegExp]> = [
    ['empty title', (d) => (d.title = '  '), /title/],
    ['year with letters', (d) => (d.year = '1985a'), /year/],
    ['year 0', (d) => (d.year = '0'), /year/],
    ['script address', (d) => (d.url = 'javascript:alert(1)'), /URL/],
  ];
  for (const [name, change, want] of cases) assert.match(String(edit(PERSIAN_RESULT, change)), want, name);
});

test('years and DOIs as typed', () => {
  const years: Array<[string, number | null | 'invalid']> = [
    ['2021', 2021],
    ['۱۴۰۰', 1400],
    ['٢٠٢١', 2021],
    ['−44', -44],
    ['', null],
    ['12345', 'invalid'],
    ['20 21', 'invalid'],
  ];
  for (const [typed, want] of years) assert.equal(parseYear(typed), want, typed);
  assert.equal(bareDoi(' doi:10.1/a '), '10.1/a');
  assert.equal(bareDoi('http://dx.doi.org/10.1/a'), '10.1/a');
  assert.equal(new Set(CSL_TYPES.map(([v]) => v)).size, CSL_TYPES.length);
});
