// Runs inside the Workspace page (the runner injects it before the graph view
// is entered): the live graph view at n Papers of the working library, as a
// user meets it. Counts and times the page's own animation frame callbacks.

import { workingLibrary } from './graph.corpus.ts';

interface Win {
  __lumeo: { bulkUpsertPapers(ps: unknown[]): Promise<unknown> };
  nav(id: string): void;
  __graphLive: unknown;
}
const w = window as unknown as Win;

// Every frame callback the page asks for, with the time its work took.
const frames: Array<{ at: number; ms: number }> = [];
const raf = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (cb) =>
  raf((t) => {
    const t0 = performance.now();
    cb(t);
    frames.push({ at: t0, ms: performance.now() - t0 });
  });

const sorted = (xs: number[]) => [...xs].sort((a, b) => a - b);
const at = (xs: number[], f: number) => (xs.length ? xs[Math.min(xs.length - 1, Math.floor(f * xs.length))] : NaN);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const shownText = () => document.getElementById('nexusShown')?.textContent ?? '';

w.__graphLive = {
  async seed(n: number) {
    await w.__lumeo.bulkUpsertPapers(workingLibrary(n));
  },

  /** From nav('nexus') to the first frame of the graph at n Papers (the view's own 100 ms wait included). */
  async enter(n: number): Promise<number> {
    const want = `${n.toLocaleString('en-US')} of ${n.toLocaleString('en-US')} Papers`;
    const t0 = performance.now();
    frames.length = 0;
    w.nav('nexus');
    while (!shownText().startsWith(want)) await new Promise((r) => raf(r));
    const shown = performance.now();
    // The graph asked for its first frame as the count showed: it runs in the next frame.
    for (;;) {
      await new Promise((r) => raf(r));
      const first = frames.find((f) => f.at >= shown);
      if (first) return first.at + first.ms - t0;
    }
  },

  /** Frames per second over `ms` while the layout moves, and the work per frame. */
  async motion(ms: number) {
    const from = frames.length;
    const t0 = performance.now();
    await sleep(ms);
    const f = frames.slice(from);
    const work = sorted(f.map((x) => x.ms));
    return { fps: (f.length * 1000) / (performance.now() - t0), median: at(work, 0.5), p95: at(work, 0.95) };
  },

  /**
   * Key-to-screen in the find box while the layout moves: a character is due
   * every 120 ms; its task runs when the page gets to it, sets the box and
   * sends the input event, and the next frame shows it. Returns each delay
   * from the moment it was due.
   */
  async typing(text: string): Promise<number[]> {
    const box = document.getElementById('nexusFind') as HTMLInputElement;
    box.value = '';
    const delays: number[] = [];
    const start = performance.now() + 50;
    await Promise.all(
      [...text].map(
        (ch, k) =>
          new Promise<void>((done) => {
            const due = start + k * 120;
            setTimeout(() => {
              box.value += ch;
              box.dispatchEvent(new Event('input', { bubbles: true }));
              raf(() => {
                delays.push(performance.now() - due);
                done();
              });
            }, due - performance.now());
          }),
      ),
    );
    box.value = '';
    box.dispatchEvent(new Event('input', { bubbles: true }));
    return delays;
  },

  /** Milliseconds until the page asks for no frame for half a second (or the limit). */
  async settle(limitMs: number): Promise<number> {
    const t0 = performance.now();
    for (;;) {
      const n = frames.length;
      await sleep(500);
      if (frames.length === n) return frames.length ? frames[frames.length - 1].at - t0 : 0;
      if (performance.now() - t0 > limitMs) return NaN;
    }
  },

  /** Frame callbacks the page ran over `ms`. */
  async idleFrames(ms: number): Promise<number> {
    const n = frames.length;
    await sleep(ms);
    return frames.length - n;
  },
};
