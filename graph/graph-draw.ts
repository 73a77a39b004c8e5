// Drawing one frame of the graph. Only what lies in view is drawn: links are
// stroked in batches per kind (about a thousand lines to a path) and nodes
// filled as one path per colour, not one stroke or fill each; labels are
// drawn only where they can be read (few nodes in view, or zoomed in). A
// node's size follows its number of links.

import { firstChars, type GraphLink, type GraphNode, type Relation } from './graph-model.ts';
import { withoutDirectionControls } from '../workspace/direction-controls.ts';

const WIKI_COLOR = '#f59e0b';
const LINK_BATCH = 1024;
/** Labels are drawn when at most this many nodes are in view… */
export const LABELS_UP_TO = 200;
/** …or from this zoom on. */
export const LABEL_ZOOM = 1.5;
export const PERSIAN = /[\u0600-\u06FF\u0750-\u077F\uFB50-\uFDFF\uFE70-\uFEFF]/;

/** What a frame draws: the surface, the nodes and links, the view's zoom and pan, and the marks. */
export interface Scene {
  ctx: CanvasRenderingContext2D;
  width: number;
  height: number;
  dpr: number;
  nodes: GraphNode[];
  links: GraphLink[];
  /** 1 for a node whose label is in Persian script. */
  persian: Uint8Array;
  scale: number;
  ox: number;
  oy: number;
  hover: GraphNode | null;
  found: Set<GraphNode>;
  /** The node whose neighbours are shown, ringed. */
  focus: GraphNode | null;
}

// Circle stamps by colour and size in device pixels (to a quarter pixel).
const stamps = new Map<string, HTMLCanvasElement>();

function stampOf(color: string, radius: number): HTMLCanvasElement {
  const r = Math.max(0.5, Math.round(radius * 4) / 4);
  const key = `${color} ${r}`;
  let c = stamps.get(key);
  if (!c) {
    // Zooming makes new sizes: keep the cache from growing without end.
    if (stamps.size > 256) stamps.clear();
    c = document.createElement('canvas');
    // An even size, so the centre lies on a pixel corner and a whole-pixel position centres it.
    const side = 2 * Math.ceil(r + 1);
    c.width = side;
    c.height = side;
    const g = c.getContext('2d');
    if (g) {
      g.fillStyle = color;
      g.beginPath();
      g.arc(side / 2, side / 2, r, 0, Math.PI * 2);
      g.fill();
    }
    stamps.set(key, c);
  }
  return c;
}

