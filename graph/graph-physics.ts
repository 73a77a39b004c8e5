// One frame of the graph's motion, and the cooling that lets it come to rest.
//
// Links act as springs: longer than 100 px they pull their ends together,
// shorter than 50 px they push them apart (0.001 of the offset per frame), and
// in between they rest. Every node not held is pushed away from each node
// closer than 100 px with a fixed strength of 0.5, its velocity is damped by
// 0.9, it moves, and it is kept 10 px inside the surface. Nodes move one after
// another, so a node feels the positions the nodes before it reached in this
// same frame. A held node still gathers the link forces; it is not moved.
//
// Both forces are scaled by the layout's heat. A new layout starts at heat 1
// (the forces as above) and cools a little every frame; once it is cold and
// nothing moves any more the layout has settled and the frames stop. A drag,
// a filter change or a library change warms it again.
//
// The push looks only at the nodes in the grid cells around a node (cells as
// wide as the push's range), not at every node: the cost grows with the nodes
// and their close neighbours, not with the square of the nodes. The grid is
// filled from the positions at the start of the frame; since nodes move during
// the frame, the cells searched are widened by the farthest any node has moved
// so far, so no node within range is ever missed.

import type { GraphLink } from './graph-model.ts';

/** What a frame needs of a node. */
export interface Body {
  x: number;
  y: number;
  vx: number;
  vy: number;
  dragging: boolean;
}

export const SPRING = 0.001;
export const REST_MIN = 50;
export const REST_MAX = 100;
export const PUSH = 0.5;
export const PUSH_RANGE = 100;
export const DAMPING = 0.9;
export const MARGIN = 10;

/** Heat kept from one frame to the next: about four seconds from hot to cold at 60 frames a second. */
export const COOLING = 0.98;
/** Below this heat the layout counts as cold. */
export const COLD = 0.005;
/** A cold layout has settled once no node moves faster than this (px per frame). */
export const STILL_SPEED = 0.05;
/** Heat a drag or a filter change brings back. */
export const WARM = 0.3;

// Pairs this far apart (squared) are certainly out of the push's range; the
// margin keeps rounding of the square root from ever mattering.
const FAR2 = PUSH_RANGE * PUSH_RANGE + 1;
// Below this many nodes the plain pass over all pairs is as quick as the grid.
const GRID_FROM = 64;

/** Adds every link's spring force, times `heat`, to its ends' velocities. */
export function applySprings(nodes: Body[], links: readonly GraphLink[], heat = 1): void {
  const k = SPRING * heat;
  for (let i = 0; i < links.length; i++) {
    const l = links[i];
    const s = nodes[l.source];
    const t = nodes[l.target];
    const dx = t.x - s.x;
    const dy = t.y - s.y;
    const d = Math.sqrt(dx * dx + dy * dy);
    if (d > REST_MAX) {
      s.vx += dx * k;
      s.vy += dy * k;
      t.vx -= dx * k;
      t.vy -= dy * k;
    } else if (d < REST_MIN) {
      s.vx -= dx * k;
      s.vy -= dy * k;
      t.vx += dx * k;
      t.vy += dy * k;
    }
  }
}

/** Nodes by grid cell: the node indices of cell c are `order[start[c]] … order[start[c + 1] - 1]`, ascending. */
interface Grid {
  cols: number;
  rows: number;
  x0: number;
  y0: number;
  start: Int32Array;
  order: Int32Array;
}

function cellOf(v: number, v0: number, count: number): number {
  const c = Math.floor((v - v0) / PUSH_RANGE);
  return c < 0 ? 0 : c >= count ? count - 1 : c;
}

// The grid covers the surface and one cell around it; nodes beyond it (held
// outside, or not yet put back) fall into the edge cells, which keeps every
// search correct since the clamping keeps the cells' order.
function fillGrid(nodes: Body[], width: number, height: number): Grid {
  const x0 = -PUSH_RANGE;
  const y0 = -PUSH_RANGE;
  const cols = Math.max(1, Math.ceil((Math.max(0, width) + 2 * PUSH_RANGE) / PUSH_RANGE));
  const rows = Math.max(1, Math.ceil((Math.max(0, height) + 2 * PUSH_RANGE) / PUSH_RANGE));
  const n = nodes.length;
  const cell = new Int32Array(n);
  const start = new Int32Array(cols * rows + 1);
  for (let i = 0; i < n; i++) {
    const c = cellOf(nodes[i].y, y0, rows) * cols + cellOf(nodes[i].x, x0, cols);
    cell[i] = c;
    start[c + 1]++;
  }
  for (let c = 0; c < cols * rows; c++) start[c + 1] += start[c];
  const fill = start.slice(0, cols * rows);
  const order = new Int32Array(n);
  for (let i = 0; i < n; i++) order[fill[cell[i]]++] = i;
  return { cols, rows, x0, y0, start, order };
}

