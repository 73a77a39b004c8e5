// The graph view: the library as a live force-directed graph.
//
// One graph at a time. A build reads the store, then replaces the previous
// build whole: its frame loop is cancelled and its listeners removed (one
// AbortController per build). Builds may overlap (Refresh pressed quickly);
// only the newest one started is installed. The frame loop runs only while
// the view is shown; a hidden view draws nothing, and entering the view again
// builds anew.
//
// Each frame moves the nodes (graph-physics.ts) and draws them (graph-draw.ts).
//
// Pointer: press on a node holds it; moving drags it; releasing without
// having moved opens its Paper (unless concept path mode was on at the
// press). A released node keeps still: its velocity is zeroed, since the
// spring forces it gathered while held would otherwise fling it away. Press
// on empty space pans; the wheel zooms around the pointer.

import { debugLog, nav, nextTask, onPapersChanged, readAllPapers, showToast, fieldText, type Paper } from '../workspace/index.ts';
import { loadLibDetail, wikiConcepts } from '../library/index.ts';
import { appendToDraft } from '../writing/index.ts';
import { linkBuilder, makeNodes, PICKED_COLOR, type GraphLink, type GraphNode } from './graph-model.ts';
import { draw, PERSIAN } from './graph-draw.ts';
import { stepFrame } from './graph-physics.ts';
import { buildInsight } from './graph-insight.ts';

const HIT_RADIUS = 10;
const EMPTY_MESSAGE = 'Add papers to library to see the graph.';
const MIN_SCALE = 0.2;
const MAX_SCALE = 5;
// Longest stretch of link building before the window gets a turn.
const LINK_SLICE_MS = 12;

interface Build {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
  view: HTMLElement;
  width: number;
  height: number;
  dpr: number;
  nodes: GraphNode[];
  links: GraphLink[];
  persian: Uint8Array;
  raf: number;
  stop: AbortController;
  held: GraphNode | null;
  moved: boolean;
  pathAtPress: boolean;
  pressAt: { x: number; y: number };
  panFrom: { x: number; y: number; ox: number; oy: number } | null;
  scale: number;
  ox: number;
  oy: number;
  hover: GraphNode | null;
  found: Set<GraphNode>;
}

let current: Build | null = null;
let generation = 0;
// Concept path mode outlives builds: picks made before a rebuild still count.
let pathMode = false;
let picked: Array<{ id: string; title: string }> = [];
let findText = '';
let wired = false;

function viewEl(): HTMLElement | null {
  return document.getElementById('view-nexus');
}

function canvasEl(): HTMLCanvasElement | null {
  return document.querySelector<HTMLCanvasElement>('#view-nexus canvas');
}

function shown(view: HTMLElement): boolean {
  return view.isConnected && !view.classList.contains('hidden');
}

/** Ends a build: no more frames, no more listeners. */
function endBuild(b: Build | null): void {
  if (!b) return;
  cancelAnimationFrame(b.raf);
  b.raf = 0;
  b.stop.abort();
}

/** Sizes the drawing surface to its area; returns its size in CSS pixels. */
function sizeSurface(canvas: HTMLCanvasElement): { width: number; height: number; dpr: number } {
  const area = canvas.parentElement ?? canvas;
  const width = Math.max(0, Math.floor(area.clientWidth));
  const height = Math.max(0, Math.floor(area.clientHeight));
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * dpr);
  canvas.height = Math.round(height * dpr);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  return { width, height, dpr };
}

function drawEmpty(canvas: HTMLCanvasElement, width: number, height: number, dpr: number): void {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const style = getComputedStyle(canvas);
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = style.getPropertyValue('--text-sec').trim() || '#a1a1aa';
  ctx.font = `16px ${style.getPropertyValue('--font-ui').trim() || 'sans-serif'}`;
  ctx.textAlign = 'center';
  ctx.direction = 'ltr';
  ctx.fillText(EMPTY_MESSAGE, width / 2, height / 2);
}

/**
 * Builds the graph of the library and starts its motion. `keep` gives
 * positions to keep for Papers already shown (a store change while the
 * graph is on screen); a build of its own starts from random positions.
 */
