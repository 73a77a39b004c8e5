import { defineConfig } from '@playwright/test';

const port = Number(process.env.E2E_PORT ?? 4780);

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.ts',
  timeout: 30_000,
  expect: { timeout: 5_000 },
  fullyParallel: true,
  workers: 2,
  // One retry in CI; a test that passes only on it is reported as flaky (a fault to fix), never counted as passed.
  retries: process.env.CI ? 1 : 0,
  reporter: [['list']],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
  webServer: {
    command: `node ../fakes/server.mjs`,
    env: { PORT: String(port) },
    url: `http://127.0.0.1:${port}/page/home.html`,
    reuseExistingServer: false,
    timeout: 20_000,
  },
});
