import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runTrial } from '../tests/fixtures/references/reference-trial.ts';
import { haveTool } from '../tests/fixtures/references/read-with-tools.ts';

// The 5,000-entry trial runs by hand (bench/reference-trial.ts); this one is the same at a size a test run affords.
test(
  'a library from another manager comes in whole; BibTeX, Biber and this app read its export alike',
  { skip: !haveTool('bibtex') || !haveTool('biber') },
  async () => {
    const result = await runTrial(120);
    assert.equal(result.kept, 120);
    assert.deepEqual(result.diffs, []);
  },
);
