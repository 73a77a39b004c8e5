import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { parse as parseBibtexIndependently } from '@retorquere/bibtex-parser';
import type { Paper } from '../workspace/index.ts';
import { baseKey, citationKeys, bibEscape, notesText, toBibtex, toRis, toCslJson } from './writers.ts';
import { parseReferences } from './parse-references.ts';

test('citation keys follow authorYEARword and are unique', () => {
  const cases: Array<[name: string, paper: Paper, key: string]> = [
    ['plain', { id: '1', author: 'Hans Müller, Luis García', year: 2019, title: 'The DNA of Networks' }, 'muller2019dna'],
    ['stop words skipped', { id: '2', author: 'Ann Lee', year: 2001, title: 'On a theory of mind' }, 'lee2001theory'],
    ['Persian author and title have no ASCII', { id: '3', author: 'محمد رضایی', year: 2021, title: 'تحلیل شبکه' }, 'anon2021'],
    ['no year', { id: '4', author: 'Knuth', title: 'TeXbook' }, 'knuthtexbook'],
    ['nothing at all', { id: '5' }, 'anon'],
    [
      'apostrophes and hyphens',
      { id: '6', author: "Patrick O'Brien", year: 2022, title: 'Self-organised systems' },
      'obrien2022self',
    ],
  ];
  for (const [name, paper, key] of cases) assert.equal(baseKey(paper), key, name);
  const same: Paper = { id: 'x', author: 'Ann Lee', year: 2001, title: 'Minds' };
  assert.deepEqual(citationKeys(Array.from({ length: 28 }, () => same)).slice(0, 3), [
    'lee2001minds',
    'lee2001mindsa',
    'lee2001mindsb',
  ]);
  assert.equal(citationKeys(Array.from({ length: 28 }, () => same))[27], 'lee2001mindsaa');
});

test('BibTeX escaping and notes as text', () => {
  const cases: Array<[input: string, out: string]> = [
    ['50% & $5 #1 a_b', '50\\% \\& \\$5 \\#1 a\\_b'],
    ['{braces} \\ ~ ^', '\\{braces\\} \\textbackslash{} \\textasciitilde{} \\textasciicircum{}'],
    ['تحلیل «شبکه»', 'تحلیل «شبکه»'],
    ['line\n  break', 'line break'],
  ];
  for (const [input, out] of cases) assert.equal(bibEscape(input), out, input);
  assert.equal(
    notesText('<p>One &amp; <b>two</b></p><p>Three&nbsp;&#x2713;</p><hr>یادداشت'),
    'One & two\nThree \u2713\n\nیادداشت',
  );
});

const LIBRARY: Paper[] = [
  {
    id: 'CR-10.1234/jcs.1',
    title: 'The DNA of Networks: Growth & Decay at 50% {load}',
    author: 'Hans Müller, Luis García, John A. Smith',
    year: 2019,
    venue: 'Journal of Complex_Systems',
    volume: '12',
    issue: '3',
    pages: '101-118',
    doi: '10.1234/JCS.1',
    url: 'https://example.org/a?b=1&c=2',
    abstract: 'Costs rose by $5 ~ 10% (a_b).',
    tags: 'networks, growth',
    notes: '<p>Read with &lt;care&gt; &amp; attention</p>',
    source: 'Crossref',
    status: 'analyzed',
  },
  {
    id: 'IMP-1',
    title: 'تحلیل شبکه‌های اجتماعی',
    author: 'محمد رضایی, زهرا احمدی',
    year: 2021,
    venue: 'فصلنامه پژوهش',
    tags: 'شبکه, پژوهش',
  },
  { id: 'IMP-2', title: 'World health statistics', author: 'World Health Organization', year: 2020, notes: 'plain note' },
  { id: 'IMP-3', title: 'Sleep', author: 'Anna van den Berg', year: 0 },
];

// The fields a round trip keeps: everything bibliographic, tags, and notes as text.
function roundTripFields(p: Paper) {
  return {
    title: p.title,
    author: p.author,
    year: p.year ?? 0,
    venue: p.venue,
    volume: p.volume,
    issue: p.issue,
    pages: p.pages,
    doi: p.doi,
    url: p.url,
    abstract: p.abstract,
    tags: p.tags || undefined,
    notes: p.notes ? notesText(p.notes) : undefined,
  };
}

