// Node sizes, and which node a press takes.

/** Radius of a node with `degree` links: 6 px for a lone Paper, growing slowly with its links, at most 14 px. */
export function nodeRadius(degree: number): number {
  return Math.min(14, 6 + 1.5 * Math.log2(1 + Math.max(0, degree)));
}

/** Least reach of a press around a node's centre, in screen pixels: small nodes stay easy to hit. */
export const HIT_RADIUS = 10;

/** What a pick needs of a node. */
export interface Spot {
  x: number;
  y: number;
  radius: number;
}

/**
 * The index of the node whose centre is nearest to (x, y) among those within
 * reach, or -1. A node's reach is its radius, at least `minReach`; on a tie
 * the later node (the one drawn on top) is taken.
 */
export function nearestNode(nodes: readonly Spot[], x: number, y: number, minReach: number): number {
  let best = -1;
  let bestD2 = Infinity;
  for (let i = 0; i < nodes.length; i++) {
    const dx = nodes[i].x - x;
    const dy = nodes[i].y - y;
    const d2 = dx * dx + dy * dy;
    const r = Math.max(nodes[i].radius, minReach);
    if (d2 < r * r && d2 <= bestD2) {
      best = i;
      bestD2 = d2;
    }
  }
  return best;
}
