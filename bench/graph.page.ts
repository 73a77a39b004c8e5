// Runs inside the Workspace page (the runner injects it): times the graph's
// link building and its frames, each beside the form first described
// (every pair compared; one stroke and one fill per link and node).

import { searchResultsLibrary, workingLibrary } from './graph.corpus.ts';
import { buildLinks, buildLinksPairwise, makeNodes, type GraphLink, type GraphNode } from '../graph/graph-model.ts';
import { stepFrame } from '../graph/graph-physics.ts';
import { draw, PERSIAN, type Scene } from '../graph/graph-draw.ts';
import { wikiConcepts } from '../library/wiki-links.ts';
import { seeded } from './library-search.corpus.ts';
import { plainFrame } from './graph.reference.ts';
import type { Paper } from '../workspace/paper.ts';

const CORPORA: Record<string, (n: number) => Paper[]> = {
  search: (n) => searchResultsLibrary(n),
  working: (n) => workingLibrary(n),
};

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function sameLinks(a: GraphLink[], b: GraphLink[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i].source !== b[i].source || a[i].target !== b[i].target || a[i].rel !== b[i].rel) return false;
  }
  return true;
}

/** Link building at `n` Papers of `corpus`: pairwise once, bucketed (median of 5), and whether the lists are identical. */
function links(corpus: string, n: number) {
  const papers = CORPORA[corpus](n);
  let t = performance.now();
  const plain = buildLinksPairwise(papers, wikiConcepts);
  const pairwiseMs = performance.now() - t;
  const times: number[] = [];
  let ours: GraphLink[] = [];
  for (let k = 0; k < 5; k++) {
    t = performance.now();
    ours = buildLinks(papers, wikiConcepts);
    times.push(performance.now() - t);
  }
  const rels: Record<string, number> = { Author: 0, Year: 0, WikiLink: 0 };
  for (const l of ours) rels[l.rel]++;
  return {
    n,
    links: ours.length,
    rels,
    pairwiseMs,
    oursMs: median(times),
    oursMaxMs: Math.max(...times),
    identical: sameLinks(plain, ours),
  };
}

// ---- frames --------------------------------------------------------------------------

// One stroke per link and one fill and label per node, in order.
function plainDraw(ctx: CanvasRenderingContext2D, nodes: GraphNode[], links: GraphLink[], width: number, height: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.lineWidth = 1;
  for (const l of links) {
    const s = nodes[l.source];
    const t = nodes[l.target];
    ctx.beginPath();
    ctx.moveTo(s.x, s.y);
    ctx.lineTo(t.x, t.y);
    ctx.strokeStyle = l.rel === 'WikiLink' ? '#f59e0b' : 'rgba(255,255,255,0.1)';
    ctx.stroke();
  }
  ctx.font = '10px sans-serif';
  for (const n of nodes) {
    ctx.beginPath();
    ctx.arc(n.x, n.y, 6, 0, Math.PI * 2);
    ctx.fillStyle = n.color;
    ctx.fill();
    ctx.fillStyle = '#aaa';
    ctx.fillText(n.label, n.x + 10, n.y + 3);
  }
}

function surface(width: number, height: number): CanvasRenderingContext2D {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  c.style.cssText = 'position:fixed;left:0;top:0;opacity:0;pointer-events:none';
  document.body.append(c);
  return c.getContext('2d')!;
}

// A pixel read makes the engine finish drawing, so the time includes rasterizing.
const flush = (ctx: CanvasRenderingContext2D) => ctx.getImageData(0, 0, 1, 1);

function layout(papers: Paper[], width: number, height: number): GraphNode[] {
  const rnd = seeded(5);
  return makeNodes(papers, () => ({ x: rnd() * width, y: rnd() * height }));
}

/**
 * Frame work at `n` Papers on a surface of the graph area's size: motion and
 * drawing, as first described and as built, on the same positions; positions
 * after all frames compared; the share of pixels that differ between the two
 * drawings of one frame.
 */
function frames(corpus: string, n: number, count: number, width: number, height: number, settle: number) {
  const papers = CORPORA[corpus](n);
  const links = buildLinks(papers, wikiConcepts);
  const a = layout(papers, width, height);
  const b = layout(papers, width, height);
  // From a fresh random layout links span the surface; a few seconds later
  // they have pulled together. `settle` frames of motion alone come first.
  for (let f = 0; f < settle; f++) {
    stepFrame(a, links, width, height);
    stepFrame(b, links, width, height);
  }
  const ctxA = surface(width, height);
  const ctxB = surface(width, height);
  const persian = new Uint8Array(b.length);
  b.forEach((node, i) => (persian[i] = PERSIAN.test(node.label) ? 1 : 0));
  const scene: Scene = {
    ctx: ctxB,
    width,
    height,
    dpr: 1,
    nodes: b,
    links,
    persian,
    scale: 1,
    ox: 0,
    oy: 0,
    hover: null,
    found: new Set(),
    focus: null,
  };
  const plain = { physics: [] as number[], draw: [] as number[] };
  const ours = { physics: [] as number[], draw: [] as number[] };
  for (let f = 0; f < count; f++) {
    let t = performance.now();
    plainFrame(a, links, width, height);
    plain.physics.push(performance.now() - t);
    t = performance.now();
    plainDraw(ctxA, a, links, width, height);
    flush(ctxA);
    plain.draw.push(performance.now() - t);
    t = performance.now();
    stepFrame(b, links, width, height);
    ours.physics.push(performance.now() - t);
    t = performance.now();
    draw(scene, false);
    flush(ctxB);
    ours.draw.push(performance.now() - t);
  }
  // The grid sums the pushes in another order: positions agree up to rounding, which grows over frames.
  const positionDiff = Math.max(...a.map((p, i) => Math.max(Math.abs(p.x - b[i].x), Math.abs(p.y - b[i].y))));
  const pa = ctxA.getImageData(0, 0, width, height).data;
  const pb = ctxB.getImageData(0, 0, width, height).data;
  let differ = 0;
  let differMore = 0;
  for (let i = 0; i < pa.length; i += 4) {
    const d = Math.max(
      Math.abs(pa[i] - pb[i]),
      Math.abs(pa[i + 1] - pb[i + 1]),
      Math.abs(pa[i + 2] - pb[i + 2]),
      Math.abs(pa[i + 3] - pb[i + 3]),
    );
    if (d > 0) differ++;
    if (d > 16) differMore++;
  }
  ctxA.canvas.remove();
  ctxB.canvas.remove();
  const m = (x: { physics: number[]; draw: number[] }) => ({
    physics: median(x.physics),
    draw: median(x.draw),
    frame: median(x.physics.map((p, i) => p + x.draw[i])),
  });
  return {
    n,
    links: links.length,
    plain: m(plain),
    ours: m(ours),
    positionDiff,
    pixelsDiffer: differ / (width * height),
    pixelsDifferMuch: differMore / (width * height),
  };
}

