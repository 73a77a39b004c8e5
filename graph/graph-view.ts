// The graph view: the library as a force-directed graph that comes to rest.
//
// One graph at a time. A build reads the store, then replaces the previous
// build whole: its frame loop is cancelled and its listeners removed (one
// AbortController per build). Builds may overlap (Refresh pressed quickly);
// only the newest one started is installed. Entering the view again builds
// anew.
//
// Frames are asked for only while there is something to show: while the
// layout is still moving (graph-physics.ts cools it until it settles), while
// a node is dragged, and once after anything else changed the picture (pan,
// zoom, hover, find, theme). A settled graph costs nothing; a hidden view
// draws nothing. "Pause" stops the motion at once; a drag, a filter change
// or a library change warms the layout again.
//
// Filters choose the nodes shown (graph-filter.ts) and the link kinds; the
// links among the nodes shown are rebuilt in slices when they change, and the
// nodes keep their places.
//
// Pointer: press on a node (the nearest within reach) holds it; moving drags
// it; releasing without having moved opens its Paper (unless concept path
// mode was on at the press, or "Neighbours only" is on: then the node becomes
// the one whose neighbours are shown). A released node keeps still: its
// velocity is zeroed, since the spring forces it gathered while held would
// otherwise fling it away. Press on empty space pans; the wheel zooms around
// the pointer.

import {
  debugLog,
  nav,
  nextTask,
  onPapersChanged,
  readAllPapers,
  showToast,
  fieldText,
  STATUSES,
  type Paper,
} from '../workspace/index.ts';
import { loadLibDetail, wikiConcepts } from '../library/index.ts';
import { appendToDraft } from '../writing/index.ts';
import { linkBuilder, makeNodes, PICKED_COLOR, type GraphLink, type GraphNode } from './graph-model.ts';
import { draw, PERSIAN } from './graph-draw.ts';
import { cool, settled, stepFrame, warm, type Cooling } from './graph-physics.ts';
import { buildInsight } from './graph-insight.ts';
import { allTags, defaultFilter, keptPapers, neighbourhood, type GraphFilter } from './graph-filter.ts';
import { HIT_RADIUS, nearestNode, nodeRadius } from './graph-pick.ts';

const EMPTY_MESSAGE = 'Add papers to library to see the graph.';
const MIN_SCALE = 0.2;
const MAX_SCALE = 5;
// Longest stretch of link building before the window gets a turn.
const LINK_SLICE_MS = 12;
// Heat a filter or library change brings back: enough to make room, not a new layout.
const REFILTER_HEAT = 0.5;

interface Build {
  canvas: HTMLCanvasElement;
  ctx: CanvasRenderingContext2D;
  view: HTMLElement;
  width: number;
  height: number;
  dpr: number;
  papers: readonly Paper[];
  /** One node per Paper, shown or not, so a node keeps its place while filtered out. */
  all: GraphNode[];
  /** The nodes shown, and the links among them (by index into `nodes`). */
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
  focus: GraphNode | null;
  cooling: Cooling;
  /** The layout has come to rest: frames only when something else changes. */
  still: boolean;
  /** Newest filtering started; an older one that finishes late is dropped. */
  filtering: number;
}

let current: Build | null = null;
let generation = 0;
// Concept path mode outlives builds: picks made before a rebuild still count.
let pathMode = false;
let picked: Array<{ id: string; title: string }> = [];
let findText = '';
let wired = false;
let paused = false;
// The filters, set when the first graph is built (the year links' default depends on its size) and kept after.
let filter: GraphFilter | null = null;
let yearSwitched = false;
let neighboursOnly = false;
let focusId: string | null = null;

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
  showTags(papers);
  if (papers.length === 0) {
    drawEmpty(canvas, width, height, dpr);
    showCounts(null);
    return;
  }
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  if (!filter) filter = defaultFilter(papers.length);
  // Until the user sets the year switch, it follows the library's size.
  if (!yearSwitched) filter.kinds.year = defaultFilter(papers.length).kinds.year;
  showFilter(filter);
  const all = makeNodes(papers, (p) => keep?.get(p.id) ?? { x: Math.random() * width, y: Math.random() * height });
  if (all.some((n) => PERSIAN.test(n.label))) void document.fonts?.load('10px Vazirmatn', 'ب').catch(() => undefined);
  const b: Build = {
    canvas,
    ctx,
    view,
    width,
    height,
    dpr,
    papers,
    all,
    nodes: [],
    links: [],
    persian: new Uint8Array(0),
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
    focus: null,
    cooling: { heat: keep ? REFILTER_HEAT : 1 },
    still: false,
    filtering: 0,
  };
  if (!(await applyFilter(b, () => mine !== generation))) return;
  current = b;
  listen(b);
  wake(b);
}

