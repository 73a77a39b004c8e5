import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stepFrame, type Body } from './graph-physics.ts';
import { buildLinks, type GraphLink } from './graph-model.ts';
import { wikiConcepts } from '../library/wiki-links.ts';
import { seeded } from '../bench/library-search.corpus.ts';
import { workingLibrary } from '../bench/graph.corpus.ts';

// The motion exactly as first described, kept here as the reference.
function plainFrame(nodes: Body[], links: GraphLink[], width: number, height: number): void {
  links.forEach((l) => {
    const s = nodes[l.source];
    const t = nodes[l.target];
    const dx = t.x - s.x;
    const dy = t.y - s.y;
    const d = Math.sqrt(dx * dx + dy * dy);
    if (d > 100) {
      s.vx += dx * 0.001;
      s.vy += dy * 0.001;
      t.vx -= dx * 0.001;
      t.vy -= dy * 0.001;
    } else if (d < 50) {
      s.vx -= dx * 0.001;
      s.vy -= dy * 0.001;
      t.vx += dx * 0.001;
      t.vy += dy * 0.001;
    }
  });
  nodes.forEach((n) => {
    if (n.dragging) return;
    nodes.forEach((o) => {
      if (n === o) return;
      const dx = n.x - o.x;
      const dy = n.y - o.y;
      const dist = Math.sqrt(dx * dx + dy * dy);
      if (dist > 0 && dist < 100) {
        n.vx += (dx / dist) * 0.5;
        n.vy += (dy / dist) * 0.5;
      }
    });
    n.vx *= 0.9;
    n.vy *= 0.9;
    n.x += n.vx;
    n.y += n.vy;
    if (n.x < 10) {
      n.x = 10;
      n.vx = 0;
    }
    if (n.x > width - 10) {
      n.x = width - 10;
      n.vx = 0;
    }
    if (n.y < 10) {
      n.y = 10;
      n.vy = 0;
    }
    if (n.y > height - 10) {
      n.y = height - 10;
      n.vy = 0;
    }
  });
}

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
