import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lookupAddress } from './citation-refresh.ts';

test('a Paper is looked up by its Semantic Scholar id, else its DOI; without either it is skipped', () => {
  const base = 'https://s2.test';
  const f = '?fields=';
  const cases: Array<[string, Record<string, unknown>, string | null]> = [
    ['paperId field', { id: 'CR-x', paperId: 'abc' }, `${base}/graph/v1/paper/abc${f}`],
    ['S2- id', { id: 'S2-def' }, `${base}/graph/v1/paper/def${f}`],
    ['DOI', { id: 'CR-10.1/x', doi: '10.1/x' }, `${base}/graph/v1/paper/DOI:10.1/x${f}`],
    ['hostile DOI', { id: 'BIB-1', doi: '10.1/a?b#c' }, `${base}/graph/v1/paper/DOI:10.1/a%3Fb%23c${f}`],
    ['nothing', { id: 'SIM-abc' }, null],
  ];
  for (const [name, p, expected] of cases) {
    const got = lookupAddress(base, p as { id: string });
    assert.equal(got === null ? null : got.slice(0, got.indexOf('?') + 8), expected, name);
  }
});