export async function initGraph(keep?: Map<string, { x: number; y: number }>): Promise<void> {
  const mine = ++generation;
  const papers = await readAllPapers();
  if (mine !== generation) return;
  const view = viewEl();
  const canvas = canvasEl();
  endBuild(current);
  current = null;
  if (!view || !canvas) return;
  const { width, height, dpr } = sizeSurface(canvas);
  if (papers.length === 0) {
    drawEmpty(canvas, width, height, dpr);
    return;
  }
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const nodes = makeNodes(papers, (p) => keep?.get(p.id) ?? { x: Math.random() * width, y: Math.random() * height });
  // Linked in slices, so a large library never holds the window still.
  const builder = linkBuilder(papers, wikiConcepts);
  let sliceStart = performance.now();
  while (!builder.run(() => performance.now() - sliceStart > LINK_SLICE_MS)) {
    await nextTask();
    if (mine !== generation) return;
    sliceStart = performance.now();
  }
  const links = builder.links;
  const persian = new Uint8Array(nodes.length);
  nodes.forEach((n, i) => (persian[i] = PERSIAN.test(n.label) ? 1 : 0));
  if (persian.includes(1)) void document.fonts?.load('10px Vazirmatn', 'ب').catch(() => undefined);
  const b: Build = {
    canvas,
    ctx,
    view,
    width,
    height,
    dpr,
    nodes,
    links,
    persian,
    raf: 0,
    stop: new AbortController(),
    held: null,
    moved: false,
    pathAtPress: false,
    pressAt: { x: 0, y: 0 },
    panFrom: null,
    scale: 1,
    ox: 0,
    oy: 0,
    hover: null,
    found: new Set(),
  };
  current = b;
  markFound(b);
  listen(b);
  b.raf = requestAnimationFrame(() => frame(b));
}

function frame(b: Build): void {
  if (current !== b) return;
  if (!shown(b.view)) {
    b.raf = 0;
    return;
  }
  stepFrame(b.nodes, b.links, b.width, b.height);
  draw(b, document.body.classList.contains('manuscript-mode'));
  b.raf = requestAnimationFrame(() => frame(b));
}

// ---- pointer -------------------------------------------------------------------

function toGraph(b: Build, e: MouseEvent): { sx: number; sy: number; x: number; y: number } {
  const r = b.canvas.getBoundingClientRect();
  const sx = e.clientX - r.left;
  const sy = e.clientY - r.top;
  return { sx, sy, x: (sx - b.ox) / b.scale, y: (sy - b.oy) / b.scale };
}

/** The first node, in node order, whose centre is closer than 10 px (on screen) to the point. */
function nodeAt(b: Build, x: number, y: number): GraphNode | null {
  const r = HIT_RADIUS / b.scale;
  for (const n of b.nodes) {
    const dx = n.x - x;
    const dy = n.y - y;
    if (Math.sqrt(dx * dx + dy * dy) < r) return n;
  }
  return null;
}

function release(b: Build): void {
  const n = b.held;
  if (n) {
    n.dragging = false;
    n.vx = 0;
    n.vy = 0;
  }
  b.held = null;
  b.moved = false;
  b.panFrom = null;
}

