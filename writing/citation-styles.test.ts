import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parse as parseBibtex } from '@retorquere/bibtex-parser';
import {
  referenceSegments,
  referenceText,
  renderReferences,
  copiedText,
  bibKeys,
  bibEscape,
  paperRuns,
  type RefFields,
  refFields,
  type CiteStyle,
} from './citation-styles.ts';
import type { CslName } from '../workspace/paper.ts';

const ref = (over: Partial<RefFields>): RefFields => ({
  id: 'S2-abc123',
  author: 'Smith',
  title: 'Deep Nets',
  venue: 'Nature',
  year: '2020',
  ...over,
});
const text = (f: RefFields, s: CiteStyle) => referenceText(referenceSegments(f, s));

const FAO: CslName = { literal: 'Food and Agriculture Organization' };
const GOGH: CslName = { family: 'Gogh', given: 'Vincent', 'non-dropping-particle': 'van' };
const PIMENTEL: CslName = { family: 'Pimentel', given: 'Carlos', suffix: 'Jr.' };

const FIXTURES: Record<string, RefFields> = {
  one: ref({}),
  two: ref({ author: 'Smith, John' }),
  many: ref({ author: 'A; B; C' }),
  initial: ref({ author: 'Smith J.' }),
  noVenue: ref({ venue: '' }),
  year0: ref({ year: '0' }),
  persian: ref({ id: 'SIM-۱۲', author: 'علی رضایی', title: 'یادگیری عمیق', venue: 'مجله' }),
  quotes: ref({ title: 'The "big" {idea', venue: 'A & B_C 50% $5 #1 ~x ^y \\z}' }),
  empty: ref({ author: '', title: '', venue: '', year: '' }),
  structured: ref({ author: 'John Smith, Food and Agriculture Organization', names: [{ family: 'Smith', given: 'John' }, FAO] }),
  three: ref({ names: [GOGH, PIMENTEL, { family: 'رحیمی', given: 'علی' }] }),
};

test('references in each style', () => {
  const F = FIXTURES;
  const cases: Array<[string, RefFields, CiteStyle, string]> = [
    ['APA one name', F.one, 'APA', 'Smith (2020). Deep Nets. Nature.'],
    ['APA two names', F.two, 'APA', 'Smith & John (2020). Deep Nets. Nature.'],
    ['APA many names', F.many, 'APA', 'A et al. (2020). Deep Nets. Nature.'],
    ['APA missing venue', F.noVenue, 'APA', 'Smith (2020). Deep Nets.'],
    ['APA year 0 is no year', F.year0, 'APA', 'Smith (n.d.). Deep Nets. Nature.'],
    [
      'APA structured names: "Smith, John" is one person',
      F.structured,
      'APA',
      'John Smith & Food and Agriculture Organization (2020). Deep Nets. Nature.',
    ],
    ['APA three structured names', F.three, 'APA', 'Vincent van Gogh et al. (2020). Deep Nets. Nature.'],
    ['APA all empty', F.empty, 'APA', '(n.d.).'],
    ['MLA one name', F.one, 'MLA', 'Smith. "Deep Nets." Nature, 2020.'],
    ['MLA two names: short form, one period', F.two, 'MLA', 'Smith, et al. "Deep Nets." Nature, 2020.'],
    ['MLA many names', F.many, 'MLA', 'A, et al. "Deep Nets." Nature, 2020.'],
    ['MLA name ending in an initial', F.initial, 'MLA', 'Smith J. "Deep Nets." Nature, 2020.'],
    ['MLA missing venue', F.noVenue, 'MLA', 'Smith. "Deep Nets." 2020.'],
    ['MLA title with a quotation mark', F.quotes, 'MLA', 'Smith. "The "big" {idea." A & B_C 50% $5 #1 ~x ^y \\z}, 2020.'],
    ['CHI one name', F.one, 'CHI', 'Smith. "Deep Nets." Nature (2020).'],
    ['CHI two names', F.two, 'CHI', 'Smith and John. "Deep Nets." Nature (2020).'],
    ['CHI many names', F.many, 'CHI', 'A and B, C. "Deep Nets." Nature (2020).'],
    ['CHI name ending in an initial', F.initial, 'CHI', 'Smith J. "Deep Nets." Nature (2020).'],
    ['CHI missing venue', F.noVenue, 'CHI', 'Smith. "Deep Nets." (2020).'],
    ['CHI Persian', F.persian, 'CHI', 'علی رضایی. "یادگیری عمیق." مجله (2020).'],
    ['CHI all empty', F.empty, 'CHI', '(n.d.).'],
    ['CHI no year', F.year0, 'CHI', 'Smith. "Deep Nets." Nature (n.d.).'],
    ['CHI structured names', F.three, 'CHI', 'Vincent van Gogh and Carlos Pimentel Jr., علی رحیمی. "Deep Nets." Nature (2020).'],
    ['MLA no year: left out', F.year0, 'MLA', 'Smith. "Deep Nets." Nature.'],
    ['MLA one organisation', ref({ names: [FAO] }), 'MLA', 'Food and Agriculture Organization. "Deep Nets." Nature, 2020.'],
    [
      'BIB structured names in full form, organisation braced',
      F.structured,
      'BIB',
      '@article{S2abc123, author = "Smith, John and {Food and Agriculture Organization}", title = "Deep Nets", journal = "Nature", year = "2020" }',
    ],
    [
      'BIB particles, suffix, multi-word family name',
      ref({ names: [GOGH, PIMENTEL, { family: 'Vázques de Parga', given: 'Luis' }] }),
      'BIB',
      '@article{S2abc123, author = "van Gogh, Vincent and Pimentel, Jr., Carlos and {Vázques de Parga}, Luis", title = "Deep Nets", journal = "Nature", year = "2020" }',
    ],
    ['BIB no year', F.year0, 'BIB', '@article{S2abc123, author = "Smith", title = "Deep Nets", journal = "Nature", year = "" }'],
    [
      'BIB on one line',
      F.many,
      'BIB',
      '@article{S2abc123, author = "A and B and C", title = "Deep Nets", journal = "Nature", year = "2020" }',
    ],
  ];
  for (const [name, f, style, want] of cases) assert.equal(text(f, style), want, name);
});

