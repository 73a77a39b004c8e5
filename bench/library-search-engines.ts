// Library search in both engines, in one run: key release to list laid out at 10,000 Papers
// (or --sizes), in the real host's WebKitGTK (driven by WebKitWebDriver) beside Chromium, with
// the same page, the same corpus and the same typed words. Prints figures; asserts nothing.
// "laid out" is the list's first rows laid out; "complete", the whole result drawn (a large
// library draws its first rows before the long fields are read); "painted" waits for the next
// frame, so it carries up to one frame interval of waiting.
//
//   node --import tsx bench/library-search-engines.ts [--sizes 1000,10000]
// Needs the page (node scripts/build-page.mjs) and the test build (make host-tests). Starts its
// own X server unless DISPLAY is set.
import { chromium } from '@playwright/test';
import * as esbuild from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp, eventually, By, ensureDisplay } from '../tests/webkit/harness.ts';

// The fake services' server also serves the built page to Chromium (an untyped module).
const serverModule = '../tests/fakes/server.mjs';
const { startServer } = (await import(serverModule)) as { startServer(port: number): Promise<import('node:http').Server> };

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const i = process.argv.indexOf('--sizes');
const sizes = (i < 0 ? '10000' : process.argv[i + 1]).split(',').map(Number);
// The words of bench/library-search.mjs, typed one character at a time from an empty box.
const WORDS = ['neural network', 'retrieval', 'یادگیری عصبی', 'kowalski', 'graph theory attention'];

interface Timing {
  laidOut: number;
  painted: number;
  complete: number;
}

const bundle = await esbuild.build({
  entryPoints: [path.join(root, 'bench/library-search.page.ts')],
  bundle: true,
  format: 'iife',
  target: 'es2022',
  write: false,
  logLevel: 'warning',
});
const benchScript = bundle.outputFiles[0].text;

function summary(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  const q = (f: number) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { median: q(0.5), p90: q(0.9), max: s[s.length - 1], over50: s.filter((x) => x > 50).length, n: s.length };
}

async function inWebKit(n: number): Promise<Timing[]> {
  const app = await startApp('bench');
  const { driver } = app;
  try {
    await driver.manage().setTimeouts({ script: 600_000 });
    await driver.executeScript(benchScript);
    await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.__bench.seed(arguments[0]).then(() => done(true));',
      n,
    );
    await driver.executeScript("window.nav('library')");
    await eventually(
      'library drawn',
      () => driver.findElement(By.css('#libStats')).getText(),
      (t) => t === `Docs: ${n} | Ready`,
      600_000,
    );
    // The first key release waits for the indexes; it is not a typing figure.
    await driver.executeAsyncScript("const done = arguments[arguments.length - 1]; window.__bench.ours(['x']).then(done);");
    return await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.__bench.ours(arguments[0]).then(done);',
      WORDS,
    );
  } finally {
    await app.quit();
  }
}

async function inChromium(n: number): Promise<Timing[]> {
  const server = await startServer(0);
  const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate((n) => (window as any).__bench.seed(n), n);
    await page.evaluate(() => (window as any).nav('library'));
    await page.waitForFunction((n) => document.getElementById('libStats')?.textContent === `Docs: ${n} | Ready`, n, {
      timeout: 600_000,
    });
    await page.evaluate(() => (window as any).__bench.ours(['x']));
    return await page.evaluate((w) => (window as any).__bench.ours(w), WORDS);
  } finally {
    await browser.close();
    server.close();
  }
}

const stopX = await ensureDisplay();
try {
  const ms = (x: number) => `${x.toFixed(1).padStart(6)} ms`;
  for (const n of sizes) {
    const webkit = await inWebKit(n);
    const chrome = await inChromium(n);
    console.log(`\n${n} Papers: key release to list, ${webkit.length} key releases per engine`);
    console.log('                          WebKitGTK (host)   Chromium     WebKit / Chromium');
    for (const [label, key] of [
      ['laid out', 'laidOut'],
      ['painted', 'painted'],
      ['complete', 'complete'],
    ] as const) {
      const w = summary(webkit.map((t) => t[key]));
      const c = summary(chrome.map((t) => t[key]));
      for (const [stat, a, b] of [
        ['median', w.median, c.median],
        ['p90', w.p90, c.p90],
        ['max', w.max, c.max],
      ] as const) {
        console.log(`  ${`${label} ${stat}`.padEnd(22)}  ${ms(a)}          ${ms(b)}   ${(a / b).toFixed(2)}x`);
      }
      console.log(
        `  ${`${label} keys > 50 ms`.padEnd(22)}  ${String(w.over50).padStart(6)} of ${w.n}     ${String(c.over50).padStart(6)} of ${c.n}`,
      );
    }
  }
} finally {
  stopX();
}
