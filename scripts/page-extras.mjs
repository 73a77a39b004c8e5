// Files the page needs beside its bundles: pdf.js's worker and the data it
// reads at run time (character maps, standard fonts, image decoders, colour
// profiles), and the licence texts of every library the page ships, since the
// bundles carry no licence headers.
import { cp, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';

/** Copies pdf.js's worker and run-time data into `out`/pdfjs/, addressed relative to the page. */
export async function copyPdfjsAssets(root, out) {
  const src = path.join(root, 'node_modules', 'pdfjs-dist');
  const dst = path.join(out, 'pdfjs');
  await mkdir(dst, { recursive: true });
  const worker = await readFile(path.join(src, 'build', 'pdf.worker.min.mjs'), 'utf8');
  await writeFile(path.join(dst, 'pdf.worker.min.mjs'), logicalGlyphText(worker));
  for (const dir of ['cmaps', 'standard_fonts', 'iccs']) await cp(path.join(src, dir), path.join(dst, dir), { recursive: true });
  // The script sandbox (quickjs) serves form scripting, which the reader leaves off.
  await cp(path.join(src, 'wasm'), path.join(dst, 'wasm'), {
    recursive: true,
    filter: (f) => !/quickjs/i.test(path.basename(f)) || /^LICENSE/.test(path.basename(f)),
  });
}

// pdf.js joins a run's glyph texts and reverses right-to-left runs letter by
// letter, so a glyph standing for several letters (the lam-alef ligature an
// office suite maps to "لا", a letter with its mark) comes out reversed ("ال"),
// which no later step can tell from a real "ال". Its text is reversed once
// beforehand, so the run's reversal puts it back in logical order.
const GLYPH_TEXT = /const ([\w$]+)=([\w$]+)\.unicode;if\(saveLastChar\(\1\)\)/g;
const REVERSED_IF_RTL =
  '(t=>t.length>1&&/^[\\u0590-\\u08ff\\ufb1d-\\ufdff\\ufe70-\\ufeff]/.test(t)?Array.from(t).reverse().join(""):t)';

/** pdf.js's worker with several-letter right-to-left glyph texts kept in logical order. */
export function logicalGlyphText(worker) {
  const found = worker.match(GLYPH_TEXT) ?? [];
  // A pdf.js whose worker reads differently must be looked at again, not shipped unmended.
  if (found.length !== 1) throw new Error(`pdf.js worker: expected one glyph-text step to mend, found ${found.length}`);
  return worker.replace(GLYPH_TEXT, (_, v, g) => `const ${v}=${REVERSED_IF_RTL}(${g}.unicode);if(saveLastChar(${v}))`);
}

/** The package folder (node_modules/<name> or node_modules/@scope/<name>) an input path lies in. */
function packageOf(input) {
  const m = input.match(/(?:^|\/)node_modules\/((?:@[^/]+\/)?[^/]+)\//);
  return m ? m[1] : null;
}

/**
 * Writes licenses/<package>.txt for every package whose code or files went
 * into the page (from esbuild's metafile), plus `extra` packages shipped as
 * copied files, and licenses/index.txt listing them.
 */
export async function writeLicenses(root, out, metafile, extra = []) {
  const names = new Set(extra);
  for (const input of Object.keys(metafile.inputs)) {
    const p = packageOf(input);
    if (p) names.add(p);
  }
  const dst = path.join(out, 'licenses');
  await mkdir(dst, { recursive: true });
  const index = [];
  for (const name of [...names].sort()) {
    const dir = path.join(root, 'node_modules', name);
    const pkg = JSON.parse(await readFile(path.join(dir, 'package.json'), 'utf8'));
    const files = (await readdir(dir)).filter((f) => /^(licen[cs]e|copying|notice)/i.test(f)).sort();
    let text = `${pkg.name} ${pkg.version} — ${pkg.license ?? 'see below'}\n`;
    for (const f of files) text += `\n==> ${f} <==\n${await readFile(path.join(dir, f), 'utf8')}`;
    if (!files.length) text += '\n(No licence file in the package; the licence named above applies.)\n';
    const file = `${name.replace(/\//g, '__')}.txt`;
    await writeFile(path.join(dst, file), text);
    index.push(`${pkg.name} ${pkg.version}\t${pkg.license ?? ''}\t${file}`);
  }
  // pdf.js's data folders carry their own licences (fonts, decoders); keep them beside the data.
  if (existsSync(path.join(out, 'pdfjs'))) index.push('pdf.js data: see pdfjs/standard_fonts/LICENSE_* and pdfjs/wasm/LICENSE_*');
  await writeFile(path.join(dst, 'index.txt'), index.join('\n') + '\n');
}