test('fields read from a Paper: structured names when it has them, no year for 0', () => {
  assert.deepEqual(refFields({ id: 'S2-a', author: 'Smith, John', year: 0, title: 'T' }), {
    id: 'S2-a',
    author: 'Smith, John',
    title: 'T',
    venue: '',
    year: '',
  });
  const f = refFields({ id: 'S2-b', author: 'Food, Agriculture', year: 1999, csl: { author: [FAO] } });
  assert.deepEqual([f.year, f.names], ['1999', [FAO]]);
});

test('only the APA and MLA venue is in italics', () => {
  const italics = (s: CiteStyle) =>
    referenceSegments(FIXTURES.one, s)
      .filter((x) => x.italic)
      .map((x) => x.text);
  assert.deepEqual(italics('APA'), ['Nature']);
  assert.deepEqual(italics('MLA'), ['Nature']);
  assert.deepEqual(italics('CHI'), []);
  assert.deepEqual(italics('BIB'), []);
});

test('BibTeX entry keeps six lines, escapes values', () => {
  const [entry] = referenceSegments(FIXTURES.quotes, 'BIB');
  assert.equal(
    entry.text,
    [
      '@article{S2abc123,',
      '  author = "Smith",',
      '  title = "The {"}big{"} \\textbraceleft{}idea",',
      '  journal = "A \\& B\\_C 50\\% \\$5 \\#1 \\textasciitilde{}x \\textasciicircum{}y \\textbackslash{}z\\textbraceright{}",',
      '  year = "2020"',
      '}',
    ].join('\n'),
  );
  assert.equal(bibEscape('plain text, ok.'), 'plain text, ok.');
});

test('BibTeX keys', () => {
  const cases: Array<[string, string[], string[]]> = [
    ['letters and digits only', ['CR-10.1038/nature123', 'S2-abc123'], ['CR101038nature123', 'S2abc123']],
    ['collisions get a, b', ['S2-x', 'S2x', 'S2_x', 'S2.x'], ['S2x', 'S2xa', 'S2xb', 'S2xc']],
    ['case-insensitive collisions', ['S2-Ab', 'S2-ab'], ['S2Ab', 'S2aba']],
    ['a suffixed key taken already', ['S2-x', 'S2xa', 'S2x'], ['S2x', 'S2xa', 'S2xb']],
    ['no letters or digits: ref and the row', ['---', 'SIM-', '-', '///'], ['ref1', 'SIM', 'ref3', 'ref4']],
    ['Persian-only id', ['۱۲۳'], ['ref1']],
  ];
  for (const [name, ids, want] of cases) assert.deepEqual(bibKeys(ids), want, name);
  assert.equal(bibKeys(Array.from({ length: 30 }, () => 'k'))[27], 'kaa');
});

test('copied text: each reference followed by two line feeds', () => {
  const refs = renderReferences([FIXTURES.one, FIXTURES.two, FIXTURES.many], 'APA');
  const out = copiedText(refs.map(referenceText));
  assert.equal(
    out,
    'Smith (2020). Deep Nets. Nature.\n\nSmith & John (2020). Deep Nets. Nature.\n\nA et al. (2020). Deep Nets. Nature.\n\n',
  );
});

