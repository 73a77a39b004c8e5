// The reference parser on a thread of its own: the page sends a file's text,
// the worker answers with progress (0..1) as it goes, then the records a batch
// at a time (a single message of ten thousand records would take the page's
// thread a long moment to receive), then the rest of the outcome; or the
// error that stopped it. Built as its own entry of the page.

import type { Candidate } from '../workspace/index.ts';
import { parseReferences, type ParsedReferences } from './parse-references.ts';

export type WorkerAnswer =
  { progress: number } | { records: Candidate[] } | { done: Omit<ParsedReferences, 'records'> } | { error: string };

// Records per message: each is received by the page in a few milliseconds.
const BATCH = 250;

const port = self as unknown as {
  postMessage(m: WorkerAnswer): void;
  onmessage: ((e: MessageEvent<{ text: string }>) => void) | null;
};

port.onmessage = (e) => {
  parseReferences(e.data.text, { onProgress: (progress) => port.postMessage({ progress }) }).then(
    ({ records, ...rest }) => {
      for (let at = 0; at < records.length; at += BATCH) port.postMessage({ records: records.slice(at, at + BATCH) });
      port.postMessage({ done: rest });
    },
    (err: unknown) => port.postMessage({ error: err instanceof Error ? err.message : String(err) }),
  );
};
