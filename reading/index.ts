import { wirePdfReader } from './pdf-reader.ts';

/** Wires this subsystem's view. */
export function wireReading(): void {
  wirePdfReader();
}
