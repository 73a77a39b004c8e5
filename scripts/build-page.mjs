// Bundles the Workspace into build/page/: home.html, app.js, app.css and the
// font and chunk files they reference. Every library ships inside the page;
// nothing is fetched from the network at run time.
import * as esbuild from 'esbuild';
import { mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import subsetFont from 'subset-font';
import { namesIn, pruneCss } from './css-prune.mjs';
import { copyPdfjsAssets, writeLicenses } from './page-extras.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.join(root, 'build', 'page');
const dev = process.argv.includes('--dev');

/** Replaces each `<!-- view:NAME -->` marker with pages/views/NAME.html. */
async function assembleHtml() {
  let html = await readFile(path.join(root, 'pages', 'home.html'), 'utf8');
  const markers = [...html.matchAll(/<!-- view:([a-z]+) -->/g)];
  for (const [marker, name] of markers) {
    const part = await readFile(path.join(root, 'pages', 'views', `${name}.html`), 'utf8');
    // A function replacer: a view holding `$&` or `$'` must stay as written.
    html = html.replace(marker, () => part.trim());
  }
  return html;
}

const SOURCE_DIRS = ['pages', 'app', 'workspace', 'discovery', 'library', 'writing', 'reading', 'graph', 'tools', 'references'];

/** The page's own source files (not tests) whose names match `pattern`, as text. */
async function sourceTexts(pattern) {
  const texts = [];
  for (const dir of SOURCE_DIRS) {
    for (const f of await readdir(path.join(root, dir), { recursive: true }).catch(() => [])) {
      if (!pattern.test(f) || /\.test\.ts$/.test(f)) continue;
      texts.push(await readFile(path.join(root, dir, f), 'utf8'));
    }
  }
  return texts;
}

/** Icon names (bi-…) written anywhere in the page's sources. */
async function usedIcons() {
  const names = new Set();
  for (const text of await sourceTexts(/\.(ts|html)$/)) {
    for (const m of text.matchAll(/\bbi-[a-z0-9-]+/g)) names.add(m[0]);
  }
  return names;
}

// Bootstrap's stylesheet keeps only the rules some source can match (scripts/css-prune.mjs).
const bootstrapPrune = {
  name: 'bootstrap-prune',
  setup(build) {
    build.onLoad({ filter: /bootstrap[\\/]dist[\\/]css[\\/]bootstrap\.min\.css$/ }, async (args) => {
      const script = await readFile(path.join(path.dirname(args.path), '..', 'js', 'bootstrap.esm.js'), 'utf8');
      const names = namesIn([script, ...(await sourceTexts(/\.(ts|html|css)$/))]);
      return { contents: pruneCss(await readFile(args.path, 'utf8'), names), loader: 'css', resolveDir: path.dirname(args.path) };
    });
  },
};

// The icon font's stylesheet holds about 2,000 glyph rules and its font file
// as many glyphs; the page parses both at every start, so only the glyphs the
// sources name are kept, in the rules and in the font (icon names must
// therefore appear whole in the source, never built from pieces).
let keptIcons;
function iconRules(css) {
  keptIcons ??= (async () => {
    const used = await usedIcons();
    const first = css.search(/\.bi-[a-z0-9-]+::before\{content:/);
    const rules = [...css.slice(first).matchAll(/\.(bi-[a-z0-9-]+)::before\{content:"\\([0-9a-f]+)"\}/g)].filter((m) =>
      used.has(m[1]),
    );
    return {
      head: css.slice(0, first),
      rules: rules.map((m) => m[0]),
      text: rules.map((m) => String.fromCodePoint(parseInt(m[2], 16))).join(''),
    };
  })();
  return keptIcons;
}
const iconSubset = {
  name: 'icon-subset',
  setup(build) {
    build.onLoad({ filter: /bootstrap-icons\.min\.css$/ }, async (args) => {
      const { head, rules } = await iconRules(await readFile(args.path, 'utf8'));
      const src = head.replace(/,url\("[^"]*\.woff\?[^"]*"\) format\("woff"\)/, '');
      return { contents: src + rules.join(''), loader: 'css', resolveDir: path.dirname(args.path) };
    });
    build.onLoad({ filter: /bootstrap-icons\.woff2$/ }, async (args) => {
      const css = await readFile(path.join(path.dirname(args.path), '..', 'bootstrap-icons.min.css'), 'utf8');
      const { text } = await iconRules(css);
      return { contents: await subsetFont(await readFile(args.path), text, { targetFormat: 'woff2' }), loader: 'file' };
    });
  },
};

await rm(out, { recursive: true, force: true });
await mkdir(out, { recursive: true });

const result = await esbuild.build({
  absWorkingDir: root,
  // The reference parser runs as a worker of its own (references/import-references.ts starts it).
  entryPoints: { app: 'app/main.ts', style: 'pages/style.css', 'refs-worker': 'references/parse-worker.ts' },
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
  plugins: [iconSubset, bootstrapPrune],
  metafile: true,
  // node-fetch (a citation-js dependency) is for node only; the page gets a stand-in.
  alias: { 'node-fetch': './references/node-fetch-shim.ts' },
});

await writeFile(path.join(out, 'home.html'), await assembleHtml());

// Only woff2 files are referenced once the CSS is trimmed; drop unused woff copies.
const assets = path.join(out, 'assets');
const used = await readFile(path.join(out, 'style.css'), 'utf8');
for (const f of await readdir(assets).catch(() => [])) {
  if (!used.includes(f)) await rm(path.join(assets, f));
}
await copyPdfjsAssets(root, out);
await writeLicenses(root, out, result.metafile, ['pdfjs-dist']);

await writeFile(path.join(out, '.stamp'), String(Date.now()));
