// The graph's motion exactly as first described: the reference that the unit
// test and the benchmark hold the kept physics against.
import type { Body } from '../graph/graph-physics.ts';
import type { GraphLink } from '../graph/graph-model.ts';

/** One frame of the motion as first described. */
export function plainFrame(nodes: Body[], links: GraphLink[], width: number, height: number): void {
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
