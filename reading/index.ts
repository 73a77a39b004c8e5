import { wirePdfReader } from './pdf-reader.ts';
import { followKeptFiles } from './kept-papers.ts';

export { openKeptPdf } from './pdf-reader.ts';
export { attachPdf } from './kept-papers.ts';
export { keepsFiles } from './kept-files.ts';

/** Wires this subsystem's view. */
export function wireReading(): void {
  wirePdfReader();
  followKeptFiles();
}