/**
 * Chooses the nodes shown and links them, a slice at a time. Returns false
 * when `gone()` said the build was replaced meanwhile, or a newer filtering
 * started: nothing of this one is installed then.
 */
async function applyFilter(b: Build, gone: () => boolean): Promise<boolean> {
  const mine = ++b.filtering;
  const f = filter ?? defaultFilter(b.papers.length);
  const kept = keptPapers(b.papers, f);
  const papers = kept.map((i) => b.papers[i]);
  let nodes = kept.map((i) => b.all[i]);
  const builder = linkBuilder(papers, wikiConcepts, f.kinds);
  let sliceStart = performance.now();
  // Linked in slices, so a large library never holds the window still.
  while (!builder.run(() => performance.now() - sliceStart > LINK_SLICE_MS)) {
    await nextTask();
    if (gone() || mine !== b.filtering) return false;
    sliceStart = performance.now();
  }
  let links = builder.links;
  const centre = focusId === null ? -1 : nodes.findIndex((n) => n.id === focusId);
  b.focus = centre < 0 || !neighboursOnly ? null : nodes[centre];
  if (neighboursOnly && centre >= 0) {
    // Only the focus and its partners, links among them renumbered.
    const near = neighbourhood(links, centre);
    const index = new Int32Array(nodes.length).fill(-1);
    const sub: GraphNode[] = [];
    nodes.forEach((n, i) => {
      if (near.has(i)) {
        index[i] = sub.length;
        sub.push(n);
      }
    });
    links = links
      .filter((l) => index[l.source] >= 0 && index[l.target] >= 0)
      .map((l) => ({ source: index[l.source], target: index[l.target], rel: l.rel }));
    nodes = sub;
  }
  const degree = new Int32Array(nodes.length);
  for (const l of links) {
    degree[l.source]++;
    degree[l.target]++;
  }
  nodes.forEach((n, i) => (n.radius = nodeRadius(degree[i])));
  b.nodes = nodes;
  b.links = links;
  b.persian = Uint8Array.from(nodes, (n) => (PERSIAN.test(n.label) ? 1 : 0));
  if (b.hover && !nodes.includes(b.hover)) b.hover = null;
  markFound(b);
  showFound(b);
  showCounts(b);
  return true;
}

/** Filters changed: show the new selection, keeping every node's place, and let the layout adjust. */
function refilter(): void {
  const b = current;
  if (!b) return;
  void applyFilter(b, () => current !== b).then((done) => {
    if (!done) return;
    warm(b.cooling, REFILTER_HEAT);
    wake(b);
  });
}

/** Asks for frames again: the layout moves (unless paused) and is drawn. */
function wake(b: Build): void {
  b.still = false;
  redraw(b);
}

/** Asks for one frame, unless one is already on its way. */
function redraw(b: Build): void {
  if (current !== b || b.raf || !shown(b.view)) return;
  b.raf = requestAnimationFrame(() => frame(b));
}

// The motion runs in a task of its own after the frame is drawn, not inside
// the frame: keys and clicks that arrive meanwhile wait for the longer of the
// two, not for both.
let stepChannel: MessageChannel | null = null;
let stepQueued: Build | null = null;

function queueStep(b: Build): void {
  if (!stepChannel) {
    stepChannel = new MessageChannel();
    stepChannel.port1.onmessage = () => {
      const q = stepQueued;
      stepQueued = null;
      if (q) step(q);
    };
  }
  stepQueued = b;
  stepChannel.port2.postMessage(0);
}

