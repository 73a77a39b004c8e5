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
  await cp(path.join(src, 'build', 'pdf.worker.min.mjs'), path.join(dst, 'pdf.worker.min.mjs'));
  for (const dir of ['cmaps', 'standard_fonts', 'iccs']) await cp(path.join(src, dir), path.join(dst, dir), { recursive: true });
  // The script sandbox (quickjs) serves form scripting, which the reader leaves off.
  await cp(path.join(src, 'wasm'), path.join(dst, 'wasm'), {
    recursive: true,
    filter: (f) => !/quickjs/i.test(path.basename(f)) || /^LICENSE/.test(path.basename(f)),
  });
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
