// A list that keeps only the rows in view in the document: every row has the
// same height, a spacer gives the list its full height, and scrolling draws
// the rows that come into view. Opening a menu of 10,000 Papers then costs a
// screenful of rows, not 10,000.

import { make } from '../workspace/index.ts';

/** Rows drawn above and below the visible ones. */
const OVERSCAN = 6;
/** Rows drawn while the list has no size yet (hidden, or just shown). */
const ROWS_WITHOUT_SIZE = 12;

export interface WindowedList {
  /** Replaces the rows; `count` rows, each drawn by `drawRow(i)` when in view. */
  show(count: number): void;
  /** Replaces the rows by one line of text (an empty result). */
  message(text: string): void;
  /** Marks row `i` (or none, -1) as active and scrolls it into view. */
  setActive(i: number): void;
  active(): number;
  count(): number;
}

/**
 * Makes `box` (a scrolling element with a fixed height or a maximum height) a
 * windowed list. Rows carry `data-index`; `drawRow` builds row `i`.
 */
export function windowedList(box: HTMLElement, rowHeight: number, drawRow: (i: number) => HTMLElement): WindowedList {
  const spacer = make('div', 'wl-spacer');
  let n = 0;
  let activeIndex = -1;
  let drawn = new Map<number, HTMLElement>();
  let pending = false;

  function draw(): void {
    const height = box.clientHeight;
    const first = Math.max(0, Math.floor(box.scrollTop / rowHeight) - OVERSCAN);
    const visible = height > 0 ? Math.ceil(height / rowHeight) : ROWS_WITHOUT_SIZE;
    const last = Math.min(n, first + visible + 2 * OVERSCAN);
    const next = new Map<number, HTMLElement>();
    for (let i = first; i < last; i++) {
      let row = drawn.get(i);
      if (!row) {
        row = drawRow(i);
        row.dataset.index = String(i);
        row.style.position = 'absolute';
        row.style.top = `${i * rowHeight}px`;
        row.style.left = '0';
        row.style.right = '0';
        row.style.height = `${rowHeight}px`;
        spacer.append(row);
      }
      row.classList.toggle('active', i === activeIndex);
      next.set(i, row);
    }
    for (const [i, row] of drawn) if (!next.has(i)) row.remove();
    drawn = next;
  }

  box.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
    });
  });
  new ResizeObserver(() => draw()).observe(box);

  return {
    show(count: number) {
      n = count;
      activeIndex = -1;
      for (const row of drawn.values()) row.remove();
      drawn = new Map();
      spacer.style.position = 'relative';
      spacer.style.height = `${n * rowHeight}px`;
      if (spacer.parentNode !== box || box.childNodes.length !== 1) box.replaceChildren(spacer);
      box.scrollTop = 0;
      draw();
    },
    message(text: string) {
      n = 0;
      activeIndex = -1;
      drawn = new Map();
      spacer.replaceChildren();
      box.replaceChildren(make('div', 'wl-empty small text-muted', text));
    },
    setActive(i: number) {
      activeIndex = i;
      if (i >= 0) {
        const top = i * rowHeight;
        if (top < box.scrollTop) box.scrollTop = top;
        else if (top + rowHeight > box.scrollTop + box.clientHeight) box.scrollTop = top + rowHeight - box.clientHeight;
      }
      draw();
    },
    active: () => activeIndex,
    count: () => n,
  };
}