function frame(b: Build): void {
  b.raf = 0;
  if (current !== b || !shown(b.view)) return;
  draw(b, document.body.classList.contains('manuscript-mode'));
  if (paused || b.still) return;
  queueStep(b);
}

function step(b: Build): void {
  if (current !== b || !shown(b.view) || paused || b.still) return;
  const fastest = stepFrame(b.nodes, b.links, b.width, b.height, b.cooling.heat);
  cool(b.cooling);
  if (settled(b.cooling, fastest) && !b.held) b.still = true;
  // Settled, the last positions still need their frame.
  redraw(b);
}

// ---- pointer -------------------------------------------------------------------

function toGraph(b: Build, e: MouseEvent): { sx: number; sy: number; x: number; y: number } {
  const r = b.canvas.getBoundingClientRect();
  const sx = e.clientX - r.left;
  const sy = e.clientY - r.top;
  return { sx, sy, x: (sx - b.ox) / b.scale, y: (sy - b.oy) / b.scale };
}

/** The node nearest to the point among those within reach (its radius, at least 10 px on screen). */
function nodeAt(b: Build, x: number, y: number): GraphNode | null {
  const i = nearestNode(b.nodes, x, y, HIT_RADIUS / b.scale);
  return i < 0 ? null : b.nodes[i];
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
        warm(b.cooling);
        wake(b);
      } else if (b.panFrom) {
        b.ox = b.panFrom.ox + p.sx - b.panFrom.x;
        b.oy = b.panFrom.oy + p.sy - b.panFrom.y;
        redraw(b);
      } else {
        const hover = nodeAt(b, p.x, p.y);
        if (hover !== b.hover) {
          b.hover = hover;
          c.style.cursor = hover ? 'pointer' : '';
          redraw(b);
        }
      }
    },
    opts,
  );
  c.addEventListener(
    'mouseup',
    () => {
      const n = b.held;
      const click = n !== null && !b.moved && !b.pathAtPress;
      release(b);
      if (!click) return;
      if (neighboursOnly) {
        focusOn(n);
        return;
      }
      focusId = n.id;
      nav('library');
      void loadLibDetail(n.id);
    },
    opts,
  );
  c.addEventListener(
    'mouseleave',
    () => {
      release(b);
      if (b.hover) {
        b.hover = null;
        redraw(b);
      }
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
      redraw(b);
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
      redraw(b);
    },
    opts,
  );
}

// ---- neighbours ------------------------------------------------------------------

function focusOn(n: GraphNode): void {
  focusId = n.id;
  refilter();
}

// ---- concept path mode ------------------------------------------------------------

/** A Paper's whole title as the draft names it. */
function fullTitle(p: Paper): string {
  return fieldText(p.title).trim() || 'Untitled';
}

