import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scanCitations, bibEntries, paperEntry, authorsText } from './live-bib.ts';

const keys = (text: string, cited = []) => bibEntries(text, cited).map((e) => e.key);

test('citations found in text', () => {
  const cases: Array<[string, string, string[]]> = [
    ['plain', 'As (Smith, 2020) says', ['Smith. (2020).']],
    ['hand-typed', '(Doe, 1999)', ['Doe. (1999).']],
    ['no space', '(Smith,2020)', []],
    ['two spaces', '(Smith,  2020)', []],
    ['short year', '(Smith, 0)', []],
    ['long year', '(Smith, 20201)', []],
    ['Persian digits after a Latin comma', '(Smith, ۲۰۲۰)', []],
    ['a comma in the author', '(Smith, J., 2020)', []],
    ['"(" is not part of a name', '(see (Smith, 2020)', ['Smith. (2020).']],
    ['line break in a name', '(Smith\nJones, 2020)', ['Smith\nJones. (2020).']],
    ['Persian form', 'چنان‌که (رضایی، ۱۴۰۰) گفت', ['رضایی. (۱۴۰۰).']],
    ['Persian comma with Latin digits', '(رضایی، 1400)', []],
    ['repeats once, sorted', '(b, 2001) (a, 2000) (b, 2001)', ['a. (2000).', 'b. (2001).']],
    ['upper case sorts first', '(b, 2001) (B, 2001)', ['B. (2001).', 'b. (2001).']],
    ['empty name', '(, 2020)', []],
    ['no citation', 'nothing here', []],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(keys(text), want, name);
});

test('Paper entries', () => {
  const p = { author: 'Smith', year: '2020', title: 'T', venue: 'V' };
  assert.equal(paperEntry(p).key, 'Smith (2020). T. <i>V</i>.');
  assert.deepEqual(paperEntry(p).parts, ['Smith (2020). T. ', 'V', '.']);
  // The Paper's texts apart from the punctuation, so the view can isolate each.
  assert.deepEqual(paperEntry(p).pieces, ['Smith', ' (', '2020', '). ', 'T', '. ']);
  assert.equal(paperEntry({ ...p, venue: '' }).key, 'Smith (2020). T. <i>No Venue</i>.');
  assert.equal(paperEntry({ ...p, author: '' }).key, ' (2020). T. <i>V</i>.');
  assert.equal(authorsText('A; B; C'), 'A et al.');
  assert.equal(authorsText('A and B'), 'A & B');
  // Structured names are taken whole; no year is "n.d.", never 0.
  assert.equal(paperEntry({ ...p, author: 'Smith, John', names: ['John Smith'] }).key, 'John Smith (2020). T. <i>V</i>.');
  assert.equal(
    paperEntry({ ...p, names: ['Food and Agriculture Organization', 'B', 'C'] }).key,
    'Food and Agriculture Organization et al. (2020). T. <i>V</i>.',
  );
  for (const year of ['', '0']) assert.equal(paperEntry({ ...p, year }).key, 'Smith (n.d.). T. <i>V</i>.');
  // A citation that is exactly a cited Paper's citation is listed once, as the Paper.
  assert.deepEqual(keys('x (Smith, 2020) y (Doe, 1999)', [p] as never), ['Doe. (1999).', 'Smith (2020). T. <i>V</i>.']);
  // Markup in a field stays in the drawn text, never becomes an element.
  assert.deepEqual(paperEntry({ ...p, title: '<img src=x>' }).parts[0], 'Smith (2020). <img src=x>. ');
});

// The obvious expression, with the same rules; the scan must agree with it everywhere.
const REFERENCE = /\(([^(),\u060C]+)(?:, ([0-9]{4})|\u060C ([\u06F0-\u06F9]{4}))\)/g;
function reference(text: string) {
  return [...text.matchAll(REFERENCE)].map((m) => ({ name: m[1], year: m[2] ?? m[3] }));
}

test('the scan agrees with the obvious expression on random text', () => {
  const alphabet = ['(', ')', ',', ' ', '2', '0', '1', '9', 'a', 'b', '\n', '\u060C', '۱', '۴', '۰'];
  let seed = 7;
  const rand = (n: number) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  };
  for (let round = 0; round < 3000; round++) {
    let s = '';
    const len = rand(40);
    for (let k = 0; k < len; k++)
      s += rand(6) === 0 ? ['(a, 2019)', '(ب، ۱۴۰۰)', '(x, 20'][rand(3)] : alphabet[rand(alphabet.length)];
    assert.deepEqual(scanCitations(s), reference(s), JSON.stringify(s));
  }
});

test('many unclosed "(" before a citation', () => {
  assert.deepEqual(scanCitations('متن ('.repeat(20000) + '(Smith, 2020)'), [{ name: 'Smith', year: '2020' }]);
});
