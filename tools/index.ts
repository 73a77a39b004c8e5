/** Wires this subsystem's view. */
export function wireTools(): void {}