function pick(n: GraphNode): void {
  picked.push({ id: n.id, title: fullTitle(n.fullData) });
  n.color = PICKED_COLOR;
  focusId = n.id;
  if (current) redraw(current);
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

function showFound(b: Build | null): void {
  const out = document.getElementById('nexusFound');
  if (!out) return;
  out.textContent = findText.trim() === '' || !b ? '' : b.found.size === 1 ? '1 match' : `${b.found.size} matches`;
}

// ---- controls ---------------------------------------------------------------------

function input(id: string): HTMLInputElement | null {
  return document.getElementById(id) as HTMLInputElement | null;
}

function select(id: string): HTMLSelectElement | null {
  return document.getElementById(id) as HTMLSelectElement | null;
}

function yearValue(v: string): number | null {
  const t = v.trim();
  if (t === '') return null;
  const y = Number(t);
  return Number.isFinite(y) ? Math.trunc(y) : null;
}

/** Puts the filters into the controls (the year switch's default depends on the library's size). */
function showFilter(f: GraphFilter): void {
  const set = (id: string, on: boolean) => {
    const el = input(id);
    if (el) el.checked = on;
  };
  set('nexusLinkAuthor', f.kinds.author);
  set('nexusLinkYear', f.kinds.year);
  set('nexusLinkConcept', f.kinds.concept);
}

/** Reads the controls into the filters. */
function readFilter(count: number): GraphFilter {
  const f = filter ?? defaultFilter(count);
  return {
    kinds: {
      author: input('nexusLinkAuthor')?.checked ?? f.kinds.author,
      year: input('nexusLinkYear')?.checked ?? f.kinds.year,
      concept: input('nexusLinkConcept')?.checked ?? f.kinds.concept,
    },
    tag: select('nexusTag')?.value ?? '',
    status: select('nexusStatus')?.value ?? '',
    yearFrom: yearValue(input('nexusYearFrom')?.value ?? ''),
    yearTo: yearValue(input('nexusYearTo')?.value ?? ''),
    search: input('nexusSearch')?.value ?? '',
  };
}

/** The tag filter's choices: the library's tags, keeping the one chosen. */
function showTags(papers: readonly Paper[]): void {
  const sel = select('nexusTag');
  if (!sel) return;
  const chosen = sel.value;
  const tags = allTags(papers);
  if (chosen !== '' && !tags.includes(chosen)) tags.unshift(chosen);
  const any = document.createElement('option');
  any.value = '';
  any.textContent = 'Any tag';
  sel.replaceChildren(
    any,
    ...tags.map((t) => {
      const o = document.createElement('option');
      o.value = t;
      o.textContent = t;
      return o;
    }),
  );
  sel.value = chosen;
}

function showCounts(b: Build | null): void {
  const out = document.getElementById('nexusShown');
  if (!out) return;
  if (!b) {
    out.textContent = '';
    return;
  }
  const n = (x: number) => x.toLocaleString('en-US');
  let text = `${n(b.nodes.length)} of ${n(b.papers.length)} Papers \u00b7 ${n(b.links.length)} links`;
  if (neighboursOnly)
    text += b.focus ? ` \u00b7 neighbours of \u201c${b.focus.title}\u201d` : ' \u00b7 press a node to show its neighbours';
  out.textContent = text;
}

function showPause(): void {
  const btn = document.getElementById('nexusPause');
  if (!btn) return;
  btn.textContent = paused ? 'Resume' : 'Pause';
  btn.setAttribute('aria-pressed', String(paused));
}

/** Wires the view's buttons, the find box, the filters and the store's change events (once). */
export function wireGraphView(): void {
  if (wired) return;
  wired = true;
  document.getElementById('nexusRefresh')?.addEventListener('click', () => void initGraph());
  document.getElementById('nexusPathMode')?.addEventListener('click', () => startPathMode());
  document.getElementById('nexusPause')?.addEventListener('click', () => {
    paused = !paused;
    showPause();
    if (!paused && current) {
      warm(current.cooling);
      wake(current);
    }
  });
  const find = input('nexusFind');
  find?.addEventListener('input', () => {
    findText = find.value;
    if (current) {
      markFound(current);
      redraw(current);
    }
    showFound(current);
  });
  const onFilter = () => {
    filter = readFilter(current?.papers.length ?? 0);
    refilter();
  };
  input('nexusLinkYear')?.addEventListener('change', () => (yearSwitched = true));
  for (const id of ['nexusLinkAuthor', 'nexusLinkYear', 'nexusLinkConcept', 'nexusTag', 'nexusStatus'])
    document.getElementById(id)?.addEventListener('change', onFilter);
  for (const id of ['nexusYearFrom', 'nexusYearTo', 'nexusSearch'])
    document.getElementById(id)?.addEventListener('input', onFilter);
  const neighbours = input('nexusNeighbours');
  neighbours?.addEventListener('change', () => {
    neighboursOnly = neighbours.checked;
    refilter();
  });
  const status = select('nexusStatus');
  if (status && status.options.length <= 1) {
    for (const s of STATUSES) {
      const o = document.createElement('option');
      o.value = s.value;
      o.textContent = s.label;
      status.append(o);
    }
  }
  // The theme's colours are drawn into the surface: a settled graph redraws when they change.
  new MutationObserver(() => current && redraw(current)).observe(document.body, { attributes: true, attributeFilter: ['class'] });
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
      for (const n of current?.all ?? []) keep.set(n.id, { x: n.x, y: n.y });
      void initGraph(keep);
    }, 50);
  });
}
