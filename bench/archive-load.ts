// Archive load in both engines, in one run: a 10,000-Paper archive (or --sizes) chosen in the
// file input with the library shown, from the input's change to "Imported N Papers", beside the
// engine's own bulk write of the same records (one transaction, a fresh database), with the
// longest stall of the window during the load. In the real host's WebKitGTK (driven by
// WebKitWebDriver) and in Chromium with IndexedDB on disk (a persistent profile, as the app
// keeps it). Prints figures; asserts nothing.
//
//   node --import tsx bench/archive-load.ts [--sizes 2000,10000] [--runs 3] [--engines webkit,chromium]
// Needs the page (node scripts/build-page.mjs) and the test build (make host-tests). Starts its
// own X server unless DISPLAY is set.
import { chromium } from '@playwright/test';
import * as esbuild from 'esbuild';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os, { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp, eventually, By, ensureDisplay } from '../tests/webkit/harness.ts';
import { makeLibrary } from './library-search.corpus.ts';

// The fake services' server also serves the built page to Chromium (an untyped module).
const serverModule = '../tests/fakes/server.mjs';
const { startServer } = (await import(serverModule)) as { startServer(port: number): Promise<import('node:http').Server> };

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argOf = (name: string, fallback: string) => {
  const i = process.argv.indexOf(name);
  return i < 0 ? fallback : process.argv[i + 1];
};
const sizes = argOf('--sizes', '10000').split(',').map(Number);
const RUNS = Number(argOf('--runs', '3'));
const ENGINES = argOf('--engines', 'webkit,chromium').split(',');

interface Stall {
  frameGap: number;
  frameGapAt: number;
  timerGap: number;
  longTask: number;
}
interface LoadResult {
  loadMs: number;
  settledMs: number;
  stall: Stall;
  after: Stall;
}
interface Run {
  load: LoadResult;
  dexie: { ms: number; stall: Stall };
  idb: { ms: number; stall: Stall };
}

const bundle = await esbuild.build({
  entryPoints: [path.join(root, 'bench/archive-load.page.ts')],
  bundle: true,
  format: 'iife',
  target: 'es2022',
  write: false,
  logLevel: 'warning',
});
const benchScript = bundle.outputFiles[0].text;
const LONG = 600_000;

function checked<T>(r: T | { failure: string }): T {
  if (r && typeof r === 'object' && 'failure' in r) throw new Error(`the load failed: ${r.failure}`);
  return r as T;
}

async function inWebKit(n: number, file: string): Promise<Run> {
  const app = await startApp('bench');
  const { driver } = app;
  try {
    await driver.manage().setTimeouts({ script: LONG });
    await driver.executeScript(benchScript);
    await driver.executeScript("window.nav('library')");
    await eventually(
      'library drawn',
      () => driver.findElement(By.css('#libStats')).getText(),
      (t) => t === 'Docs: 0 | Ready',
    );
    await driver.executeScript('window.__archiveBench.arm(arguments[0])', n);
    await driver.findElement(By.css('#fileInput')).sendKeys(file);
    const load = checked(
      await eventually(
        'archive loaded',
        () => driver.executeScript<LoadResult | { failure: string } | null>('return window.__archiveBench.result()'),
        Boolean,
        LONG,
      ),
    )!;
    const bulk = (how: string) =>
      driver.executeAsyncScript<Run['dexie']>(
        'const done = arguments[arguments.length - 1]; window.__archiveBench.bulkWrite(arguments[0], arguments[1]).then(done, (e) => done({ ms: NaN, error: String(e) }));',
        n,
        how,
      );
    return { load, dexie: await bulk('dexie'), idb: await bulk('idb') };
  } finally {
    await app.quit();
  }
}

