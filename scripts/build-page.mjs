// Bundles the Workspace into build/page/: home.html, app.js, app.css and the
// font and chunk files they reference. Every library ships inside the page;
// nothing is fetched from the network at run time.
import * as esbuild from 'esbuild';
import { mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.join(root, 'build', 'page');
const dev = process.argv.includes('--dev');

/** Replaces each `<!-- view:NAME -->` marker with pages/views/NAME.html. */
async function assembleHtml() {
  let html = await readFile(path.join(root, 'pages', 'home.html'), 'utf8');
  const markers = [...html.matchAll(/<!-- view:([a-z]+) -->/g)];
  for (const [marker, name] of markers) {
    const part = await readFile(path.join(root, 'pages', 'views', `${name}.html`), 'utf8');
    html = html.replace(marker, part.trim());
  }
  return html;
}

await rm(out, { recursive: true, force: true });
await mkdir(out, { recursive: true });

await esbuild.build({
  absWorkingDir: root,
  entryPoints: { app: 'workspace/main.ts', style: 'pages/style.css' },
  outdir: out,
  bundle: true,
  splitting: true,
  format: 'esm',
  target: ['es2022'],
  minify: !dev,
  sourcemap: dev ? 'inline' : false,
  legalComments: 'none',
  entryNames: '[name]',
  chunkNames: 'chunks/[name]-[hash]',
  assetNames: 'assets/[name]-[hash]',
  loader: { '.woff2': 'file', '.woff': 'file', '.png': 'file', '.svg': 'file' },
  logLevel: 'warning',
});

await writeFile(path.join(out, 'home.html'), await assembleHtml());

// Only woff2 files are referenced once the CSS is trimmed; drop unused woff copies.
const assets = path.join(out, 'assets');
const used = (await readFile(path.join(out, 'style.css'), 'utf8'));
for (const f of await readdir(assets).catch(() => [])) {
  if (!used.includes(f)) await rm(path.join(assets, f));
}
await writeFile(path.join(out, '.stamp'), String(Date.now()));
