import { test } from 'node:test';
import assert from 'node:assert/strict';
import { highlightParts } from './highlight.ts';

// Marked runs are shown in [brackets].
function shown(text: string, query: string): string {
  return highlightParts(text, query)
    .map((p) => (p.mark ? `[${p.text}]` : p.text))
    .join('');
}

test('occurrences are marked as plain text, case-insensitively, left to right without overlap', () => {
  const cases: Array<[text: string, query: string, expected: string]> = [
    ['Neural Networks', 'neural', '[Neural] Networks'],
    ['Neural Networks', 'ne', 'Neural Networks'], // shorter than 3: nothing
    ['Neural Networks', '', 'Neural Networks'],
    ['aaaa', 'aaa', '[aaa]a'], // no overlap
    ['Graph (2nd ed.) and (2nd ed.)', '(2nd ed.)', 'Graph [(2nd ed.)] and [(2nd ed.)]'],
    ['a.b.c', '...', 'a.b.c'], // "." is no wildcard
    ['Price $1.00 [x]', '$1.', 'Price [$1.]00 [x]'],
    ['back\\slash', '\\sl', 'back[\\sl]ash'],
    ['دیوان حافظ', 'حافظ', 'دیوان [حافظ]'],
    ['İstanbul İSTANBUL', 'tan', 'İs[tan]bul İS[TAN]BUL'], // a letter that grows when lower-cased
    ['Deep  Nets', '  n', 'Deep[  N]ets'], // blanks are characters too
  ];
  for (const [text, query, expected] of cases) assert.equal(shown(text, query), expected, `${text} / ${query}`);
  assert.deepEqual(highlightParts('', 'abc'), []);
});
