import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  checkCompatible,
  copyrightFile,
  copyrightNotices,
  isCompatible,
  readBundled,
  readPdfjsData,
  withoutGnuText,
} from './bundled-licences.mjs';

test('a licence is compatible when one of its alternatives holds whole; font licences only for fonts', () => {
  const cases: Array<[string, boolean, boolean]> = [
    // [SPDX expression, compatible as code, compatible as a font]
    ['MIT', true, true],
    ['(MPL-2.0 OR Apache-2.0)', true, true],
    ['MIT AND BSD-3-Clause', true, true],
    ['GPL-2.0-only OR MIT', true, true],
    ['MIT AND GPL-2.0-only', false, false],
    ['(MIT OR (GPL-3.0-only AND BSD-3-Clause)) AND ISC', true, true],
    ['SSPL-1.0', false, false],
    ['UNLICENSED', false, false],
    ['', false, false],
    ['OFL-1.1', false, true],
    ['GPL-2.0-only WITH Font-exception-2.0', false, true],
  ];
  for (const [licence, code, font] of cases) {
    assert.equal(isCompatible(licence), code, `${licence} as code`);
    assert.equal(isCompatible(licence, { font: true }), font, `${licence} as a font`);
  }
});

test("a dual licence's file keeps its own text and leaves the GNU text it carries to Debian's copy", () => {
  const mit = 'The MIT License\n===============\n\nCopyright (c) 2016 A\n\nPermission is hereby granted.';
  const gpl =
    '\n\n\nGPL version 3\n=============\n\n                    GNU GENERAL PUBLIC LICENSE\n   Version 3\n\n  TERMS AND CONDITIONS\n  0. Definitions.';
  assert.equal(withoutGnuText(mit + gpl), mit);
  // A text that only names the licence, without carrying it, stays whole.
  const named = 'Licensed under the GNU GENERAL PUBLIC LICENSE\nversion 3 or later.';
  assert.equal(withoutGnuText(named), named);
  assert.equal(withoutGnuText(mit), mit);
});

test('copyright notices are read from licence texts, leaving out templates and the licence authors', () => {
  const cases: Array<[string, string[]]> = [
    ['Copyright (c) 2015-2026 Jane Doe\n\nPermission is hereby granted', ['2015-2026 Jane Doe']],
    [
      '%%Copyright: Copyright 1990-2009 Adobe Systems Incorporated.\n%%Copyright: All rights reserved.',
      ['1990-2009 Adobe Systems Incorporated.'],
    ],
    [
      ' * Copyright (c) 2002-2014, Universite catholique de Louvain\n * Copyright (c) 2005, Herve Drolon',
      ['2002-2014, Universite catholique de Louvain', '2005, Herve Drolon'],
    ],
    ['// Copyright 2014 The PDFium Authors\n//\n// Redistribution', ['2014 The PDFium Authors']],
    ['Copyright © 2007-2011 Red Hat, Inc. All rights reserved. LIBERATION is a trademark.', ['2007-2011 Red Hat, Inc.']],
    [
      'Copyright 2016 The Font Authors (https://x.test) Font-Italic.ttf: Copyright 2016 The Font Authors (https://x.test)',
      ['2016 The Font Authors (https://x.test)'],
    ],
    [' Copyright (C) 1989, 1991 Free Software Foundation, Inc.\n    Copyright (C) <year>  <name of author>', []],
    ['   Copyright [yyyy] [name of copyright owner]\n      copyright notice that is included in', []],
  ];
  for (const [text, notices] of cases) assert.deepEqual(copyrightNotices(text), notices, text);
});

/** A built page's licence records: the page build's licenses/ and pdf.js's data folders. */
async function fixturePage(index: string[], files: Record<string, string>) {
  const dir = await mkdtemp(path.join(tmpdir(), 'licences-'));
  await mkdir(path.join(dir, 'licenses'), { recursive: true });
  await writeFile(path.join(dir, 'licenses', 'index.txt'), index.join('\n') + '\n');
  for (const [name, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(dir, name)), { recursive: true });
    await writeFile(path.join(dir, name), text);
  }
  return dir;
}

const MIT_FILE =
  'tiny 1.0.0 — MIT\n\n==> LICENSE <==\nCopyright (c) 2020 Tiny Author\n\nPermission is hereby granted, free of charge\n';
const APACHE_FILE =
  'store 2.0.0 — Apache-2.0\n\n==> LICENSE <==\n   Apache License\n   TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION\n\n==> NOTICE <==\nStore.js\n\nCopyright (c) 2014 Store Author\n';

