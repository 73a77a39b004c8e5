import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wikiConcepts, relatedPapers } from './wiki-links.ts';
import type { Paper } from '../workspace/paper.ts';

test('a concept is the text between "[[" and the nearest "]]" on one line', () => {
  const cases: Array<[notes: unknown, concepts: string[]]> = [
    ['[[a]] [[b]]', ['a', 'b']],
    ['[[]]', ['']],
    ['<p>[[graph <b>theory</b>]]</p>', ['graph theory']],
    ['[[R&amp;D &lt;x&gt;]] [[a&#39;b]] [[&#x41;]]', ['R&D <x>', "a'b", 'A']],
    ['<p>[[a</p><p>b]]</p>', []],
    ['[[a<br>b]] [[&bogus;]]', ['&bogus;']],
    ['[[a\nb]] [[c]]', ['c']],
    ['[[[x]]]', ['[x']],
    ['[[open only', []],
    [undefined, []],
    [42, []],
  ];
  for (const [notes, concepts] of cases) assert.deepEqual(wikiConcepts(notes), concepts, JSON.stringify(notes));
});

test('related Papers share a concept exactly or link to the title; never itself; store order kept', () => {
  const all: Paper[] = [
    { id: 'A', title: 'Alpha', notes: '[[graph theory]]' },
    { id: 'B', title: 'Beta', notes: '[[Graph Theory]] and [[Alpha]]' },
    { id: 'C', title: 'Gamma', notes: 'x [[graph theory]]' },
    { id: 'D', title: 'Delta' },
    { id: 'E', title: 'Eps', notes: '[[Beta]]' },
  ];
  const ids = (p: Paper) => relatedPapers(p, all).map((r) => r.id);
  assert.deepEqual(ids(all[0]), ['B', 'C']); // B links to "Alpha"; C shares "graph theory"
  assert.deepEqual(ids(all[1]), ['E']); // B's link to Alpha connects A to B, not B to A
  assert.deepEqual(ids(all[3]), []);
  assert.deepEqual(ids({ id: 'N', notes: '[[]]' }), []);
  assert.deepEqual(
    relatedPapers({ id: 'X', notes: '[[]]' }, [{ id: 'Y', notes: 'a [[]] b' }]).map((p) => p.id),
    ['Y'],
  );
});

test('titles with &, < and > connect through the notes as stored (entities)', () => {
  const all: Paper[] = [
    { id: 'A', title: 'R&D <Teams> & "Trust"', notes: '' },
    { id: 'B', title: 'Beta', notes: '<p>see [[R&amp;D &lt;Teams&gt; &amp; &quot;Trust&quot;]]</p>' },
  ];
  assert.deepEqual(
    relatedPapers(all[0], all).map((p) => p.id),
    ['B'],
  );
});
