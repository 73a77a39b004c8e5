import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from './paper.ts';
import { repairChanges } from './repair.ts';

test('the repair pass fills only a missing, null or empty source and author', () => {
  const cases: Array<[Paper, Partial<Paper> | null]> = [
    [{ id: 'a', source: 'Crossref', author: 'Li' }, null],
    [{ id: 'b' }, { source: 'Unknown Source', author: 'Unknown Author' }],
    [
      { id: 'c', source: null as unknown as string, author: '' },
      { source: 'Unknown Source', author: 'Unknown Author' },
    ],
    [{ id: 'd', source: 'Wayback', author: ' ' }, null],
    [{ id: 'e', source: '', author: 'X' }, { source: 'Unknown Source' }],
  ];
  for (const [p, expected] of cases) assert.deepEqual(repairChanges(p), expected, p.id);
});