async function inChromium(n: number, file: string, origin: string): Promise<Run> {
  // A persistent profile keeps IndexedDB on disk; a default test context keeps it in memory.
  const profile = mkdtempSync(path.join(tmpdir(), 'lumeo-bench-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    viewport: { width: 1280, height: 800 },
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    await page.evaluate(() => (window as any).nav('library'));
    await page.waitForFunction(() => document.getElementById('libStats')?.textContent === 'Docs: 0 | Ready');
    await page.evaluate((n) => (window as any).__archiveBench.arm(n), n);
    await page.setInputFiles('#fileInput', file);
    await page.waitForFunction(() => (window as any).__archiveBench.result(), null, { timeout: LONG });
    const load = checked(await page.evaluate(() => (window as any).__archiveBench.result())) as LoadResult;
    const bulk = (how: string) =>
      page.evaluate(([n, how]) => (window as any).__archiveBench.bulkWrite(n, how), [n, how] as const);
    return { load, dexie: await bulk('dexie'), idb: await bulk('idb') };
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (xs: number[]) => {
  const s = xs.filter((x) => !Number.isNaN(x)).sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : Number.NaN;
};
const max = (xs: number[]) => {
  const s = xs.filter((x) => !Number.isNaN(x));
  return s.length ? Math.max(...s) : Number.NaN;
};
const ms = (x: number) => (Number.isNaN(x) ? '     –   ' : `${x.toFixed(0).padStart(6)} ms`);
const ratio = (a: number, b: number) => (Number.isNaN(a) || Number.isNaN(b) ? '   –' : `${(a / b).toFixed(2)}x`);

function report(n: number, bytes: number, by: Record<string, Run[]>): void {
  const engines = Object.keys(by);
  console.log(
    `\n${n} Papers (${(bytes / 1e6).toFixed(1)} MB), ${RUNS} runs per engine; medians, stalls are the longest of all runs`,
  );
  const col = (s: string) => s.padEnd(24);
  console.log(
    `  ${col('')}${engines.map((e) => e.padEnd(16)).join('')}${engines.length === 2 ? `${engines[0]} / ${engines[1]}` : ''}`,
  );
  const line = (label: string, f: (r: Run) => number, agg: (xs: number[]) => number = median) => {
    // A figure the engine does not report arrives as null.
    const v = engines.map((e) => agg(by[e].map((r) => f(r) ?? Number.NaN)));
    console.log(`  ${col(label)}${v.map((x) => ms(x).padEnd(16)).join('')}${v.length === 2 ? ratio(v[0], v[1]) : ''}`);
  };
  line('load (to the notice)', (r) => r.load.loadMs);
  line('load + list drawn', (r) => r.load.settledMs);
  line('bulk write, Dexie', (r) => r.dexie.ms);
  line('bulk write, IndexedDB', (r) => r.idb.ms);
  line('stall: frame gap', (r) => r.load.stall.frameGap, max);
  line('stall: tick gap (10 ms)', (r) => r.load.stall.timerGap, max);
  line('stall: long task', (r) => r.load.stall.longTask, max);
  line('after notice: frame gap', (r) => r.load.after.frameGap, max);
  line('after notice: tick gap', (r) => r.load.after.timerGap, max);
  console.log('  ("after notice": until the list shows every Paper and the window has been quiet for 0.5 s)');
  line('Dexie write: tick gap', (r) => r.dexie.stall.timerGap, max);
  console.log('  load / bulk write (Dexie), per run:');
  for (const e of engines) {
    const rs = by[e].map((r) => r.load.loadMs / r.dexie.ms);
    console.log(
      `    ${e.padEnd(10)} ${rs.map((x) => `${x.toFixed(2)}x`).join('  ')}   median ${median(rs).toFixed(2)}x   (goal ≤ 1.10x)`,
    );
  }
  console.log('  runs (load / Dexie / IndexedDB ms, longest frame / tick gap during the load):');
  for (const e of engines)
    for (const r of by[e])
      console.log(
        `    ${e.padEnd(10)} ${r.load.loadMs.toFixed(0)} / ${r.dexie.ms.toFixed(0)} / ${r.idb.ms.toFixed(0)}   ` +
          `${r.load.stall.frameGap.toFixed(0)} / ${r.load.stall.timerGap.toFixed(0)} ms` +
          ` (frame gap ending at ${r.load.stall.frameGapAt.toFixed(0)} ms); after the notice ${r.load.after.frameGap.toFixed(0)} ms`,
      );
}

const stopX = ENGINES.includes('webkit') ? await ensureDisplay() : () => {};
const server = await startServer(0);
const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
const work = mkdtempSync(path.join(tmpdir(), 'lumeo-bench-archive-'));
try {
  for (const n of sizes) {
    const file = path.join(work, `library-${n}.Lumeo`);
    const text = JSON.stringify(makeLibrary(n));
    writeFileSync(file, text);
    const by: Record<string, Run[]> = {};
    for (const e of ENGINES) by[e] = [];
    // The engines take turns, so a busy spell of the machine falls on both.
    for (let run = 0; run < RUNS; run++) {
      if (by.webkit) by.webkit.push(await inWebKit(n, file));
      if (by.chromium) by.chromium.push(await inChromium(n, file, origin));
    }
    report(n, Buffer.byteLength(text), by);
    // Stalls are wall-clock gaps: on a machine busy with other work they include waiting for a processor.
    console.log(
      `  load average of the machine: ${os
        .loadavg()
        .map((x) => x.toFixed(1))
        .join(' ')}`,
    );
  }
} finally {
  server.close();
  rmSync(work, { recursive: true, force: true });
  stopX();
}
