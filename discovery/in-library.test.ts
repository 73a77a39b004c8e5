import { test } from 'node:test';
import assert from 'node:assert/strict';
import { libraryKeys, persianMatch, scholarlyMatch, resaveOf, addressKey } from './in-library.ts';
import type { Paper } from '../workspace/index.ts';

const LIBRARY: Paper[] = [
  { id: 'S2-abc', title: 'Attention', doi: '10.5555/ABC.1' },
  { id: 'CR-10.1/x', title: 'Crossref one', doi: '10.1/x' },
  { id: 'SIM-1', title: 'تحلیل شبکه‌های اجتماعی در ایران', pdf: 'https://www.sid.ir/paper/123/fa/', author: 'کریمی', year: 1399 },
  { id: 'SIM-2', title: 'مقدمه', pdf: 'https://ganjoor.net/hafez/' },
  { id: 'WAYBACK-1', title: '[SNAPSHOT] page', notes: 'Original URL: https://magiran.com/p/9' },
];
const keys = libraryKeys(LIBRARY);

test('a scholarly result is in the library by its id or its DOI', () => {
  const cases: Array<[Paper, string | null]> = [
    [{ id: 'S2-abc' }, 'S2-abc'],
    [{ id: 'CR-10.5555/abc.1', doi: '10.5555/abc.1' }, 'S2-abc'],
    [{ id: 'S2-zzz', doi: 'https://doi.org/10.1/X' }, 'CR-10.1/x'],
    [{ id: 'S2-zzz', doi: null }, null],
    [{ id: 'S2-new', doi: '10.9/none' }, null],
  ];
  for (const [c, expected] of cases) assert.equal(scholarlyMatch(c, keys), expected, JSON.stringify(c));
});

test('a Persian result is in the library by its address or its title', () => {
  const cases: Array<[string, Paper, string | null]> = [
    ['same address', { id: 'SIM-x', pdf: 'https://www.sid.ir/paper/123/fa/' }, 'SIM-1'],
    ['address without www, slash or fragment', { id: 'SIM-x', pdf: 'https://SID.ir/paper/123/fa#top' }, 'SIM-1'],
    ['another page of the site', { id: 'SIM-x', pdf: 'https://www.sid.ir/paper/124/fa/' }, null],
    [
      'same title, Arabic yeh and kaf',
      { id: 'SIM-x', title: 'تحليل شبكه‌های اجتماعي در ايران', pdf: 'https://x.test/' },
      'SIM-1',
    ],
    ['a short title names nothing', { id: 'SIM-x', title: 'مقدمه', pdf: 'https://x.test/' }, null],
    ['the snapshot does not count', { id: 'SIM-x', title: 'page', pdf: 'https://magiran.com/p/9' }, null],
  ];
  for (const [name, c, expected] of cases) assert.equal(persianMatch(c, keys), expected, name);
  assert.equal(addressKey('javascript:alert(1)'), '');
});

test('saving a page again updates its Paper and keeps the author and year the user completed', () => {
  const again = resaveOf(
    { id: 'SIM-new', title: 'New title', author: 'Vodevov Result', year: 2026, pdf: 'https://sid.ir/paper/123/fa' },
    LIBRARY[2],
  );
  assert.deepEqual(again, { id: 'SIM-1', title: 'New title', author: 'کریمی', year: 1399, pdf: 'https://sid.ir/paper/123/fa' });
});
