import { test } from 'node:test';
import assert from 'node:assert/strict';
import { citationText, isPersianText, splitAuthors } from './citation-text.ts';

// The callers read fields through the kernel's text rule; mirror it here.
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

test('citation text', () => {
  const cases: Array<[string, unknown, unknown, string]> = [
    ['plain', 'Smith', 2020, '(Smith, 2020)'],
    ['year 0', 'Smith', 0, '(Smith, 0)'],
    ['missing fields', undefined, null, '(, )'],
    ['a list author', ['A', 'B'], '1999', '(A,B, 1999)'],
    ['markup in a name stays text', '<b>Doe</b>', '2001', '(<b>Doe</b>, 2001)'],
  ];
  for (const [name, author, year, want] of cases) assert.equal(citationText(text(author), text(year)), want, name);
});

test('author splitting', () => {
  assert.deepEqual(splitAuthors('A; B, C and D'), ['A', 'B', 'C', 'D']);
  assert.deepEqual(splitAuthors(' ; ,'), []);
  assert.deepEqual(splitAuthors('Anderson'), ['Anderson']);
});

test('direction rule', () => {
  const cases: Array<[string, string, boolean]> = [
    ['English only', 'Hello (Smith, 2020)', false],
    ['one Persian letter', 'Hello س', true],
    ['Arabic comma', 'a\u060Cb', true],
    ['presentation form', '\uFB50', true],
    ['late presentation form', '\uFEFC', true],
    ['zero-width no-break space alone', 'abc\uFEFF', false],
    ['Persian digits', '۱۴۰۰', true],
    ['Hebrew is not Persian', 'שלום', false],
    ['empty', '', false],
  ];
  for (const [name, s, want] of cases) assert.equal(isPersianText(s), want, name);
});