function listen(b: Build): void {
  const opts = { signal: b.stop.signal };
  const c = b.canvas;
  c.addEventListener(
    'mousedown',
    (e) => {
      if (e.button !== 0) return;
      const p = toGraph(b, e);
      const n = nodeAt(b, p.x, p.y);
      if (!n) {
        b.panFrom = { x: p.sx, y: p.sy, ox: b.ox, oy: b.oy };
        return;
      }
      e.preventDefault();
      b.held = n;
      n.dragging = true;
      b.moved = false;
      b.pressAt = { x: p.sx, y: p.sy };
      b.pathAtPress = pathMode;
      if (pathMode) pick(n);
    },
    opts,
  );
  c.addEventListener(
    'mousemove',
    (e) => {
      const p = toGraph(b, e);
      if (b.held) {
        b.held.x = p.x;
        b.held.y = p.y;
        if (p.sx !== b.pressAt.x || p.sy !== b.pressAt.y) b.moved = true;
      } else if (b.panFrom) {
        b.ox = b.panFrom.ox + p.sx - b.panFrom.x;
        b.oy = b.panFrom.oy + p.sy - b.panFrom.y;
      } else {
        b.hover = nodeAt(b, p.x, p.y);
        c.style.cursor = b.hover ? 'pointer' : '';
      }
    },
    opts,
  );
  c.addEventListener(
    'mouseup',
    () => {
      const n = b.held;
      const open = n !== null && !b.moved && !b.pathAtPress;
      release(b);
      if (open) {
        nav('library');
        void loadLibDetail(n.id);
      }
    },
    opts,
  );
  c.addEventListener(
    'mouseleave',
    () => {
      release(b);
      b.hover = null;
      c.style.cursor = '';
    },
    opts,
  );
  c.addEventListener(
    'wheel',
    (e) => {
      e.preventDefault();
      const p = toGraph(b, e);
      const scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, b.scale * Math.exp(-e.deltaY * 0.0015)));
      // Keep the point under the pointer where it is.
      b.ox = p.sx - p.x * scale;
      b.oy = p.sy - p.y * scale;
      b.scale = scale;
    },
    { ...opts, passive: false },
  );
  c.addEventListener(
    'dblclick',
    (e) => {
      if (nodeAt(b, toGraph(b, e).x, toGraph(b, e).y)) return;
      b.scale = 1;
      b.ox = 0;
      b.oy = 0;
    },
    opts,
  );
}

// ---- concept path mode ------------------------------------------------------------

function pick(n: GraphNode): void {
  picked.push({ id: n.id, title: n.title });
  n.color = PICKED_COLOR;
  showToast(`Selected: ${n.title}`);
  if (picked.length < 2) return;
  const [first, second] = picked;
  const sent = appendToDraft(buildInsight(document, first.title, second.title));
  if (sent) showToast('Concept Path sent to Zodavezi Writer!');
  else {
    showToast('Concept Path not sent: the writer\u2019s draft is not available.');
    debugLog('Concept Path not sent: no draft to append to.', 'warn');
  }
  pathMode = false;
  picked = [];
  void initGraph();
}

/** Switches concept path mode on: the next two nodes pressed are sent to the draft. */
export function startPathMode(): void {
  pathMode = true;
  picked = [];
  showToast('Path Mode Active: Select two nodes to find a concept path.');
  void initGraph();
}

// ---- find -----------------------------------------------------------------------

function markFound(b: Build): void {
  b.found.clear();
  const q = findText.trim().toLocaleLowerCase();
  if (q === '') return;
  for (const n of b.nodes) {
    const p: Paper = n.fullData;
    if (fieldText(p.title).toLocaleLowerCase().includes(q) || fieldText(p.author).toLocaleLowerCase().includes(q)) b.found.add(n);
  }
}

function showFound(): void {
  const out = document.getElementById('nexusFound');
  if (!out) return;
  out.textContent =
    findText.trim() === '' || !current ? '' : current.found.size === 1 ? '1 match' : `${current.found.size} matches`;
}

/** Wires the view's buttons, the find box and the store's change events (once). */
export function wireGraphView(): void {
  if (wired) return;
  wired = true;
  document.getElementById('nexusRefresh')?.addEventListener('click', () => void initGraph());
  document.getElementById('nexusPathMode')?.addEventListener('click', () => startPathMode());
  const find = document.getElementById('nexusFind') as HTMLInputElement | null;
  find?.addEventListener('input', () => {
    findText = find.value;
    if (current) markFound(current);
    showFound();
  });
  // Store changes redraw a graph on screen, keeping the places of the Papers already there.
  let queued = false;
  onPapersChanged(() => {
    const view = viewEl();
    if (queued || !view || !shown(view)) return;
    queued = true;
    setTimeout(() => {
      queued = false;
      if (!shown(view)) return;
      const keep = new Map<string, { x: number; y: number }>();
      for (const n of current?.nodes ?? []) keep.set(n.id, { x: n.x, y: n.y });
      void initGraph(keep).then(showFound);
    }, 50);
  });
}
