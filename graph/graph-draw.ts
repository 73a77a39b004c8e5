// Drawing one frame of the graph. Links are stroked in batches of about a
// thousand and nodes filled as one path per colour, not one stroke or fill
// each: a library of a thousand Papers holds tens of thousands of links, and
// a stroke per link costs over a hundred milliseconds a frame. (The engine
// blends the lines of one batch as it blends separate strokes: the benchmark
// finds the pixels identical.)

import { firstChars, type GraphLink, type GraphNode } from './graph-model.ts';
import { withoutDirectionControls } from '../workspace/direction-controls.ts';

const NODE_RADIUS = 6;
const WIKI_COLOR = '#f59e0b';
const LINK_BATCH = 1024;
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
}

function fieldText(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

/** Draws the links as two paths and the nodes as one path per colour, then labels and marks. */
export function draw(b: Scene, light: boolean): void {
  const { ctx, nodes, links, scale } = b;
  ctx.setTransform(b.dpr, 0, 0, b.dpr, 0, 0);
  ctx.clearRect(0, 0, b.width, b.height);
  ctx.setTransform(b.dpr * scale, 0, 0, b.dpr * scale, b.dpr * b.ox, b.dpr * b.oy);
  ctx.lineWidth = 1 / scale;

  // Links in batches: one stroke per batch rather than per link; a batch
  // small enough that the engine's work per path stays cheap.
  const plainColor = light ? 'rgba(0,0,0,0.14)' : 'rgba(255,255,255,0.1)';
  let plain = new Path2D();
  let wiki: Path2D | null = null;
  let inBatch = 0;
  for (let k = 0; k < links.length; k++) {
    const l = links[k];
    const s = nodes[l.source];
    const t = nodes[l.target];
    if (l.rel === 'WikiLink') {
      wiki ??= new Path2D();
      wiki.moveTo(s.x, s.y);
      wiki.lineTo(t.x, t.y);
      continue;
    }
    plain.moveTo(s.x, s.y);
    plain.lineTo(t.x, t.y);
    if (++inBatch === LINK_BATCH) {
      ctx.strokeStyle = plainColor;
      ctx.stroke(plain);
      plain = new Path2D();
      inBatch = 0;
    }
  }
  ctx.strokeStyle = plainColor;
  if (inBatch) ctx.stroke(plain);
  // Wiki-links on top, so the amber stays readable in dense areas.
  if (wiki) {
    ctx.strokeStyle = WIKI_COLOR;
    ctx.stroke(wiki);
  }

  const byColor = new Map<string, Path2D>();
  for (const n of nodes) {
    let p = byColor.get(n.color);
    if (!p) byColor.set(n.color, (p = new Path2D()));
    p.moveTo(n.x + NODE_RADIUS, n.y);
    p.arc(n.x, n.y, NODE_RADIUS, 0, Math.PI * 2);
  }
  for (const [color, p] of byColor) {
    ctx.fillStyle = color;
    ctx.fill(p);
  }

  // Labels start 10 px right of their node and run rightwards, Persian ones too.
  ctx.fillStyle = light ? '#57534e' : '#aaa';
  ctx.textAlign = 'left';
  ctx.direction = 'ltr';
  let font = '';
  for (let i = 0; i < nodes.length; i++) {
    const want = b.persian[i] ? '10px Vazirmatn, sans-serif' : '10px sans-serif';
    if (want !== font) ctx.font = font = want;
    const n = nodes[i];
    ctx.fillText(n.label, n.x + 10, n.y + 3);
  }

  if (b.found.size) {
    ctx.strokeStyle = light ? '#b45309' : '#22d3ee';
    ctx.lineWidth = 2 / scale;
    const ring = new Path2D();
    for (const n of b.found) {
      ring.moveTo(n.x + NODE_RADIUS + 5, n.y);
      ring.arc(n.x, n.y, NODE_RADIUS + 5, 0, Math.PI * 2);
    }
    ctx.stroke(ring);
  }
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
