// The writer's pane grips: dragging one resizes the pane beside it (the
// Skeleton on the left, the Reference pane on the right); a double click
// collapses the pane or brings it back. The draft column keeps at least
// MIN_DRAFT pixels.

const MIN_PANE = 120;
const MIN_DRAFT = 360;

/** Wires every `[data-grip]` of the writer's layout. */
export function wirePaneGrips(layout: HTMLElement): void {
  for (const grip of layout.querySelectorAll<HTMLElement>('[data-grip]')) {
    const right = grip.dataset.grip === 'ref';
    const pane = (right ? grip.nextElementSibling : grip.previousElementSibling) as HTMLElement | null;
    if (!pane) continue;
    grip.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      grip.setPointerCapture(e.pointerId);
      grip.classList.add('dragging');
      pane.classList.add('resized');
      pane.classList.remove('collapsed');
      const startX = e.clientX;
      const startW = pane.getBoundingClientRect().width;
      const main = layout.querySelector<HTMLElement>('.writer-main');
      const room = startW + (main ? main.getBoundingClientRect().width - MIN_DRAFT : 0);
      const move = (m: PointerEvent) => {
        const dx = m.clientX - startX;
        const w = Math.max(MIN_PANE, Math.min(room, startW + (right ? -dx : dx)));
        pane.style.width = `${Math.round(w)}px`;
      };
      const end = () => {
        grip.classList.remove('dragging');
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', end);
        grip.removeEventListener('pointercancel', end);
      };
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', end);
      grip.addEventListener('pointercancel', end);
    });
    grip.addEventListener('dblclick', () => pane.classList.toggle('collapsed'));
  }
}
