/** Wires the search views. */
export function wireDiscovery(): void {}