test('the copyright file covers each bundled package and pdf.js part, in the Debian format', async () => {
  const page = await fixturePage(
    ['tiny 1.0.0\tMIT\ttiny.txt', 'store 2.0.0\tApache-2.0\tstore.txt', 'bare 0.1.0\tMIT\tbare.txt', 'pdf.js data: see pdfjs/'],
    {
      'licenses/tiny.txt': MIT_FILE,
      'licenses/store.txt': APACHE_FILE,
      'licenses/bare.txt': 'bare 0.1.0 — MIT\n\n(No licence file in the package; the licence named above applies.)\n',
      'pdfjs/cmaps/LICENSE':
        '%%Copyright: Copyright 1990-2009 Adobe Systems Incorporated.\n%%Copyright: Redistribution and use\n',
      'pdfjs/cmaps/A.bcmap': 'x',
      // Shipped beside the data, but its code is not: the part is left out.
      'pdfjs/wasm/LICENSE_QUICKJS': 'Copyright (c) 2017 Someone\n',
    },
  );
  try {
    const components = [
      ...(await readBundled(page, path.join(page, 'no-node-modules'))),
      ...(await readPdfjsData(page, '9.9.9')),
    ];
    assert.deepEqual(
      components.map((c) => `${c.name} ${c.version} ${c.licence}`),
      ['tiny 1.0.0 MIT', 'store 2.0.0 Apache-2.0', 'bare 0.1.0 MIT', 'pdf.js character maps (Adobe) 9.9.9 BSD-3-Clause'],
    );
    checkCompatible(components);
    const text = copyrightFile(
      'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n',
      'AGPL text\n\nmore',
      components,
    );
    const paragraphs = text.trimEnd().split('\n\n');
    assert.equal(paragraphs.length, 1 + components.length + 1);
    assert.match(
      text,
      /^Files: node_modules\/tiny\/\*\nCopyright: 2020 Tiny Author\nComment: tiny 1\.0\.0\nLicense: Expat\n Copyright \(c\) 2020 Tiny Author\n \.\n Permission/m,
    );
    // Debian's own copy of Apache-2.0 stands in for the full text; the NOTICE is kept.
    assert.match(text, /Files: node_modules\/store\/\*\nCopyright: 2014 Store Author\nComment: store 2\.0\.0\n \.\n Store\.js/);
    assert.match(
      text,
      /License: Apache-2\.0\n On Debian systems, the complete text of Apache-2\.0 can be found in \/usr\/share\/common-licenses\/Apache-2\.0\./,
    );
    assert.doesNotMatch(text, /TERMS AND CONDITIONS/);
    // A package without a licence file gets the licence's standard text and a generic holder.
    assert.match(
      text,
      /Files: node_modules\/bare\/\*\nCopyright: The bare authors\nComment: bare 0\.1\.0\nLicense: Expat\n Permission is hereby granted/,
    );
    assert.match(text, /Files: node_modules\/pdfjs-dist\/cmaps\/\*\nCopyright: 1990-2009 Adobe Systems Incorporated\.\n/);
    assert.match(text, /\nLicense: AGPL-3\+\n AGPL text\n \.\n more\n$/);
    // Control-file syntax: no line of only blanks, every continuation indented.
    for (const p of paragraphs)
      for (const line of p.split('\n')) assert.match(line, /^([A-Za-z-]+: .*|[A-Za-z-]+:$| \S.*| \.)$/, line);
  } finally {
    await rm(page, { recursive: true, force: true });
  }
});

test('an incompatible or unreviewed licence stops the build, naming what carries it', async () => {
  const page = await fixturePage(['tiny 1.0.0\tMIT\ttiny.txt', 'closed 3.0.0\tSSPL-1.0\tclosed.txt'], {
    'licenses/tiny.txt': MIT_FILE,
    'licenses/closed.txt': 'closed 3.0.0 — SSPL-1.0\n\n==> LICENSE <==\nServer Side Public License\n',
    'pdfjs/newpart/LICENSE_NEW': 'Copyright 2026 Someone\n',
    'pdfjs/newpart/data.bin': 'x',
  });
  try {
    const components = await readBundled(page, page);
    assert.throws(() => checkCompatible(components), /closed 3\.0\.0 \(SSPL-1\.0\)/);
    await assert.rejects(readPdfjsData(page, '1'), /newpart\/LICENSE_NEW/);
  } finally {
    await rm(page, { recursive: true, force: true });
  }
});
