// The licence records the Debian package ships for what the built page bundles: a list of every
// bundled library with its version and licence, and the machine-readable copyright file. Both come
// from the page build's licenses/ folder (the packages esbuild put into the page) and the licence
// files pdf.js ships beside its data, so they name exactly what the executable holds. A library
// whose licence is not known to be compatible with the program's AGPL-3.0-or-later stops the build.
//
//   node scripts/bundled-licences.mjs PAGE_DIR DOC_DIR   (writes DOC_DIR/copyright and DOC_DIR/bundled-libraries.txt)
import { readFile, readdir, writeFile, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Licences under which code may be combined into an AGPL-3.0-or-later program.
const CODE_LICENCES = new Set(['MIT', 'ISC', 'BSD-2-Clause', 'BSD-3-Clause', '0BSD', 'Zlib', 'Apache-2.0', 'MPL-2.0', 'CC0-1.0']);
// Fonts ship as separate font files the page loads; their licences must allow bundling with any program.
const FONT_LICENCES = new Set(['OFL-1.1', 'GPL-2.0-only WITH Font-exception-2.0']);

// Short names of the Debian copyright format.
const DEP5_NAMES = {
  MIT: 'Expat',
  'BSD-2-Clause': 'BSD-2-clause',
  'BSD-3-Clause': 'BSD-3-clause',
  'GPL-2.0-only WITH Font-exception-2.0': 'GPL-2 with Font exception',
};
// Licences whose full text Debian keeps in /usr/share/common-licenses.
const COMMON_LICENCES = {
  'Apache-2.0': 'Apache-2.0',
  'MPL-2.0': 'MPL-2.0',
  'CC0-1.0': 'CC0-1.0',
  'GPL-2.0-only WITH Font-exception-2.0': 'GPL-2',
};

const EXPAT_TEXT = `Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
`;

/**
 * The data pdf.js ships beside its code (copied into the page's pdfjs/ folder), each part with
 * its licence files. A part is listed only when some of its files are shipped; a licence file that
 * no part claims stops the build, so a new pdf.js part is looked at before it is shipped.
 */
export const PDFJS_DATA = [
  { name: 'pdf.js character maps (Adobe)', files: 'cmaps/', licences: [['cmaps/LICENSE', 'BSD-3-Clause']] },
  {
    name: 'pdf.js colour profile',
    files: 'iccs/',
    // The dedication names no holder.
    copyright: 'The authors of the profile, waived under CC0-1.0',
    licences: [['iccs/LICENSE', 'CC0-1.0']],
  },
  {
    name: 'Foxit standard fonts (PDFium)',
    files: 'standard_fonts/Foxit',
    font: true,
    licences: [['standard_fonts/LICENSE_FOXIT', 'BSD-3-Clause']],
  },
  {
    name: 'Liberation Sans fonts',
    files: 'standard_fonts/Liberation',
    font: true,
    // The file carries the whole GPL-2 after the exception; Debian keeps that text itself.
    licences: [['standard_fonts/LICENSE_LIBERATION', 'GPL-2.0-only WITH Font-exception-2.0', (t) => t.split(/^-{20,}$/m)[0]]],
  },
  {
    name: 'JBIG2 decoder (PDFium, built for pdf.js)',
    files: 'wasm/jbig2',
    licences: [
      // PDFium's BSD notice, then the full Apache-2.0 text, which Debian keeps itself.
      ['wasm/LICENSE_JBIG2', 'BSD-3-Clause AND Apache-2.0', (t) => t.split(/^\s*Apache License\s*$/m)[0]],
      ['wasm/LICENSE_PDFJS_JBIG2', 'Apache-2.0'],
    ],
  },
  {
    name: 'OpenJPEG decoder (built for pdf.js)',
    files: 'wasm/openjpeg',
    licences: [
      ['wasm/LICENSE_OPENJPEG', 'BSD-2-Clause'],
      ['wasm/LICENSE_PDFJS_OPENJPEG', 'BSD-2-Clause'],
    ],
  },
  {
    name: 'qcms colour management (built for pdf.js)',
    files: 'wasm/qcms',
    licences: [
      ['wasm/LICENSE_QCMS', 'MIT'],
      ['wasm/LICENSE_PDFJS_QCMS', 'MIT'],
    ],
  },
  {
    name: 'QuickJS (built for pdf.js)',
    files: 'wasm/quickjs',
    licences: [
      ['wasm/LICENSE_QUICKJS', 'MIT'],
      ['wasm/LICENSE_PDFJS_QUICKJS', 'MIT'],
    ],
  },
];

/** The alternatives of an SPDX expression as lists of licences that must all hold (OR of ANDs). */
export function alternatives(expression) {
  const text = expression.trim();
  // Outer brackets around the whole expression.
  if (text.startsWith('(') && matchingBracket(text, 0) === text.length - 1) return alternatives(text.slice(1, -1));
  const or = splitTopLevel(text, 'OR');
  if (or.length > 1) return or.flatMap(alternatives);
  const and = splitTopLevel(text, 'AND');
  if (and.length > 1) {
    return and.map(alternatives).reduce((acc, alts) => acc.flatMap((a) => alts.map((b) => [...a, ...b])), [[]]);
  }
  return [[text]];
}

function matchingBracket(text, at) {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')' && --depth === 0) return i;
  }
  return -1;
}

