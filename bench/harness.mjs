// What every page benchmark shares: its arguments, the built page with the
// benchmark's own script bundled for it, and the fake services server with
// Debian's Chromium.
import { chromium } from '@playwright/test';
import * as esbuild from 'esbuild';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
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

/** Builds the page when asked (`--build`) or missing, and returns `entry` (under bench/) bundled to run inside it. */
export async function pageScript(entry) {
  if (process.argv.includes('--build') || !existsSync(path.join(root, 'build/page/home.html'))) {
    execFileSync(process.execPath, [path.join(root, 'scripts/build-page.mjs')], { stdio: 'inherit' });
  }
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

/** The fake services serving the page, and Chromium; `close()` ends both. */
export async function startBench() {
  const server = await startServer(0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
  });
  return {
    origin,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}
