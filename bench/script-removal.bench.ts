// Script removal on large pages: our one-pass scan beside the obvious regular
// expression of the same rule. Prints figures; asserts nothing.
//
//   node --import tsx bench/script-removal.bench.ts

import { removeScripts } from '../discovery/snapshot-page.ts';

const regex = (s: string) => s.replace(/<script(?=[^A-Za-z0-9_])[^>]*>[\s\S]*?<\/script>/g, '');

function time(fn: () => string, runs: number): { ms: number; out: string } {
  let out = '';
  const t0 = performance.now();
  for (let i = 0; i < runs; i++) out = fn();
  return { ms: (performance.now() - t0) / runs, out };
}

const pages: Array<[name: string, page: string]> = [
  // About 930 KB: 8,000 script tags that are never closed, among ordinary markup.
  [
    '8,000 unclosed <script> tags',
    '<div class="row"><p>متن نمونه برای صفحه‌ای بزرگ با پاراگراف‌های فراوان</p></div>'
      .repeat(8000)
      .replace(/<\/div>/g, '</div><script src="a.js">var x=1;'),
  ],
  // An ordinary large page: 2,000 closed scripts among 1 MB of markup.
  ['1,000 closed scripts', `${'<p>paragraph text for the page body</p>'.repeat(25)}<script>var a = 1;</script>`.repeat(1000)],
];

for (const [name, page] of pages) {
  time(() => removeScripts(page), 3);
  const ours = time(() => removeScripts(page), 10);
  const spec = time(() => regex(page), 1);
  console.log(`${name} (${(Buffer.byteLength(page) / 1024).toFixed(0)} KB as UTF-8)`);
  console.log(`  one-pass scan:          ${ours.ms.toFixed(1)} ms`);
  console.log(`  regular expression:     ${spec.ms.toFixed(1)} ms`);
  console.log(`  ratio (regex / ours):   ${(spec.ms / ours.ms).toFixed(1)}x; same result: ${ours.out === spec.out}`);
}
