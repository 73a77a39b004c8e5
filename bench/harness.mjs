// What every page benchmark shares: its arguments, the built page with the
// benchmark's own script bundled for it, and the fake services server with
// Debian's Chromium.
import { chromium } from '@playwright/test';
import * as esbuild from 'esbuild';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../tests/fakes/server.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** The value after `name` on the command line, or null. */
export function arg(name) {
  const i = process.argv.indexOf(name);
  return i < 0 ? null : (process.argv[i + 1] ?? '');
}

/** The library sizes to measure (`--sizes 1000,10000`). */
export function sizesArg(fallback = '1000,10000') {
  return (arg('--sizes') ?? fallback).split(',').map(Number);
}

/** Builds the page when asked (`--build`) or when build/page is missing. */
export function ensurePage() {
  if (process.argv.includes('--build') || !existsSync(path.join(root, 'build/page/home.html'))) {
    execFileSync(process.execPath, [path.join(root, 'scripts/build-page.mjs')], { stdio: 'inherit' });
  }
}

/** Builds the page when needed, and returns `entry` (under bench/) bundled to run inside it. */
export async function pageScript(entry) {
  ensurePage();
  const bundle = await esbuild.build({
    entryPoints: [path.join(root, 'bench', entry)],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  });
  return bundle.outputFiles[0].text;
}

const chromiumPath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking'];

/**
 * The fake services serving the page, and Chromium (with `extraArgs` on its
 * command line); `close()` ends both.
 */
export async function startBench(extraArgs = []) {
  const fakes = await startFakes();
  const browser = await chromium.launch({ executablePath: chromiumPath, args: [...chromiumArgs, ...extraArgs] });
  return {
    origin: fakes.origin,
    browser,
    async close() {
      await browser.close();
      fakes.close();
    },
  };
}

/** The fake services serving the page (under /page/) on a free port. */
export async function startFakes() {
  const server = await startServer(0);
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/**
 * A Chromium of its own with a throw-away profile folder, so IndexedDB lives
 * on disk as it does in the app (a plain `browser.newContext()` keeps it in
 * memory). `close()` ends it and removes the folder.
 */
export async function persistentContext(options = {}) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'lumeo-bench-profile-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath,
    args: chromiumArgs,
    ...options,
  });
  return {
    context,
    page: context.pages()[0] ?? (await context.newPage()),
    async close() {
      await context.close();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
