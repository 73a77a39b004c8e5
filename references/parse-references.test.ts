import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parseReferences, NOT_REFERENCES } from './parse-references.ts';
import { detectFormat } from './reference-text.ts';
import { planImport } from './duplicates.ts';
import type { Paper } from '../workspace/index.ts';

const fixture = (name: string) => readFileSync(new URL(`../tests/fixtures/references/${name}`, import.meta.url), 'utf8');

test('the format is recognised from the content', () => {
  const cases: Array<[name: string, text: string, format: string | null]> = [
    ['BibTeX after comments', '% exported\n\n@Article{k,\n title={T}}', 'BibTeX'],
    ['BibTeX with parentheses', '@book(k, title="T")', 'BibTeX'],
    ['RIS', 'TY  - JOUR\nTI  - T\nER  - \n', 'RIS'],
    ['RIS with a byte-order mark and blank lines', '\uFEFF\n\nTY  - BOOK\r\nER  - \r\n', 'RIS'],
    ['CSL-JSON list', ' [{"title":"T"}]', 'CSL-JSON'],
    ['plain text', 'Just some notes about @ signs', null],
    ['empty', '', null],
  ];
  for (const [name, text, format] of cases) assert.equal(detectFormat(text), format, name);
});

test('a BibTeX export: accents, macros, crossref, Persian, and one broken entry skipped', async () => {
  const { format, records, skipped } = await parseReferences(fixture('exported library with accents and a broken entry.bib'));
  assert.equal(format, 'BibTeX');
  assert.deepEqual(
    skipped.map((s) => s.key),
    ['broken2018'],
  );
  const byTitle = new Map(records.map((r) => [r.title, r]));
  const dna = byTitle.get('The DNA of Networks: Growth & Decay')!;
  assert.equal(dna.author, 'Hans Müller, Luis García, John A. Smith');
  assert.equal(dna.venue, 'Journal of Complex Systems'); // @string macro
  assert.equal(dna.issue, '3'); // a "quoted" value
  assert.equal(dna.id, 'CR-10.1234/jcs.2019.0042');
  assert.equal(dna.doi, '10.1234/JCS.2019.0042');
  assert.equal(dna.abstract, 'We study growth and decay at 50% load.');
  const etude = byTitle.get('Étude des réseaux à grande échelle')!;
  assert.equal(etude.author, 'Françoise Dubois');
  assert.equal(etude.venue, 'Proceedings of the Workshop on Networks'); // through crossref
  assert.equal(etude.year, 2020);
  const persian = records.find((r) => r.author === 'محمد رضایی, زهرا احمدی')!;
  assert.equal(persian.title, 'تحلیل شبكه‌های اجتماعی در پژوهش‌های علمي');
  assert.equal(persian.tags, 'شبکه, پژوهش');
  assert.equal(byTitle.get('The TeXbook')?.year, 1984);
  assert.equal(records.length, 5);
});

test('abstracts: TeX is read, plain text comes through unchanged', async () => {
  const cases: Array<[abstract: string, expected: string]> = [
    ["Plain text, with an apostrophe's and 50 percent.", "Plain text, with an apostrophe's and 50 percent."],
    ["Pages 1--9 and ``quoted'' text", 'Pages 1\u20139 and \u201Cquoted\u201D text'],
    ['M{\\"u}ller at 50\\%', 'Müller at 50%'],
    ['پژوهش در   داده‌ها', 'پژوهش در داده‌ها'],
  ];
  for (const [abstract, expected] of cases) {
    const { records } = await parseReferences(`@article{k, title = {T}, abstract = {${abstract}}}`);
    assert.equal(records[0].abstract, expected, abstract);
  }
});

test('a RIS export and a CSL-JSON list', async () => {
  const ris = await parseReferences(fixture('database export with several authors.ris'));
  assert.equal(ris.format, 'RIS');
  assert.deepEqual(ris.skipped, []);
  assert.deepEqual(
    ris.records.map((r) => r.author),
    ['Hans Müller, Luis García, John A. Smith', "Sara Karimi, Min-Jun Lee, Patrick O'Brien, Jana Novak", 'علی حسینی'],
  );
  assert.equal(ris.records[1].tags, 'citation analysis, open science, preprints');
  assert.equal(ris.records[1].notes, 'Found through a colleague');
  const csl = await parseReferences(fixture('three references.json'));
  assert.equal(csl.format, 'CSL-JSON');
  assert.deepEqual(
    csl.records.map((r) => r.id.slice(0, 3)),
    ['CR-', 'IMP', 'IMP'],
  );
  assert.equal(csl.records[0].author, 'Yuki Tanaka, Anna van den Berg');
});

