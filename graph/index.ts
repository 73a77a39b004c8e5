// The knowledge graph.

import { onViewEntry } from '../workspace/index.ts';
import { initGraph, wireGraphView } from './graph-view.ts';

export { initGraph, startPathMode } from './graph-view.ts';

/** Registers the graph view's entry action (built once the view has its size) and wires its controls. */
export function wireGraph(): void {
  wireGraphView();
  onViewEntry('nexus', { enter: () => initGraph(), delayMs: 100 });
}