// Every value's braces balance by BibTeX's count, which ignores backslashes.
function bracesBalance(value: string): boolean {
  let depth = 0;
  for (const c of value) {
    if (c === '{') depth++;
    else if (c === '}' && --depth < 0) return false;
  }
  return depth === 0;
}

const NASTY: RefFields[] = [
  ...Object.values(FIXTURES),
  ref({ id: 'S2-x', title: 'Unbalanced } then {{', author: 'O"Brien; {Team}' }),
  ref({ id: 'S2-x', title: '\\{ backslash-brace \\}', venue: '"' }),
  ref({ id: '', title: 'Line\nfeed and @ at', venue: '%%%' }),
  ref({ id: 'CR-10.1/a_b', title: 'ends with backslash \\', author: 'A and B' }),
  ref({ id: 'S2-n', names: [{ family: 'O{Brien', given: 'Al, Jr' }, { literal: 'R&D {Unit} and Co' }] }),
];

test('every BibTeX output parses back and its values balance', () => {
  const entries = renderReferences(NASTY, 'BIB').map((r) => r[0].text);
  const file = entries.join('\n\n') + '\n';
  const parsed = parseBibtex(file) as { entries: Array<{ key: string; fields: Record<string, unknown> }>; errors: unknown[] };
  assert.deepEqual(parsed.errors, []);
  assert.equal(parsed.entries.length, NASTY.length);
  assert.equal(new Set(parsed.entries.map((e) => e.key.toLowerCase())).size, NASTY.length);
  for (const e of entries) {
    for (const m of e.matchAll(/^ {2}\w+ = "(.*)",?$/gms)) assert.ok(bracesBalance(m[1]), `unbalanced: ${m[1]}`);
  }
  // The parsed title reads as typed.
  const quotes = parsed.entries[Object.keys(FIXTURES).indexOf('quotes')];
  assert.equal(quotes.fields.title, 'The "big" {idea');

  // Where Debian's BibTeX is installed, it reads the file without an error.
  if (spawnSync('bibtex', ['--version']).status !== 0) return;
  const dir = mkdtempSync(path.join(tmpdir(), 'bib-'));
  try {
    writeFileSync(path.join(dir, 'refs.bib'), file);
    // A style that only reads the database: any syntax fault is an error.
    writeFileSync(
      path.join(dir, 'read.bst'),
      'ENTRY { author title journal year } { } { }\nFUNCTION {article} { }\nFUNCTION {default.type} { }\nREAD\n',
    );
    writeFileSync(path.join(dir, 't.aux'), '\\citation{*}\n\\bibstyle{read}\n\\bibdata{refs}\n');
    const out = execFileSync('bibtex', ['t'], { cwd: dir, encoding: 'utf8' });
    assert.doesNotMatch(out, /error message|Warning/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('structured names come back from a BibTeX reader as the same people and organisations', () => {
  const names: CslName[] = [
    GOGH,
    PIMENTEL,
    { family: 'Vázques de Parga', given: 'Luis' },
    FAO,
    { family: 'رحیمی', given: 'علی' },
    { family: 'Plato' },
  ];
  const [entry] = referenceSegments(ref({ names }), 'BIB');
  const parsed = parseBibtex(entry.text + '\n') as { entries: Array<{ fields: { author: unknown } }> };
  assert.deepEqual(parsed.entries[0].fields.author, [
    { lastName: 'Gogh', firstName: 'Vincent', prefix: 'van' },
    { lastName: 'Pimentel', firstName: 'Carlos', suffix: 'Jr.' },
    { lastName: 'Vázques de Parga', firstName: 'Luis' },
    { name: 'Food and Agriculture Organization' },
    { lastName: 'رحیمی', firstName: 'علی' },
    { lastName: 'Plato' },
  ]);
});

test("a reference line cut into the Paper's own texts and the punctuation around them", () => {
  const cases: Array<[string, string[], Array<[string, boolean]>]> = [
    [
      'Ali (2020). Report. ',
      ['Report', 'Ali'],
      [
        ['Ali', true],
        [' (2020). ', false],
        ['Report', true],
        ['. ', false],
      ],
    ],
    // the longer text wins where two start at one place; empty texts are no texts
    [
      '"Deep Nets." ',
      ['Deep', 'Deep Nets', ''],
      [
        ['"', false],
        ['Deep Nets', true],
        ['." ', false],
      ],
    ],
    ['No match here', ['Report'], [['No match here', false]]],
    ['', ['Report'], []],
  ];
  for (const [text, texts, runs] of cases) {
    const got = paperRuns(text, texts);
    assert.deepEqual(
      got.map((r) => [r.text, r.paper]),
      runs,
      text,
    );
    assert.equal(got.map((r) => r.text).join(''), text);
  }
});
