import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from './paper.ts';
import { buildSavedRecord } from './saved-record.ts';

test('a saved record takes the candidate, else the stored curation, else the defaults', () => {
  const stored: Paper = { id: 'S2-1', status: 'analyzed', tags: 'core', notes: '<p>یادداشت</p>', timestamp: 1, url: 'u' };
  const cases: Array<[name: string, candidate: Paper, stored: Paper | undefined, expected: Paper]> = [
    [
      'new candidate',
      { id: 'S2-1', title: 'T' },
      undefined,
      { id: 'S2-1', title: 'T', status: 'toread', tags: '', notes: '', timestamp: 99 },
    ],
    [
      'snip keeps its own',
      { id: 'SNIP-1', status: 'analyzed', tags: 'visual, snippet' },
      undefined,
      { id: 'SNIP-1', status: 'analyzed', tags: 'visual, snippet', notes: '', timestamp: 99 },
    ],
    [
      'empty texts count as missing',
      { id: 'S2-1', status: '', tags: '', notes: '' },
      undefined,
      { id: 'S2-1', status: 'toread', tags: '', notes: '', timestamp: 99 },
    ],
    [
      'saved again keeps curation, replaces the rest',
      { id: 'S2-1', title: 'T2' },
      stored,
      { id: 'S2-1', title: 'T2', status: 'analyzed', tags: 'core', notes: '<p>یادداشت</p>', timestamp: 99 },
    ],
    [
      'candidate curation wins',
      { id: 'S2-1', status: 'reading', notes: 'n' },
      stored,
      { id: 'S2-1', status: 'reading', tags: 'core', notes: 'n', timestamp: 99 },
    ],
    [
      'a carried timestamp is replaced',
      { id: 'PDFMETA-5', timestamp: 5, status: 'reading' },
      undefined,
      { id: 'PDFMETA-5', status: 'reading', tags: '', notes: '', timestamp: 99 },
    ],
  ];
  for (const [name, candidate, st, expected] of cases) assert.deepEqual(buildSavedRecord(candidate, st, 99), expected, name);
});