function splitTopLevel(text, word) {
  const parts = [];
  let depth = 0;
  let start = 0;
  const re = new RegExp(`\\s${word}\\s`, 'y');
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')') depth--;
    else if (depth === 0) {
      re.lastIndex = i;
      const m = re.exec(text);
      if (m) {
        parts.push(text.slice(start, i));
        start = i + m[0].length;
        i = start - 1;
      }
    }
  }
  parts.push(text.slice(start));
  return parts.map((p) => p.trim());
}

/** Whether a component under `licence` (SPDX) may be bundled with the program; fonts may also use font licences. */
export function isCompatible(licence, { font = false } = {}) {
  if (!licence) return false;
  const allowed = (id) => CODE_LICENCES.has(id) || (font && FONT_LICENCES.has(id));
  return alternatives(licence).some((all) => all.every(allowed));
}

/** The copyright notices in a licence text, without the word "Copyright" and its sign: "2019 Jane Doe". */
export function copyrightNotices(text) {
  const notices = [];
  for (const raw of text.split('\n')) {
    // Comment leaders of licence headers (//, *, %%Copyright:) come off first.
    const line = raw.replace(/^\s*(?:\/\/|\/?\*+|#|%%Copyright:)?\s*/, '').trim();
    for (const piece of line.split(/(?=\bCopyright\b)/i)) {
      const m = piece.match(/^(?:copyright\b|©)\s*(?:\(c\)|©)?\s*(\d{4}.*)$/i);
      if (!m) continue;
      const notice = m[1]
        // A label of the next notice on the same line ("Font-Italic.ttf: Copyright ...").
        .replace(/\s+\S+:\s*$/, '')
        .replace(/\s*All rights reserved\b.*$/i, '')
        .trim();
      if (/Free Software Foundation/i.test(notice)) continue;
      if (!notices.includes(notice)) notices.push(notice);
    }
  }
  return notices;
}

/** Text as the value of a Debian control-style field: every line indented, empty lines as " .". */
export function fieldText(text) {
  return text
    .replace(/\r\n?/g, '\n')
    .replace(/\t/g, '        ')
    .replace(/^\n+|\s+$/g, '')
    .split('\n')
    .map((l) => (l.trim() ? ` ${l.trimEnd()}` : ' .'))
    .join('\n');
}

function dep5Licence(licence) {
  return alternatives(licence)
    .map((all) => all.map((id) => DEP5_NAMES[id] ?? id).join(' and '))
    .join(' or ');
}

// A licence file may carry the whole text of a GNU licence after its own (dual-licensed packages);
// Debian keeps that text itself, so the component's text stops where it starts.
const GNU_TEXT = /^[ \t]*GNU (?:AFFERO |LESSER )?GENERAL PUBLIC LICENSE[ \t]*$(?=[\s\S]*TERMS AND CONDITIONS)/m;

/** `text` without a full GNU licence text it carries, and without that text's heading. */
export function withoutGnuText(text) {
  const at = text.search(GNU_TEXT);
  if (at < 0) return text;
  return text
    .slice(0, at)
    .replace(/\n[^\n]*\n[=-]{3,}\s*$/, '')
    .trimEnd();
}

/** The licence field's text for one component: its own licence texts, or Debian's copy of a common one. */
function licenceBody(name, parts) {
  const texts = [];
  for (const { licence, text } of parts) {
    const ids = [...new Set(alternatives(licence).flat())];
    const common = ids.filter((id) => COMMON_LICENCES[id]);
    const own = text && withoutGnuText(text).trim();
    // Apache, MPL, CC0 and GPL texts are Debian's own copies; anything else (MIT, BSD, OFL, a
    // licence's exception) is kept as the component ships it.
    if (ids.some((id) => !COMMON_LICENCES[id]) || /exception/i.test(licence)) {
      if (own) texts.push(own);
      else if (ids.every((id) => id === 'MIT')) texts.push(EXPAT_TEXT);
      else throw new Error(`${name} ships no licence text for ${licence}`);
    }
    for (const id of common) {
      texts.push(
        `On Debian systems, the complete text of ${COMMON_LICENCES[id]} can be found in /usr/share/common-licenses/${COMMON_LICENCES[id]}.`,
      );
    }
  }
  return [...new Set(texts)].join('\n\n');
}

/** Reads the page's licence index: the npm packages bundled, with version, licence and licence texts. */
export async function readBundled(pageDir, nodeModules) {
  const dir = path.join(pageDir, 'licenses');
  const index = await readFile(path.join(dir, 'index.txt'), 'utf8');
  const out = [];
  for (const line of index.split('\n')) {
    const [nameVersion, licence, file] = line.split('\t');
    if (!file) continue;
    const at = nameVersion.lastIndexOf(' ');
    const name = nameVersion.slice(0, at);
    const version = nameVersion.slice(at + 1);
    const body = await readFile(path.join(dir, file), 'utf8');
    // Each licence file of the package follows a "==> NAME <==" line; NOTICE files are kept apart.
    const files = [...body.matchAll(/^==> (.+) <==\n([\s\S]*?)(?=^==> .+ <==\n|$(?![\s\S]))/gm)].map((m) => ({
      file: m[1],
      text: m[2],
    }));
    const licenceText = files
      .filter((f) => !/^notice/i.test(f.file))
      .map((f) => f.text)
      .join('\n');
    const notice = files
      .filter((f) => /^notice/i.test(f.file))
      .map((f) => f.text)
      .join('\n');
    let copyright = copyrightNotices(files.map((f) => f.text).join('\n'));
    if (!copyright.length) copyright = [await authorOf(nodeModules, name)];
    out.push({
      name,
      version,
      licence,
      font: name.startsWith('@fontsource/'),
      files: `node_modules/${name}/*`,
      copyright,
      parts: [{ licence, text: licenceText }],
      notice: notice.trim(),
    });
  }
  return out;
}

// Holders of packages whose licence files carry no notice and whose package.json names no author.
const HOLDERS = { 'pdfjs-dist': 'Mozilla Foundation' };

async function authorOf(nodeModules, name) {
  if (HOLDERS[name]) return HOLDERS[name];
  try {
    const pkg = JSON.parse(await readFile(path.join(nodeModules, name, 'package.json'), 'utf8'));
    const author = typeof pkg.author === 'string' ? pkg.author : pkg.author?.name;
    if (author) return author.replace(/\s*[<(].*$/, '');
  } catch {
    // No package.json to read: the generic holder below.
  }
  return `The ${name} authors`;
}

async function listFiles(dir, prefix = '') {
  const out = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const rel = prefix + entry.name;
    if (entry.isDirectory()) out.push(...(await listFiles(path.join(dir, entry.name), `${rel}/`)));
    else out.push(rel);
  }
  return out;
}

/** The pdf.js data parts shipped in the page, from PDFJS_DATA; throws on a licence file no part claims. */
export async function readPdfjsData(pageDir, version, table = PDFJS_DATA) {
  const dir = path.join(pageDir, 'pdfjs');
  if (!existsSync(dir)) return [];
  const files = await listFiles(dir);
  const isLicence = (f) => /(^|\/)LICEN[CS]E[^/]*$/i.test(f);
  const claimed = new Set(table.flatMap((part) => part.licences.map(([f]) => f)));
  const unclaimed = files.filter((f) => isLicence(f) && !claimed.has(f));
  if (unclaimed.length) throw new Error(`pdf.js ships licence files no entry of PDFJS_DATA covers: ${unclaimed.join(', ')}`);
  const out = [];
  for (const part of table) {
    if (!files.some((f) => !isLicence(f) && f.startsWith(part.files))) continue;
    const parts = [];
    for (const [file, licence, cut] of part.licences) {
      const text = await readFile(path.join(dir, file), 'utf8');
      parts.push({ licence, text: cut ? cut(text) : text });
    }
    const licence = [...new Set(parts.flatMap((p) => alternatives(p.licence).flat()))].join(' AND ');
    out.push({
      name: part.name,
      version,
      licence,
      font: Boolean(part.font),
      files: `node_modules/pdfjs-dist/${part.files}*`,
      copyright: part.copyright ? [part.copyright] : copyrightNotices(parts.map((p) => p.text).join('\n')),
      parts,
      notice: '',
    });
  }
  return out;
}

/** Fails with every bundled component whose licence is not known to be compatible. */
export function checkCompatible(components) {
  const bad = components.filter((c) => !isCompatible(c.licence, c));
  if (bad.length) {
    throw new Error(
      `licence not known to be compatible with AGPL-3.0-or-later: ${bad.map((c) => `${c.name} ${c.version} (${c.licence || 'none'})`).join(', ')}`,
    );
  }
}

/** The list shipped as bundled-libraries.txt: name, version and licence of each component. */
export function bundledList(components) {
  const rows = [['Name', 'Version', 'Licence (SPDX)'], ...components.map((c) => [c.name, c.version, c.licence])];
  const width = (i) => Math.max(...rows.map((r) => r[i].length));
  const lines = rows.map((r) => `${r[0].padEnd(width(0))}  ${r[1].padEnd(width(1))}  ${r[2]}`.trimEnd());
  return [
    'Libraries and data built into Lumeo Dravo (the Workspace page inside /usr/bin/lumeo-dravo).',
    'Their copyright notices and licence texts are in /usr/share/doc/lumeo-dravo/copyright.',
    '',
    ...lines,
    '',
  ].join('\n');
}

/** The machine-readable copyright file: the template's header and project paragraphs, then each component. */
export function copyrightFile(template, projectLicenceText, components) {
  const paragraphs = [template.trimEnd()];
  for (const c of components) {
    const lines = [`Files: ${c.files}`, `Copyright: ${c.copyright.join('\n ')}`];
    lines.push(`Comment: ${c.name} ${c.version}${c.notice ? `\n .\n${fieldText(c.notice)}` : ''}`);
    lines.push(`License: ${dep5Licence(c.licence)}\n${fieldText(licenceBody(c.name, c.parts))}`);
    paragraphs.push(lines.join('\n'));
  }
  paragraphs.push(`License: AGPL-3+\n${fieldText(projectLicenceText)}`);
  return paragraphs.join('\n\n') + '\n';
}

async function main([pageDir, docDir]) {
  if (!pageDir || !docDir) throw new Error('usage: bundled-licences.mjs PAGE_DIR DOC_DIR');
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const npm = await readBundled(pageDir, path.join(root, 'node_modules'));
  const pdfjs = npm.find((c) => c.name === 'pdfjs-dist');
  const components = [...npm, ...(await readPdfjsData(pageDir, pdfjs?.version ?? ''))];
  checkCompatible(components);
  const template = await readFile(path.join(root, 'packaging', 'debian', 'copyright.in'), 'utf8');
  const licence = await readFile(path.join(root, 'LICENSE'), 'utf8');
  await mkdir(docDir, { recursive: true });
  await writeFile(path.join(docDir, 'copyright'), copyrightFile(template, licence, components));
  await writeFile(path.join(docDir, 'bundled-libraries.txt'), bundledList(components));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((err) => {
    console.error(`bundled-licences: ${err.message}`);
    process.exit(1);
  });
}
