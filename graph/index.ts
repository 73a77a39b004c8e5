// The knowledge graph.

import { onViewEntry } from '../workspace/index.ts';

/** Builds the graph of the library. */
export async function initGraph(): Promise<void> {}

/** Registers the graph view's entry action: built once the view has its size. */
export function wireGraph(): void {
  onViewEntry('nexus', { enter: initGraph, delayMs: 100 });
}
