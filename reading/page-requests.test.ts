import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  IDLE,
  MAX_CANVAS_PIXELS,
  MAX_CANVAS_SIDE,
  drawScale,
  fitScale,
  zoomStep,
  parsePageJump,
  stepRequests,
  type PageRequestEvent,
  type PageRequests,
} from './page-requests.ts';

const req = (page: number): PageRequestEvent => ({ kind: 'request', page });
const drawn: PageRequestEvent = { kind: 'drawn' };
const failed: PageRequestEvent = { kind: 'failed' };

/** Runs events from idle; returns the pages started, in order, and the final state. */
function run(events: PageRequestEvent[]): { draws: number[]; state: PageRequests } {
  let state = IDLE;
  const draws: number[] = [];
  for (const e of events) {
    const r = stepRequests(state, e);
    state = r.state;
    if (r.draw !== null) draws.push(r.draw);
  }
  return { draws, state };
}

const cases: Array<[string, PageRequestEvent[], number[], PageRequests]> = [
  ['a request when idle draws at once', [req(1)], [1], { rendering: true, pending: null }],
  ['a drawn page with nothing waiting goes idle', [req(1), drawn], [1], IDLE],
  ['a request during a drawing waits', [req(1), req(2)], [1], { rendering: true, pending: 2 }],
  ['the latest request replaces the pending one', [req(1), req(2), req(3), req(4)], [1], { rendering: true, pending: 4 }],
  [
    'the pending request is served when the drawing ends',
    [req(1), req(2), req(3), drawn],
    [1, 3],
    { rendering: true, pending: null },
  ],
  ['five quick requests end on the last page', [req(2), req(3), req(4), req(5), req(6), drawn, drawn], [2, 6], IDLE],
  ['a failed drawing clears the busy state', [req(2), failed], [2], IDLE],
  ['a failed drawing serves the pending request', [req(2), req(3), failed], [2, 3], { rendering: true, pending: null }],
  ['requests after a failure draw again', [req(2), failed, req(3), drawn, req(4)], [2, 3, 4], { rendering: true, pending: null }],
  ['a stray completion when idle changes nothing', [drawn, failed], [], IDLE],
];

for (const [name, events, draws, state] of cases) {
  test(`page requests: ${name}`, () => {
    assert.deepEqual(run(events), { draws, state });
  });
}

// [name, width pt, height pt, drawn below the asked scale]
const sizes: Array<[string, number, number, boolean]> = [
  ['A4 is drawn at full scale', 595, 842, false],
  ['a wide page within bounds is full scale', 3000, 800, false],
  ['a 200-inch square poster is reduced', 14400, 14400, true],
  ['a very long strip is reduced to the side limit', 500, 40000, true],
];
for (const [name, w, h, reduced] of sizes) {
  test(`draw scale: ${name}`, () => {
    const s = drawScale(w, h, 1.2);
    assert.equal(s < 1.2, reduced);
    assert.ok(Math.floor(w * s) * Math.floor(h * s) <= MAX_CANVAS_PIXELS);
    assert.ok(w * s <= MAX_CANVAS_SIDE && h * s <= MAX_CANVAS_SIDE);
  });
}

const jumps: Array<[string, number, number | null]> = [
  ['7', 10, 7],
  [' 10 ', 10, 10],
  ['11', 10, null],
  ['0', 10, null],
  ['-1', 10, null],
  ['2.5', 10, null],
  ['', 10, null],
  ['abc', 10, null],
  ['۱۲', 300, 12],
  ['٣', 5, 3],
  ['3', 0, null],
];
for (const [text, count, expected] of jumps) {
  test(`page jump: "${text}" of ${count}`, () => assert.equal(parsePageJump(text, count), expected));
}

// [from, direction, expected]
const zooms: Array<[number, 1 | -1, number]> = [
  [1.2, 1, 1.33],
  [1.2, -1, 1.1],
  [1.234, 1, 1.33],
  [1.234, -1, 1.2],
  [5, 1, 5],
  [0.25, -1, 0.25],
  [9, -1, 5],
];
for (const [from, dir, expected] of zooms) {
  test(`zoom step: ${from} ${dir > 0 ? 'in' : 'out'}`, () => assert.equal(zoomStep(from, dir), expected));
}

test('fit width and fit page', () => {
  // An A4 page in an area 1190 × 800 pixels.
  assert.equal(fitScale('width', 595, 842, 1190, 800), 2);
  assert.equal(fitScale('page', 595, 842, 1190, 842), 1);
  // A tiny area never goes below the smallest scale; a huge one never above the largest.
  assert.equal(fitScale('page', 595, 842, 10, 10), 0.25);
  assert.equal(fitScale('width', 100, 100, 100000, 100), 5);
});