/**
 * Pushes (times `heat`), damps, moves and clamps every node not held, one
 * after another. Returns the highest speed a node moved at.
 */
export function moveNodes(nodes: Body[], width: number, height: number, heat = 1): number {
  const n = nodes.length;
  const push = PUSH * heat;
  const grid = n >= GRID_FROM ? fillGrid(nodes, width, height) : null;
  // How far any node has moved since the grid was filled, on either axis.
  let drift = 0;
  let fastest = 0;
  const pushFrom = (a: Body, j: number, ax: number, ay: number, v: { vx: number; vy: number }): void => {
    const b = nodes[j];
    const dx = ax - b.x;
    const dy = ay - b.y;
    const d2 = dx * dx + dy * dy;
    if (d2 >= FAR2) return;
    const dist = Math.sqrt(d2);
    if (dist > 0 && dist < PUSH_RANGE) {
      v.vx += (dx / dist) * push;
      v.vy += (dy / dist) * push;
    }
  };
  const v = { vx: 0, vy: 0 };
  for (let i = 0; i < n; i++) {
    const a = nodes[i];
    if (a.dragging) continue;
    v.vx = a.vx;
    v.vy = a.vy;
    const ax = a.x;
    const ay = a.y;
    if (push !== 0) {
      if (!grid) {
        for (let j = 0; j < n; j++) if (j !== i) pushFrom(a, j, ax, ay, v);
      } else {
        const reach = PUSH_RANGE + drift;
        const c0 = cellOf(ax - reach, grid.x0, grid.cols);
        const c1 = cellOf(ax + reach, grid.x0, grid.cols);
        const r0 = cellOf(ay - reach, grid.y0, grid.rows);
        const r1 = cellOf(ay + reach, grid.y0, grid.rows);
        for (let r = r0; r <= r1; r++) {
          const from = grid.start[r * grid.cols + c0];
          const to = grid.start[r * grid.cols + c1 + 1];
          for (let k = from; k < to; k++) {
            const j = grid.order[k];
            if (j !== i) pushFrom(a, j, ax, ay, v);
          }
        }
      }
    }
    let vx = v.vx * DAMPING;
    let vy = v.vy * DAMPING;
    let x = ax + vx;
    let y = ay + vy;
    if (x < MARGIN) {
      x = MARGIN;
      vx = 0;
    }
    if (x > width - MARGIN) {
      x = width - MARGIN;
      vx = 0;
    }
    if (y < MARGIN) {
      y = MARGIN;
      vy = 0;
    }
    if (y > height - MARGIN) {
      y = height - MARGIN;
      vy = 0;
    }
    const moved = Math.max(Math.abs(x - ax), Math.abs(y - ay));
    if (moved > drift) drift = moved;
    const speed = Math.max(Math.abs(vx), Math.abs(vy));
    if (speed > fastest) fastest = speed;
    a.x = x;
    a.y = y;
    a.vx = vx;
    a.vy = vy;
  }
  return fastest;
}

/** One frame of motion: springs, then every node in turn. Returns the highest speed a node moved at. */
export function stepFrame(nodes: Body[], links: readonly GraphLink[], width: number, height: number, heat = 1): number {
  applySprings(nodes, links, heat);
  return moveNodes(nodes, width, height, heat);
}

/** The layout's heat: how strongly the forces act, and whether frames are still needed. */
export interface Cooling {
  heat: number;
}

/** The heat after one more frame. */
export function cool(c: Cooling): void {
  c.heat = c.heat * COOLING;
  if (c.heat < COLD) c.heat = 0;
}

/** Warms the layout to at least `to` (a drag, a filter or library change). */
export function warm(c: Cooling, to = WARM): void {
  if (c.heat < to) c.heat = to;
}

/** Whether the layout has come to rest: cold, and the last frame moved nothing noticeably. */
export function settled(c: Cooling, fastest: number): boolean {
  return c.heat === 0 && fastest < STILL_SPEED;
}
