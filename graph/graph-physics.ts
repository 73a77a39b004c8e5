// One frame of the graph's motion.
//
// Links act as springs: longer than 100 px they pull their ends together,
// shorter than 50 px they push them apart (0.001 of the offset per frame), and
// in between they rest. Every node not held is pushed away from each node
// closer than 100 px with a fixed strength of 0.5, its velocity is damped by
// 0.9, it moves, and it is kept 10 px inside the surface. Nodes move one after
// another, so a node feels the positions the nodes before it reached in this
// same frame. A held node still gathers the link forces; it is not moved.
//
// The arithmetic is done in the same order as the plain form so positions
// after any number of frames are identical to it (the tests hold both side by
// side); only work that adds nothing is skipped.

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

// Pairs this far apart (squared) are certainly out of the push's range; the
// margin keeps rounding of the square root from ever mattering.
const FAR2 = PUSH_RANGE * PUSH_RANGE + 1;

/** Adds every link's spring force to its ends' velocities. */
export function applySprings(nodes: Body[], links: readonly GraphLink[]): void {
  for (let k = 0; k < links.length; k++) {
    const l = links[k];
    const s = nodes[l.source];
    const t = nodes[l.target];
    const dx = t.x - s.x;
    const dy = t.y - s.y;
    const d = Math.sqrt(dx * dx + dy * dy);
    if (d > REST_MAX) {
      s.vx += dx * SPRING;
      s.vy += dy * SPRING;
      t.vx -= dx * SPRING;
      t.vy -= dy * SPRING;
    } else if (d < REST_MIN) {
      s.vx -= dx * SPRING;
      s.vy -= dy * SPRING;
      t.vx += dx * SPRING;
      t.vy += dy * SPRING;
    }
  }
}

/** Pushes, damps, moves and clamps every node not held, one after another. */
export function moveNodes(nodes: Body[], width: number, height: number): void {
  const n = nodes.length;
  for (let i = 0; i < n; i++) {
    const a = nodes[i];
    if (a.dragging) continue;
    let vx = a.vx;
    let vy = a.vy;
    const ax = a.x;
    const ay = a.y;
    for (let j = 0; j < n; j++) {
      if (j === i) continue;
      const b = nodes[j];
      const dx = ax - b.x;
      const dy = ay - b.y;
      const d2 = dx * dx + dy * dy;
      if (d2 >= FAR2) continue;
      const dist = Math.sqrt(d2);
      if (dist > 0 && dist < PUSH_RANGE) {
        vx += (dx / dist) * PUSH;
        vy += (dy / dist) * PUSH;
      }
    }
    vx *= DAMPING;
    vy *= DAMPING;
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
    a.x = x;
    a.y = y;
    a.vx = vx;
    a.vy = vy;
  }
}

/** One frame of motion: springs, then every node in turn. */
export function stepFrame(nodes: Body[], links: readonly GraphLink[], width: number, height: number): void {
  applySprings(nodes, links);
  moveNodes(nodes, width, height);
}