test('bad input: an unknown file is refused; broken entries are skipped alone', async () => {
  for (const text of ['hello world', '{"name": "package", "version": "1"}', '[1, 2', '']) {
    await assert.rejects(parseReferences(text), (err: Error) => err.message.startsWith(NOT_REFERENCES), text);
  }
  const csl = await parseReferences('[{"title":"Good"}, 42, {"note":"nothing to show"}]');
  assert.deepEqual(
    csl.records.map((r) => r.title),
    ['Good'],
  );
  assert.deepEqual(csl.skipped, [
    { key: 'entry 2', reason: 'not a reference object' },
    { key: 'entry 3', reason: 'no title, author or DOI' },
  ]);
  // A broken RIS record between two good ones.
  const ris = await parseReferences('TY  - JOUR\nTI  - One\nER  - \nTY  - \nER  - \nTY  - JOUR\nTI  - Two\nER  - \n');
  assert.deepEqual(
    ris.records.map((r) => r.title),
    ['One', 'Two'],
  );
  // Progress reaches 1 and the pause is used on long input.
  const many = Array.from({ length: 1500 }, (_, i) => `@article{k${i}, title = {Title ${i}}, year = 2000}`).join('\n');
  let pauses = 0;
  let last = 0;
  const big = await parseReferences(many, { pause: async () => void pauses++, onProgress: (d) => (last = d) });
  assert.equal(big.records.length, 1500);
  assert.equal(last, 1);
  assert.ok(pauses > 0);
});

// What an import stores for a few lines of a file: parsed, then planned into an empty library.
async function stored(text: string) {
  const parsed = await parseReferences(text);
  return { ...parsed, papers: planImport([], parsed.records, 1).puts };
}