test('export and import give back the same fields, in all three formats', async () => {
  for (const [format, write] of [
    ['BibTeX', toBibtex],
    ['RIS', toRis],
    ['CSL-JSON', toCslJson],
  ] as const) {
    const parsed = await parseReferences(write(LIBRARY));
    assert.equal(parsed.format, format);
    assert.deepEqual(parsed.skipped, [], format);
    assert.deepEqual(parsed.records.map(roundTripFields), LIBRARY.map(roundTripFields), format);
    // A DOI gives the Crossref id again; the others get stable imported ids.
    assert.equal(parsed.records[0].id, 'CR-10.1234/jcs.1', format);
    assert.ok(
      parsed.records.slice(1).every((r) => r.id.startsWith('IMP-')),
      format,
    );
    assert.ok(
      parsed.records.every((r) => r.source === format),
      format,
    );
  }
});

test('exported BibTeX is valid: balanced braces, read cleanly by an independent parser', () => {
  const bib = toBibtex(LIBRARY);
  let depth = 0;
  for (let i = 0; i < bib.length; i++) {
    if (bib[i] === '\\') i++;
    else if (bib[i] === '{') depth++;
    else if (bib[i] === '}') assert.ok(--depth >= 0, `closing brace without opening at ${i}`);
  }
  assert.equal(depth, 0);
  const lib = parseBibtexIndependently(bib, { sentenceCase: false, english: false });
  assert.deepEqual(lib.errors, []);
  assert.deepEqual(
    lib.entries.map((e) => e.key),
    ['muller2019dna', 'anon2021', 'organization2020world', 'bergsleep'],
  );
  assert.equal(lib.entries[0].fields.title, 'The DNA of Networks: Growth & Decay at 50% {load}');
  assert.equal(lib.entries[1].fields.title, 'تحلیل شبکه‌های اجتماعی');
});

// Every fixture of each format, imported, exported in its own format and imported again, gives back the same records.
test('import, export and import again give back the same records, for every fixture in each format', async () => {
  const dir = new URL('../tests/fixtures/references/', import.meta.url);
  const writers: Record<string, (p: readonly Paper[]) => string> = { BibTeX: toBibtex, RIS: toRis, 'CSL-JSON': toCslJson };
  const files = readdirSync(dir).filter((f) => /\.(bib|ris|json)$/.test(f));
  assert.ok(files.length >= 6);
  for (const file of files) {
    const first = await parseReferences(readFileSync(new URL(file, dir), 'utf8'));
    const again = await parseReferences(writers[first.format](first.records));
    assert.deepEqual(again.skipped, [], file);
    assert.deepEqual(again.records, first.records, file);
  }
});

test('names and types in each format’s full form', () => {
  const rec: Paper = {
    id: 'x',
    title: 'T',
    csl: {
      type: 'chapter',
      title: 'T',
      'container-title': 'Book',
      author: [
        { literal: 'Food and Agriculture Organization' },
        { family: 'Beethoven', given: 'Ludwig', 'non-dropping-particle': 'van' },
        { family: 'Pimentel', given: 'Thomas', suffix: 'Jr.' },
      ],
    },
  };
  const bib = toBibtex([rec]);
  assert.match(bib, /^@incollection\{/);
  assert.match(bib, /author = \{\{Food and Agriculture Organization\} and van Beethoven, Ludwig and Pimentel, Jr\., Thomas\}/);
  const ris = toRis([rec]);
  assert.match(ris, /^TY {2}- CHAP\r\n/);
  assert.deepEqual(
    ris.split('\r\n').filter((l) => l.startsWith('AU')),
    ['AU  - Food and Agriculture Organization', 'AU  - van Beethoven, Ludwig', 'AU  - Pimentel, Thomas, Jr.'],
  );
  const [item] = JSON.parse(toCslJson([rec]));
  assert.deepEqual(item.author, rec.csl?.author);
  assert.equal(item.type, 'chapter');
  // The record is what is written; the flat fields only fill what it lacks.
  assert.match(toBibtex([{ ...rec, title: 'Flat title', pages: '3-4' }]), /title = \{\{T\}\},[^]*pages = \{3--4\}/);
});
