import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cool, settled, stepFrame, warm, COLD, WARM, type Body, type Cooling } from './graph-physics.ts';
import { buildLinks, type GraphLink } from './graph-model.ts';
import { wikiConcepts } from '../library/wiki-links.ts';
import { seeded } from '../bench/library-search.corpus.ts';
import { workingLibrary } from '../bench/graph.corpus.ts';
import { plainFrame } from '../bench/graph.reference.ts';

function layout(n: number, w: number, h: number, seed: number): Body[] {
  const rnd = seeded(seed);
  return Array.from({ length: n }, () => ({ x: rnd() * w, y: rnd() * h, vx: 0, vy: 0, dragging: false }));
}

const close = (a: Body[], b: Body[]) =>
  a.every(
    (p, i) =>
      Math.abs(p.x - b[i].x) < 1e-9 &&
      Math.abs(p.y - b[i].y) < 1e-9 &&
      Math.abs(p.vx - b[i].vx) < 1e-9 &&
      Math.abs(p.vy - b[i].vy) < 1e-9,
  );

test('every frame moves the nodes as the plain form does (the grid misses no close node)', () => {
  const papers = workingLibrary(300, 21);
  const links = buildLinks(papers, wikiConcepts);
  const cases: Array<[name: string, n: number, w: number, h: number, frames: number, setup: (ns: Body[]) => void]> = [
    ['a working library, 300 frames', 300, 900, 600, 300, () => {}],
    ['a crowded small surface', 300, 120, 90, 120, () => {}],
    [
      'held nodes, and one dragged outside the margin',
      300,
      900,
      600,
      200,
      (ns) => {
        ns[0].dragging = true;
        ns[5].dragging = true;
        ns[7].x = -50; // released outside: put back inside at the next frame
        ns[8].x = ns[9].x;
        ns[8].y = ns[9].y; // two nodes on one spot do not push each other
        ns[10].vx = 400; // one fast node: the cells searched widen as it moves
      },
    ],
    ['a surface narrower than both margins', 300, 15, 400, 50, () => {}],
    ['a surface without size', 300, 0, 0, 5, () => {}],
    ['few nodes (the plain pass)', 40, 500, 400, 200, () => {}],
  ];
  for (const [name, n, w, h, frames, setup] of cases) {
    const ls = links.filter((l) => l.target < n);
    const plain = layout(n, w, h, frames);
    setup(plain);
    for (let f = 0; f < frames; f++) {
      // From the same state each frame, so rounding differences cannot grow.
      const ours = plain.map((b) => ({ ...b }));
      stepFrame(ours, ls, w, h);
      plainFrame(plain, ls, w, h);
      assert.ok(close(ours, plain), `${name}, frame ${f}`);
    }
  }
});

test('cooling: a layout comes to rest, stays at rest, and warms again', () => {
  const papers = workingLibrary(500, 4);
  const links = buildLinks(papers, wikiConcepts, { author: true, year: false, concept: true });
  const nodes = layout(papers.length, 1000, 700, 4);
  const c: Cooling = { heat: 1 };
  let frames = 0;
  let fastest = Infinity;
  while (!settled(c, fastest) && frames < 2000) {
    fastest = stepFrame(nodes, links, 1000, 700, c.heat);
    cool(c);
    frames++;
  }
  assert.ok(frames < 600, `settled after ${frames} frames`);
  // Settled: a further frame moves nothing noticeably.
  const before = nodes.map((b) => ({ ...b }));
  stepFrame(nodes, links, 1000, 700, c.heat);
  assert.ok(nodes.every((b, i) => Math.abs(b.x - before[i].x) < 0.05 && Math.abs(b.y - before[i].y) < 0.05));

  const cases: Array<[from: number, to: number | undefined, after: number]> = [
    [0, undefined, WARM],
    [0, 1, 1],
    [0.8, undefined, 0.8],
  ];
  for (const [from, to, after] of cases) {
    const h: Cooling = { heat: from };
    warm(h, to);
    assert.equal(h.heat, after, `warm from ${from}`);
  }
  const h: Cooling = { heat: COLD * 1.01 };
  cool(h);
  assert.equal(h.heat, 0, 'below the cold mark the heat is nought');
  assert.equal(settled({ heat: 0.2 }, 0), false, 'a warm layout is not settled');
});

test('a cold layout exerts no force: only the damping acts', () => {
  const ns: Body[] = [
    { x: 100, y: 100, vx: 1, vy: 0, dragging: false },
    { x: 110, y: 100, vx: 0, vy: 0, dragging: false },
  ];
  stepFrame(ns, [{ source: 0, target: 1, rel: 'Year' }], 1000, 1000, 0);
  assert.deepEqual(
    ns.map((b) => [b.x, b.vx]),
    [
      [100.9, 0.9],
      [110, 0],
    ],
  );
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
