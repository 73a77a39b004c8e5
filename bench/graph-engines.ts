// The live graph view in both engines, in one run: the real host's WebKitGTK
// (driven by WebKitWebDriver) beside Chromium, at 500, 1,000 and 2,000 Papers
// of the working library (search results, Persian results, PDFs, clips and
// snips). For each: entry to the first frame, frames per second and frame work
// while the layout moves, key-to-screen in the find box while it moves, the
// time until it has settled, and the CPU time per second of the engine's
// processes once settled. Prints figures; asserts nothing.
//
//   node --import tsx bench/graph-engines.ts [--sizes 500,1000,2000] [--engines webkit,chromium]
// Needs the page (node scripts/build-page.mjs) and the test build (make host-tests). Starts its
// own X server unless DISPLAY is set.
import { chromium } from '@playwright/test';
import * as esbuild from 'esbuild';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp, ensureDisplay } from '../tests/webkit/harness.ts';

// The fake services' server also serves the built page to Chromium (an untyped module).
const serverModule = '../tests/fakes/server.mjs';
const { startServer } = (await import(serverModule)) as { startServer(port: number): Promise<import('node:http').Server> };

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const argOf = (name: string, fallback: string) => {
  const i = process.argv.indexOf(name);
  return i < 0 ? fallback : process.argv[i + 1];
};
const sizes = argOf('--sizes', '500,1000,2000').split(',').map(Number);
const ENGINES = argOf('--engines', 'webkit,chromium').split(',');
const TYPED = 'kowalski graph';

const bundle = await esbuild.build({
  entryPoints: [path.join(root, 'bench/graph-live.page.ts')],
  bundle: true,
  format: 'iife',
  target: 'es2022',
  write: false,
  logLevel: 'warning',
});
const benchScript = bundle.outputFiles[0].text;

interface Figures {
  firstFrameMs: number;
  motion: { fps: number; median: number; p95: number };
  keys: number[];
  settleMs: number;
  idleFrames: number;
  cpuPerSecond: number;
}

/** Run one step of the page script and wait for its promise. */
type Call = <T>(expr: string, ...args: unknown[]) => Promise<T>;

const TICK = 100; // clock ticks per second of /proc's times (USER_HZ on Linux)

/** CPU seconds used so far by `pid` and every process below it. */
function treeCpu(pid: number): number {
  const parent = new Map<number, number>();
  const cpu = new Map<number, number>();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(f[1]));
      cpu.set(Number(d), (Number(f[11]) + Number(f[12])) / TICK);
    } catch {
      /* gone meanwhile */
    }
  }
  const inTree = (p: number): boolean => {
    for (let q: number | undefined = p; q !== undefined && q > 1; q = parent.get(q)) if (q === pid) return true;
    return false;
  };
  let sum = 0;
  for (const [p, c] of cpu) if (inTree(p)) sum += c;
  return sum;
}

async function measure(call: Call, n: number, pid: number): Promise<Figures> {
  await call('window.__graphLive.seed(arguments[0])', n);
  const firstFrameMs = await call<number>('window.__graphLive.enter(arguments[0])', n);
  const motion = await call<Figures['motion']>('window.__graphLive.motion(2000)');
  const keys = await call<number[]>('window.__graphLive.typing(arguments[0])', TYPED);
  const settleMs = await call<number>('window.__graphLive.settle(60000)');
  const c0 = treeCpu(pid);
  const t0 = Date.now();
  const idleFrames = await call<number>('window.__graphLive.idleFrames(5000)');
  const cpuPerSecond = (treeCpu(pid) - c0) / ((Date.now() - t0) / 1000);
  return { firstFrameMs, motion, keys, settleMs, idleFrames, cpuPerSecond };
}

async function inWebKit(n: number): Promise<Figures> {
  const app = await startApp('bench');
  const { driver } = app;
  try {
    await driver.manage().setTimeouts({ script: 600_000 });
    await driver.executeScript(benchScript);
    const call: Call = (expr, ...args) =>
      driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1]; Promise.resolve(${expr}).then(done, (e) => done(String(e)));`,
        ...args,
      );
    return await measure(call, n, app.hostPid()!);
  } finally {
    await app.quit();
  }
}

async function inChromium(n: number): Promise<Figures> {
  const server = await startServer(0);
  const origin = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
    headless: false,
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`${origin}/page/home.html`);
    await page.addScriptTag({ content: benchScript });
    const call: Call = (expr, ...args) =>
      page.evaluate(
        // A function body that names its parameter "arguments" reads the call as WebDriver's scripts do.
        ({ expr, args }) => new Function('arguments', `return (${expr});`)(args),
        { expr, args },
      );
    // The browser's own process and all below it (renderer, GPU, utility).
    const pid = browserPid();
    return await measure(call, n, pid);
  } finally {
    await browser.close();
    server.close();
  }
}

// Playwright does not hand out the launched browser's process id: the newest
// chromium process whose parent is this one is it.
function browserPid(): number {
  let best = 0;
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === process.pid && stat.includes('(chrom')) best = Math.max(best, Number(d));
    } catch {
      /* gone meanwhile */
    }
  }
  return best;
}

const stopX = await ensureDisplay();
try {
  const ms = (x: number) => `${Number.isFinite(x) ? x.toFixed(0) : '—'} ms`.padStart(9);
  const q = (xs: number[], f: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(f * xs.length))];
  for (const n of sizes) {
    console.log(`\n${n} Papers (working library)`);
    for (const engine of ENGINES) {
      const r = engine === 'webkit' ? await inWebKit(n) : await inChromium(n);
      console.log(
        `  ${engine.padEnd(8)} entry to first frame ${ms(r.firstFrameMs)} | moving: ${r.motion.fps.toFixed(1)} frames/s, ` +
          `frame work median ${ms(r.motion.median)}, p95 ${ms(r.motion.p95)} | key to screen median ${ms(q(r.keys, 0.5))}, ` +
          `p95 ${ms(q(r.keys, 0.95))}, max ${ms(Math.max(...r.keys))} | settled after ${ms(r.settleMs)} | ` +
          `once settled: ${r.idleFrames} frames in 5 s, CPU ${(r.cpuPerSecond * 1000).toFixed(0)} ms per s`,
      );
    }
  }
} finally {
  stopX();
}
