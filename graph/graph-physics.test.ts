import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stepFrame, type Body } from './graph-physics.ts';
import { buildLinks, type GraphLink } from './graph-model.ts';
import { wikiConcepts } from '../library/wiki-links.ts';
import { seeded } from '../bench/library-search.corpus.ts';
import { workingLibrary } from '../bench/graph.corpus.ts';
import { plainFrame } from '../bench/graph.reference.ts';

function layout(n: number, w: number, h: number, seed: number): Body[] {
  const rnd = seeded(seed);
  return Array.from({ length: n }, () => ({ x: rnd() * w, y: rnd() * h, vx: 0, vy: 0, dragging: false }));
}

test('positions after N frames are identical to the plain form', () => {
  const papers = workingLibrary(300, 21);
  const links = buildLinks(papers, wikiConcepts);
  const cases: Array<[name: string, w: number, h: number, frames: number, setup: (ns: Body[]) => void]> = [
    ['a working library, 300 frames', 900, 600, 300, () => {}],
    ['a crowded small surface', 120, 90, 120, () => {}],
    [
      'held nodes, and one dragged outside the margin',
      900,
      600,
      200,
      (ns) => {
        ns[0].dragging = true;
        ns[5].dragging = true;
        ns[7].x = -50; // released outside: put back inside at the next frame
        ns[8].x = ns[9].x;
        ns[8].y = ns[9].y; // two nodes on one spot do not push each other
      },
    ],
    ['a surface narrower than both margins', 15, 400, 50, () => {}],
  ];
  for (const [name, w, h, frames, setup] of cases) {
    const ours = layout(papers.length, w, h, frames);
    setup(ours);
    const plain = ours.map((b) => ({ ...b }));
    for (let f = 0; f < frames; f++) {
      stepFrame(ours, links, w, h);
      plainFrame(plain, links, w, h);
    }
    assert.deepEqual(ours, plain, name);
  }
});

test('springs: long links pull, short links push, 50 to 100 px rest; held nodes gather force', () => {
  const cases: Array<[length: number, sourceVx: number]> = [
    [120, 0.12],
    [40, -0.04],
    [50, 0],
    [100, 0],
  ];
  for (const [length, sourceVx] of cases) {
    const ns: Body[] = [
      { x: 0, y: 0, vx: 0, vy: 0, dragging: true },
      { x: length, y: 0, vx: 0, vy: 0, dragging: true },
    ];
    stepFrame(ns, [{ source: 0, target: 1, rel: 'Year' }], 1000, 1000);
    assert.ok(Math.abs(ns[0].vx - sourceVx) < 1e-12 && Math.abs(ns[1].vx + sourceVx) < 1e-12, `length ${length}`);
    assert.deepEqual([ns[0].x, ns[1].x], [0, length], 'held nodes do not move');
  }
});
