import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withoutDirectionControls } from './direction-controls.ts';

test('direction controls are dropped for drawing; marks, joiners and letters stay', () => {
  const cases: Array<[name: string, text: string, drawn: string]> = [
    ['right-to-left override', 'Report \u202Eexe.txt', 'Report exe.txt'],
    ['every embedding, override and pop', '\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee', 'abcde'],
    ['isolates', '\u2066a\u2067b\u2068c\u2069', 'abc'],
    ['marks stay', 'x\u200Ey\u200Fz\u061C', 'x\u200Ey\u200Fz\u061C'],
    ['Persian with a zero-width non-joiner stays', 'می\u200Cخواهم', 'می\u200Cخواهم'],
    ['plain text', 'Attention', 'Attention'],
    ['empty', '', ''],
  ];
  for (const [name, text, drawn] of cases) assert.equal(withoutDirectionControls(text), drawn, name);
});
