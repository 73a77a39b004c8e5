/** Builds the graph of the library. */
export async function initGraph(): Promise<void> {}
/** The graph's drawing surface, if the view has one. */
export function graphSurface(): HTMLCanvasElement | null {
  return document.querySelector<HTMLCanvasElement>('#view-nexus canvas');
}
