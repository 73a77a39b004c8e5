import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parseReferences, NOT_REFERENCES } from './parse-references.ts';
import { detectFormat } from './reference-text.ts';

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
