// The reference parser on a thread of its own: the page sends a file's text,
// the worker answers with progress (0..1) as it goes and then the parsed
// references, or the error that stopped it. Built as its own entry of the page.

import { parseReferences, type ParsedReferences } from './parse-references.ts';

export type WorkerAnswer = { progress: number } | { result: ParsedReferences } | { error: string };

const port = self as unknown as {
  postMessage(m: WorkerAnswer): void;
  onmessage: ((e: MessageEvent<{ text: string }>) => void) | null;
};

port.onmessage = (e) => {
  parseReferences(e.data.text, { onProgress: (progress) => port.postMessage({ progress }) }).then(
    (result) => port.postMessage({ result }),
    (err: unknown) => port.postMessage({ error: err instanceof Error ? err.message : String(err) }),
  );
};