test('imports that used to lose works or data now store them whole', async () => {
  type Check = (r: Awaited<ReturnType<typeof stored>>) => void;
  const fields = (r: Awaited<ReturnType<typeof stored>>, ...keys: Array<keyof Paper>) =>
    r.papers.map((p) => Object.fromEntries(keys.map((k) => [k, p[k]])));
  const cases: Array<[name: string, text: string, check: Check]> = [
    [
      'entries without a title, by different authors, stay apart',
      '@book{a, author={Homer}}\n@book{b, author={Virgil}}\n@book{, author={Ovid}, title={No title}}',
      (r) =>
        assert.deepEqual(fields(r, 'title', 'author'), [
          { title: 'Untitled', author: 'Homer' },
          { title: 'Untitled', author: 'Virgil' },
          { title: 'No title', author: 'Ovid' },
        ]),
    ],
    [
      'same title, no year, different authors: both kept',
      '@book{a, author={Lee, Ann}, title={Poems}}\n@book{b, author={Chen, Bo}, title={Poems}}',
      (r) => assert.deepEqual(fields(r, 'author'), [{ author: 'Ann Lee' }, { author: 'Bo Chen' }]),
    ],
    [
      'a RIS record with two PY lines keeps the first',
      'TY  - JOUR\nTI  - Two years\nAU  - Smith, John\nPY  - 2001\nPY  - 2002\nDO  - 10.1000/xyz\nER  - \n',
      (r) => {
        assert.deepEqual(fields(r, 'title', 'author', 'year', 'doi'), [
          { title: 'Two years', author: 'John Smith', year: 2001, doi: '10.1000/xyz' },
        ]);
        assert.match(r.lost[0].reason, /second PY left out/);
      },
    ],
    ['a biblatex open date range', '@book{a, title={Open}, date={1034/}}', (r) => assert.equal(r.papers[0].year, 1034)],
    [
      "a bookauthor in a crossref'd entry",
      '@inbook{c, title={Chapter}, author={Doe, Jane}, crossref={b}}\n@book{b, title={Book}, bookauthor={Roe, Rita}, author={Roe, Rita}, year={2000}}',
      (r) =>
        assert.deepEqual(fields(r, 'title', 'author', 'year'), [
          { title: 'Chapter', author: 'Jane Doe', year: 2000 },
          { title: 'Book', author: 'Rita Roe', year: 2000 },
        ]),
    ],
    [
      'TeX letters, math, XePersian wrappers and links',
      '@misc{a, author={H{\\aa}kan, {\\AA}se and {\\o}ystein, Bj{\\"o}rn and Stra{\\ss}e, {\\L}ukasz and {\\AE}lfric, {\\OE}uvre},' +
        ' title={$D\\rightarrow4$ and $x \\leq 5$ in \\lr{\\XePersian} \\rl{متن} \\href{https://example.org/a}{the site}}}',
      (r) => {
        assert.equal(r.papers[0].author, 'Åse Håkan, Björn øystein, Łukasz Straße, Œuvre Ælfric');
        assert.equal(r.papers[0].title, 'D→4 and x ≤ 5 in XePersian متن the site');
        assert.equal(r.papers[0].url, 'https://example.org/a');
      },
    ],
    [
      'organisations, particles and suffixes keep their parts',
      '@book{a, title={T}, author={{Food and Agriculture Organization of the United Nations} and Vázques de Parga, Luis and Pimentel, Jr., Thomas and van Beethoven, Ludwig}}',
      (r) =>
        assert.deepEqual(r.papers[0].csl?.author, [
          { literal: 'Food and Agriculture Organization of the United Nations' },
          { family: 'Vázques de Parga', given: 'Luis' },
          { family: 'Pimentel', given: 'Thomas', suffix: 'Jr.' },
          { family: 'Beethoven', given: 'Ludwig', 'non-dropping-particle': 'van' },
        ]),
    ],
    [
      'types and the fields beyond the flat ones',
      '@book{a, title={B}, publisher={P}, address={Tehran}, edition={2}, isbn={978-0}, url={https://x.org}}\n' +
        '@phdthesis{b, title={Th}, school={U}}\n@incollection{c, title={Ch}, booktitle={Bk}, pages={1--9}}\n@techreport{d, title={R}, institution={I}}',
      (r) => {
        assert.deepEqual(
          r.papers.map((p) => p.csl?.type),
          ['book', 'thesis', 'chapter', 'report'],
        );
        const { publisher, 'publisher-place': place, edition, ISBN, URL } = r.papers[0].csl ?? {};
        assert.deepEqual(
          { publisher, place, edition, ISBN, URL },
          { publisher: 'P', place: 'Tehran', edition: '2', ISBN: '978-0', URL: 'https://x.org' },
        );
      },
    ],
    [
      'years in Persian digits, with a letter, before the common era, missing',
      '@book{a, title={A}, year={۱۳۸۷}}\n@book{b, title={B}, year={1985a}}\n@book{c, title={C}, date={-0050}}\n@book{d, title={D}}\n@book{e, title={E}, year={n.d.}}',
      (r) =>
        assert.deepEqual(
          r.papers.map((p) => p.year),
          [1387, 1985, -50, undefined, undefined],
        ),
    ],
    [
      'a RIS record without its ER line ends at the next TY',
      'TY  - BOOK\nTI  - First\nTY  - JOUR\nTI  - Second\nER  - \n',
      (r) => assert.deepEqual(fields(r, 'title'), [{ title: 'First' }, { title: 'Second' }]),
    ],
    [
      'an empty citation key is accepted: a key is made',
      '@article{, title={Keyless}, author={Doe, Jane}, year=2000}',
      (r) => {
        assert.deepEqual([r.skipped, fields(r, 'title')], [[], [{ title: 'Keyless' }]]);
        assert.equal(r.papers[0].csl?.['citation-key'], 'doe2000keyless');
      },
    ],
    [
      'a RIS record of a non-standard type is a generic item',
      'TY  - WEIRD\nTI  - Odd\nAU  - Doe, Jane, Jr.\nER  - \n',
      (r) => {
        assert.deepEqual(fields(r, 'title', 'author'), [{ title: 'Odd', author: 'Jane Doe Jr.' }]);
        assert.equal(r.papers[0].csl?.type, 'document');
      },
    ],
    [
      'a circular crossref keeps both entries and says so',
      '@book{f, title={F}, crossref={g}}\n@book{g, title={G}, crossref={f}, year={2001}}',
      (r) => {
        assert.deepEqual(fields(r, 'title'), [{ title: 'F' }, { title: 'G' }]);
        assert.match(r.lost.map((l) => l.reason).join(' '), /leads back to this entry/);
      },
    ],
  ];
  for (const [name, text, check] of cases) {
    const r = await stored(text);
    try {
      check(r);
    } catch (err) {
      (err as Error).message = `${name}: ${(err as Error).message}`;
      throw err;
    }
  }
});
