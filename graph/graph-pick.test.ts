import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nearestNode, nodeRadius } from './graph-pick.ts';

test('a press takes the nearest node within reach, not the first in order', () => {
  const nodes = [
    { x: 0, y: 0, radius: 6 },
    { x: 8, y: 0, radius: 6 },
    { x: 30, y: 0, radius: 14 },
    { x: 100, y: 100, radius: 6 },
    { x: 100, y: 100, radius: 6 },
  ];
  const cases: Array<[name: string, x: number, y: number, expected: number]> = [
    ['between two overlapping nodes, nearer the second', 6, 0, 1],
    ['nearer the first', 3, 0, 0],
    ['a large node reaches farther than 10 px', 30, 13, 2],
    ['nothing within reach', 60, 60, -1],
    ['two on one spot: the one drawn on top', 100, 100, 4],
    ['just outside the least reach', 0, -10, -1],
  ];
  for (const [name, x, y, expected] of cases) assert.equal(nearestNode(nodes, x, y, 10), expected, name);
  // Zoomed in (least reach 10 px on screen = 2 graph units at 5×): only the node itself.
  assert.equal(nearestNode([{ x: 0, y: 0, radius: 6 }], 7, 0, 2), -1);
});

test('node size grows with its links, within bounds', () => {
  assert.equal(nodeRadius(0), 6);
  assert.ok(nodeRadius(3) > nodeRadius(1));
  assert.equal(nodeRadius(10_000), 14);
});
