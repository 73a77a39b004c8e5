/** Wires this subsystem's view. */
export function wireReading(): void {}
