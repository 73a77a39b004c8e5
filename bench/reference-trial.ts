// The new user's trial at full size: a 5,000-entry BibTeX library from
// another reference manager (books, chapters, theses, reports, organisations
// as authors, particles, Persian entries; the file in Windows-1256) imported,
// exported, and the export read by BibTeX, Biber and this app. Prints what
// differs and the time of each step (ms); asserts nothing.
//
//   node --import tsx bench/reference-trial.ts [entries]

import { runTrial } from '../tests/fixtures/references/reference-trial.ts';

const n = Number(process.argv[2]) || 5000;
const result = await runTrial(n);
console.log(`entries ${result.entries}, Papers kept ${result.kept}, differences ${result.diffs.length}`);
for (const d of result.diffs.slice(0, 20)) console.log(`  ${d}`);
console.log(
  Object.entries(result.ms)
    .map(([k, v]) => `${k} ${v} ms`)
    .join(', '),
);