function fieldText(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

// Author links a little stronger than year links: a shared name says more than a shared year.
function linkColor(rel: Relation, light: boolean): string {
  if (rel === 'WikiLink') return WIKI_COLOR;
  if (rel === 'Author') return light ? 'rgba(0,0,0,0.2)' : 'rgba(255,255,255,0.16)';
  return light ? 'rgba(0,0,0,0.09)' : 'rgba(255,255,255,0.07)';
}

// Year links first, wiki-links last, so the amber stays readable in dense areas.
const LINK_ORDER: readonly Relation[] = ['Year', 'Author', 'WikiLink'];

/** Draws the links in view in batches per kind, the nodes as one path per colour, then labels and marks. */
export function draw(b: Scene, light: boolean): void {
  const { ctx, nodes, links, scale } = b;
  ctx.setTransform(b.dpr, 0, 0, b.dpr, 0, 0);
  ctx.clearRect(0, 0, b.width, b.height);
  ctx.setTransform(b.dpr * scale, 0, 0, b.dpr * scale, b.dpr * b.ox, b.dpr * b.oy);
  ctx.lineWidth = 1 / scale;
  // The part of the graph in view, in graph coordinates.
  const left = -b.ox / scale;
  const top = -b.oy / scale;
  const right = left + b.width / scale;
  const bottom = top + b.height / scale;

  for (const rel of LINK_ORDER) {
    ctx.strokeStyle = linkColor(rel, light);
    let path = new Path2D();
    let inBatch = 0;
    for (let k = 0; k < links.length; k++) {
      const l = links[k];
      if (l.rel !== rel) continue;
      const s = nodes[l.source];
      const t = nodes[l.target];
      if (Math.max(s.x, t.x) < left || Math.min(s.x, t.x) > right || Math.max(s.y, t.y) < top || Math.min(s.y, t.y) > bottom)
        continue;
      path.moveTo(s.x, s.y);
      path.lineTo(t.x, t.y);
      if (++inBatch === LINK_BATCH) {
        ctx.stroke(path);
        path = new Path2D();
        inBatch = 0;
      }
    }
    if (inBatch) ctx.stroke(path);
  }

  // Nodes as stamps of a circle drawn once per colour and size: the engine
  // fills a circle path slowly (WebKitGTK takes over 50 ms for 2,000 of them)
  // and copies a small image at a whole pixel fast.
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  const k = b.dpr * scale;
  const inView: number[] = [];
  for (let i = 0; i < nodes.length; i++) {
    const n = nodes[i];
    const r = n.radius;
    if (n.x + r < left || n.x - r > right || n.y + r < top || n.y - r > bottom) continue;
    inView.push(i);
    const stamp = stampOf(n.color, r * k);
    ctx.drawImage(
      stamp,
      Math.round((n.x * scale + b.ox) * b.dpr) - stamp.width / 2,
      Math.round((n.y * scale + b.oy) * b.dpr) - stamp.height / 2,
    );
  }
  ctx.setTransform(b.dpr * scale, 0, 0, b.dpr * scale, b.dpr * b.ox, b.dpr * b.oy);

  // Labels start right of their node and run rightwards, Persian ones too.
  if (inView.length <= LABELS_UP_TO || scale >= LABEL_ZOOM) {
    ctx.fillStyle = light ? '#57534e' : '#aaa';
    ctx.textAlign = 'left';
    ctx.direction = 'ltr';
    let font = '';
    for (const i of inView) {
      const want = b.persian[i] ? '10px Vazirmatn, sans-serif' : '10px sans-serif';
      if (want !== font) ctx.font = font = want;
      const n = nodes[i];
      ctx.fillText(n.label, n.x + n.radius + 4, n.y + 3);
    }
  }

  const ring = (set: Iterable<GraphNode>, color: string): void => {
    const path = new Path2D();
    let any = false;
    for (const n of set) {
      const r = n.radius + 5;
      path.moveTo(n.x + r, n.y);
      path.arc(n.x, n.y, r, 0, Math.PI * 2);
      any = true;
    }
    if (!any) return;
    ctx.strokeStyle = color;
    ctx.lineWidth = 2 / scale;
    ctx.stroke(path);
  };
  if (b.found.size) ring(b.found, light ? '#b45309' : '#22d3ee');
  if (b.focus) ring([b.focus], light ? '#7c3aed' : '#e879f9');
  if (b.hover) drawTitleTip(b, b.hover, light);
}

// The full title of the node under the pointer, in a box beside it (screen size, whatever the zoom).
function drawTitleTip(b: Scene, n: GraphNode, light: boolean): void {
  const { ctx } = b;
  const full = withoutDirectionControls(fieldText(n.fullData.title)) || 'Untitled';
  const text = full.length > 90 ? firstChars(full, 90) + '…' : full;
  const fa = PERSIAN.test(text);
  ctx.setTransform(b.dpr, 0, 0, b.dpr, 0, 0);
  ctx.font = fa ? '12px Vazirmatn, sans-serif' : '12px Inter, sans-serif';
  ctx.direction = fa ? 'rtl' : 'ltr';
  ctx.textAlign = 'left';
  const w = ctx.measureText(text).width + 12;
  const sx = n.x * b.scale + b.ox;
  const sy = n.y * b.scale + b.oy;
  let x = sx + 12;
  if (x + w > b.width) x = Math.max(0, sx - 12 - w);
  const y = Math.max(0, sy - 30);
  ctx.fillStyle = light ? '#ffffff' : '#18181b';
  ctx.strokeStyle = light ? '#dcd6cc' : '#3f3f46';
  ctx.lineWidth = 1;
  ctx.fillRect(x, y, w, 20);
  ctx.strokeRect(x + 0.5, y + 0.5, w - 1, 19);
  ctx.fillStyle = light ? '#292524' : '#e4e4e7';
  ctx.fillText(text, x + 6, y + 14);
  ctx.direction = 'ltr';
}