/** Seeds the store with `n` Papers of `corpus` (replacing what is there). */
async function seed(corpus: string, n: number): Promise<void> {
  const store = (
    window as unknown as {
      __lumeo: {
        bulkUpsertPapers(l: Paper[]): Promise<void>;
        readAllPapers(): Promise<readonly Paper[]>;
        deletePaper(id: string): Promise<void>;
      };
    }
  ).__lumeo;
  await store.bulkUpsertPapers(CORPORA[corpus](n));
}

/** Frame intervals of the running graph view over `ms` (the view must be shown). */
function liveFrames(ms: number): Promise<{ fps: number; medianMs: number; p90Ms: number; maxMs: number }> {
  return new Promise((resolve) => {
    const stamps: number[] = [];
    const start = performance.now();
    const tick = (t: number) => {
      stamps.push(t);
      if (t - start < ms) requestAnimationFrame(tick);
      else {
        const gaps = stamps
          .slice(1)
          .map((s, i) => s - stamps[i])
          .sort((x, y) => x - y);
        resolve({
          fps: (gaps.length * 1000) / (stamps[stamps.length - 1] - stamps[0]),
          medianMs: gaps[Math.floor(gaps.length / 2)],
          p90Ms: gaps[Math.floor(gaps.length * 0.9)],
          maxMs: gaps[gaps.length - 1],
        });
      }
    };
    requestAnimationFrame(tick);
  });
}

(window as unknown as { __bench: unknown }).__bench = { links, frames, seed, liveFrames };

/** Links alone, a stroke each and in batches as the view draws them, on one settled layout: best of `reps` interleaved runs each (a loaded machine inflates single runs). */
function linkMethods(corpus: string, n: number, reps: number, width: number, height: number) {
  const papers = CORPORA[corpus](n);
  const links = buildLinks(papers, wikiConcepts).filter((l) => l.rel !== 'WikiLink');
  const nodes = layout(papers, width, height);
  for (let f = 0; f < 300; f++) stepFrame(nodes, links, width, height);
  const ctx = surface(width, height);
  const each = () => {
    for (const l of links) {
      const s = nodes[l.source];
      const t = nodes[l.target];
      ctx.beginPath();
      ctx.moveTo(s.x, s.y);
      ctx.lineTo(t.x, t.y);
      ctx.strokeStyle = 'rgba(255,255,255,0.1)';
      ctx.stroke();
    }
  };
  const batched = () => {
    let p = new Path2D();
    let k = 0;
    ctx.strokeStyle = 'rgba(255,255,255,0.1)';
    for (const l of links) {
      const s = nodes[l.source];
      const t = nodes[l.target];
      p.moveTo(s.x, s.y);
      p.lineTo(t.x, t.y);
      if (++k === 1024) {
        ctx.stroke(p);
        p = new Path2D();
        k = 0;
      }
    }
    ctx.stroke(p);
  };
  const methods: Record<string, () => void> = { each, batched };
  const best: Record<string, number> = {};
  const shots: Record<string, Uint8ClampedArray> = {};
  for (let r = 0; r < reps; r++) {
    for (const [name, run] of Object.entries(methods)) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, width, height);
      ctx.lineWidth = 1;
      const t = performance.now();
      run();
      flush(ctx);
      best[name] = Math.min(best[name] ?? Infinity, performance.now() - t);
      if (r === 0) shots[name] = ctx.getImageData(0, 0, width, height).data;
    }
  }
  const differ = (a: Uint8ClampedArray, b: Uint8ClampedArray, over: number) => {
    let n = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(
        Math.abs(a[i] - b[i]),
        Math.abs(a[i + 1] - b[i + 1]),
        Math.abs(a[i + 2] - b[i + 2]),
        Math.abs(a[i + 3] - b[i + 3]),
      );
      if (d > over) n++;
    }
    return n / (width * height);
  };
  ctx.canvas.remove();
  return {
    links: links.length,
    best,
    differ: differ(shots.each, shots.batched, 0),
    differMuch: differ(shots.each, shots.batched, 16),
  };
}
(window as unknown as { __bench: Record<string, unknown> }).__bench.linkMethods = linkMethods;
