// The real host under WebKitWebDriver: each journey gets a throw-away home with XDG folders, a
// download folder and a fake default handler, and talks to the fake services of the run.
// tests/webkit/run.sh provides the X server, the fake services and the test executable.
import { spawn, execFileSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readdirSync, readFileSync, chmodSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Capabilities, WebDriver, By, until, Key, type WebElement } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

export { By, Key, until };
export type { WebDriver, WebElement };

export const PORT = Number(process.env.WEBKIT_PORT ?? 4787);
export const ORIGIN = `http://127.0.0.1:${PORT}`;
const APP = process.env.LUMEO_WEBDRIVER_APP ?? path.resolve('build/cmake/host/tests/lumeo-dravo-webdriver');
const DRIVER = process.env.WEBKIT_DRIVER ?? 'WebKitWebDriver';

/** Waits are generous: the machine may be loaded, and a wait ends as soon as its condition holds. */
export const WAIT = 30_000;

export interface Profile {
  home: string;
  downloads: string;
  opened: string;
}

/** A fresh home: XDG folders, a download folder and a default handler that records each launch. */
export function newProfile(): Profile {
  const root = mkdtempSync(path.join(process.env.WEBKIT_WORK ?? tmpdir(), 'journey-'));
  const home = path.join(root, 'home');
  const downloads = path.join(home, 'Fetched');
  const opened = path.join(root, 'opened');
  for (const d of ['.local/share/applications', '.cache', '.config', 'Fetched'])
    mkdirSync(path.join(home, d), { recursive: true });
  mkdirSync(opened);
  mkdirSync(path.join(root, 'run'), { mode: 0o700 });
  writeFileSync(path.join(home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n');
  const recorder = path.join(root, 'record-open');
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\0' "$@" > "${opened}/$(date +%s%N).$$"\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    path.join(home, '.local/share/applications/lumeo-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nNoDisplay=true\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n',
  );
  writeFileSync(
    path.join(home, '.config/mimeapps.list'),
    '[Default Applications]\n' +
      ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}=lumeo-test-opener.desktop\n`).join(''),
  );
  return { home, downloads, opened };
}

/** Every address the fake default handler was launched with, oldest first. */
export function openedAddresses(p: Profile): string[] {
  return readdirSync(p.opened)
    .sort()
    .flatMap((f) => readFileSync(path.join(p.opened, f), 'utf8').split('\0').filter(Boolean));
}

export function serviceSettings(journey: string): Record<string, string> {
  const base = `${ORIGIN}/t/${journey}`;
  return {
    semanticScholar: `${base}/s2`,
    crossref: `${base}/crossref`,
    duckduckgo: `${base}/ddg`,
    relay1: `${base}/relay1`,
    relay2: `${base}/relay2`,
  };
}

export async function setScenario(journey: string, scenario: Record<string, unknown>): Promise<void> {
  const r = await fetch(`${ORIGIN}/__scenario/${journey}`, { method: 'POST', body: JSON.stringify(scenario) });
  if (!r.ok) throw new Error(`scenario not set: ${r.status}`);
}

export async function requestsOf(journey: string): Promise<Array<{ service: string; path: string; search: string }>> {
  return (await fetch(`${ORIGIN}/__requests/${journey}`)).json();
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}

export interface App {
  driver: WebDriver;
  profile: Profile;
  /** Ends the session (the driver closes the window and the process) and the driver. */
  quit(): Promise<void>;
  /** The host process started for this session. */
  hostPid(): number | undefined;
}

async function waitForDriver(url: string, proc: ChildProcess): Promise<void> {
  const deadline = Date.now() + WAIT;
  for (;;) {
    if (proc.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${proc.exitCode}`);
    try {
      const r = await fetch(`${url}/status`);
      if (r.ok) return;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Starts the host under WebKitWebDriver with this profile and waits for the search view. */
export async function startApp(journey: string, profile: Profile = newProfile()): Promise<App> {
  const port = await freePort();
  const env = {
    ...process.env,
    HOME: profile.home,
    XDG_DATA_HOME: path.join(profile.home, '.local/share'),
    XDG_CACHE_HOME: path.join(profile.home, '.cache'),
    XDG_CONFIG_HOME: path.join(profile.home, '.config'),
    XDG_RUNTIME_DIR: path.join(profile.home, '..', 'run'),
    // No session bus: nothing of the developer's desktop is met.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(profile.home, 'no-bus')}`,
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    LUMEO_TEST_SETTINGS: JSON.stringify(serviceSettings(journey)),
  };
  const proc = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr!.on('data', (d) => (stderr = (stderr + d).slice(-4000)));
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(url, proc);
  } catch (err) {
    proc.kill();
    throw new Error(`${(err as Error).message}\n${stderr}`);
  }
  const caps = new Capabilities();
  caps.set('webkitgtk:browserOptions', { binary: APP, args: [] });
  let driver: WebDriver;
  try {
    driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  } catch (err) {
    proc.kill();
    throw new Error(`no session: ${(err as Error).message}\n${stderr}`);
  }
  await driver.manage().setTimeouts({ script: WAIT, pageLoad: WAIT });
  const app: App = {
    driver,
    profile,
    async quit() {
      try {
        await driver.quit();
      } catch {
        /* the window may be gone already */
      }
      proc.kill();
      await new Promise<void>((r) => (proc.exitCode !== null ? r() : proc.once('exit', () => r())));
    },
    hostPid() {
      return hostChildOf(proc.pid);
    },
  };
  try {
    await driver.wait(until.elementLocated(By.css('#view-search')), WAIT);
    await driver.wait(until.elementIsVisible(await driver.findElement(By.css('#view-search'))), WAIT);
  } catch (err) {
    await app.quit();
    throw err;
  }
  return app;
}

function hostChildOf(pid: number | undefined): number | undefined {
  if (!pid) return undefined;
  try {
    const children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    return children.map(Number).find((c) => readFileSync(`/proc/${c}/cmdline`, 'utf8').includes('lumeo-dravo-webdriver'));
  } catch {
    return undefined;
  }
}

export function removeProfile(p: Profile): void {
  rmSync(path.dirname(p.home), { recursive: true, force: true });
}

/** Polls `fn` until it returns a value accepted by `ok` (default: truthy), or fails with the last value. */
export async function eventually<T>(what: string, fn: () => Promise<T>, ok: (v: T) => boolean = Boolean, ms = WAIT): Promise<T> {
  const deadline = Date.now() + ms;
  let last: T;
  for (;;) {
    last = await fn();
    if (ok(last)) return last;
    if (Date.now() > deadline) throw new Error(`${what}: still ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The console's lines as "KIND: message" texts, oldest first. */
export function consoleLines(driver: WebDriver): Promise<string[]> {
  return driver.executeScript(
    `return [...document.querySelectorAll('#debugLog .log-line')].map((el) =>
       el.querySelector('.log-kind').textContent + ' ' + el.querySelector('.log-msg').textContent);`,
  );
}

/** One Paper as stored, read through the page's store operations. */
export function stored(driver: WebDriver, id: string): Promise<Record<string, unknown> | null> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__lumeo.getPaper(arguments[0]).then((p) => done(p ?? null), (e) => done({ error: String(e) }));`,
    id,
  );
}

export function allPapers(driver: WebDriver): Promise<Array<Record<string, unknown>>> {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__lumeo.readAllPapers().then(done, (e) => done([{ error: String(e) }]));`,
  );
}

/**
 * Waits for the notice area to show `text`. Read as text content: the notice fades in, and the
 * driver's visibility rule calls it hidden while it does.
 */
export async function toastSays(driver: WebDriver, text: string | RegExp): Promise<void> {
  await eventually(
    `notice "${text}"`,
    () => driver.executeScript<string>(`const t = document.getElementById('toastMsg'); return t ? t.textContent : '';`),
    (t) => (typeof text === 'string' ? t === text : text.test(t)),
  );
}

export function visibleText(el: WebElement): Promise<string> {
  return el.getText();
}

/** Writes an archive of these Papers into the profile and returns its path. */
export function writeArchive(p: Profile, name: string, papers: Array<Record<string, unknown>>): string {
  const file = path.join(path.dirname(p.home), name);
  writeFileSync(file, JSON.stringify(papers));
  return file;
}

/** Loads an archive the way a user does: the file chosen in the page's file input. */
export async function loadArchive(driver: WebDriver, file: string): Promise<void> {
  await driver.findElement(By.css('#fileInput')).sendKeys(file);
  await toastSays(driver, /^Imported \d+ Papers?$/);
}

/** Titles of the drawn library rows, top to bottom. */
export function rowTitles(driver: WebDriver): Promise<string[]> {
  return driver.executeScript(
    `return [...document.querySelectorAll('#libList .lib-row')]
       .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
       .map((r) => r.querySelector('.lib-row-title').textContent);`,
  );
}

/** Clicks the library row showing this title (once it is drawn) and waits for its detail panel. */
export async function openPaper(driver: WebDriver, title: string): Promise<void> {
  const row = await eventually(`a row titled ${title}`, async () => {
    for (const r of await driver.findElements(By.css('#libList .lib-row'))) {
      const text = await r
        .findElement(By.css('.lib-row-title'))
        .getAttribute('textContent')
        .catch(() => '');
      if (text === title) return r;
    }
    return null;
  });
  await row!.click();
  await eventually(
    `detail of ${title}`,
    () =>
      driver
        .findElement(By.css('#libDetail h3'))
        .getText()
        .catch(() => ''),
    (t) => t === title,
  );
}

/** Puts Papers straight into the store through the page's own operation (seeding, not a user step). */
export async function seedPapers(driver: WebDriver, papers: Array<Record<string, unknown>>): Promise<void> {
  const err = await driver.executeAsyncScript<string | null>(
    `const done = arguments[arguments.length - 1];
     window.__lumeo.bulkUpsertPapers(arguments[0]).then(() => done(null), (e) => done(String(e)));`,
    papers,
  );
  if (err) throw new Error(`seeding failed: ${err}`);
}

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: WAIT });

/** A right click with the real X pointer at this point of the page, then these keys typed. */
export async function rightClickThenKeys(driver: WebDriver, at: { x: number; y: number }, ...keys: string[]): Promise<void> {
  const origin = await screenOrigin(driver);
  xdotool('mousemove', '--sync', String(origin.x + at.x), String(origin.y + at.y));
  xdotool('click', '3');
  for (const k of keys) xdotool('key', k);
}

/** The centre of an element (plus an offset) in the page's coordinates, and the pointer's offset on the screen. */
async function pagePoint(driver: WebDriver, el: WebElement, offset: { x: number; y: number }) {
  const r = await driver.executeScript<{ x: number; y: number }>(
    `const b = arguments[0].getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`,
    el,
  );
  return { x: Math.round(r.x + offset.x), y: Math.round(r.y + offset.y) };
}

/**
 * Waits until nothing on the page is moving: no transition or finite animation running. A point
 * read from the layout while a panel slides open is stale by the time the pointer gets there.
 */
export async function layoutSettled(driver: WebDriver): Promise<void> {
  await eventually('the layout at rest', () =>
    driver.executeScript<boolean>(
      `return document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity);`,
    ),
  );
}

/** Where the page's (0, 0) is on the X screen: read from a mouse event the X pointer causes. */
async function screenOrigin(driver: WebDriver): Promise<{ x: number; y: number }> {
  await driver.executeScript(
    `window.__xOrigin = null;
     document.addEventListener('mousemove', (e) => { window.__xOrigin = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; },
       { capture: true, once: true });`,
  );
  const w = await driver.manage().window().getRect();
  let n = 0;
  const origin = await eventually('the X pointer reaching the page', async () => {
    n++;
    xdotool('mousemove', String(w.x + 40 + (n % 2)), String(w.y + 200));
    return driver.executeScript<{ x: number; y: number } | null>('return window.__xOrigin;');
  });
  return origin!;
}

/**
 * An HTML drag and drop with the real X pointer (XTEST, through xdotool): press on `from`, move to
 * `to` (offsets from the elements' centres) and release once the page has a drag over `to`.
 *
 * WebKitWebDriver's pointer actions cannot do this: they are handed to the web view as made-up
 * mouse events, while WebKitGTK runs a drag as a GTK drag session that follows the X server's
 * pointer. With WebDriver actions the page gets "dragstart" and then only mouse moves: no
 * "dragenter", "dragover", "drop" or "dragend", so nothing is ever dropped. The X pointer is the
 * user's own input path, so the engine, GTK and the page run their real drag code end to end.
 */
export async function dragAndDropWithXPointer(
  driver: WebDriver,
  from: WebElement,
  to: WebElement,
  toOffset: { x: number; y: number } = { x: 0, y: 0 },
  fromOffset: { x: number; y: number } = { x: 0, y: 0 },
): Promise<void> {
  await layoutSettled(driver);
  const origin = await screenOrigin(driver);
  const a = await pagePoint(driver, from, fromOffset);
  const b = await pagePoint(driver, to, toOffset);
  // A passive record of where the drag is: the release waits until the target has it at the
  // drop point (motion is delivered late; a release on an earlier report drops on the way).
  await driver.executeScript(
    `window.__dragOver = null;
     if (!window.__dragOverWatch) {
       window.__dragOverWatch = true;
       document.addEventListener('dragover', (e) => { window.__dragOver = { target: e.target, x: e.clientX, y: e.clientY }; }, true);
     }`,
  );
  const at = (p: { x: number; y: number }, dx = 0) => [String(origin.x + p.x + dx), String(origin.y + p.y)];
  xdotool('mousemove', '--sync', ...at(a));
  xdotool('mousedown', '1');
  const steps = 8;
  const path: string[] = [];
  for (let i = 1; i <= steps; i++) {
    const p = { x: Math.round(a.x + ((b.x - a.x) * i) / steps), y: Math.round(a.y + ((b.y - a.y) * i) / steps) };
    path.push('mousemove', ...at(p), 'sleep', '0.03');
  }
  xdotool(...path);
  let n = 0;
  try {
    await eventually('the drag over its target', async () => {
      // Moving keeps the drag session's position fresh; the engine reports it on motion.
      xdotool('mousemove', ...at(b, n++ % 2));
      return driver.executeScript<boolean>(
        `const d = window.__dragOver;
         return !!d && arguments[0].contains(d.target) && Math.abs(d.x - arguments[1]) <= 2 && Math.abs(d.y - arguments[2]) <= 2;`,
        to,
        b.x,
        b.y,
      );
    });
  } finally {
    xdotool('mouseup', '1');
  }
}

/**
 * The image on the X clipboard as another program gets it (through GTK, in the run's X server):
 * its size, or null when the clipboard holds no image.
 */
export function clipboardImage(): { width: number; height: number } | null {
  const script = [
    'import gi, json',
    "gi.require_version('Gtk', '3.0')",
    'from gi.repository import Gtk, Gdk',
    'img = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_image()',
    "print(json.dumps(None if img is None else {'width': img.get_width(), 'height': img.get_height()}))",
  ].join('\n');
  const out = execFileSync('timeout', ['20', '/usr/bin/python3', '-c', script], { encoding: 'utf8' });
  return JSON.parse(out.trim());
}

/**
 * A private X server for a benchmark run outside tests/webkit/run.sh, unless DISPLAY is set;
 * returns what stops it.
 */
export async function ensureDisplay(): Promise<() => void> {
  if (process.env.DISPLAY) return () => {};
  const work = mkdtempSync(path.join(tmpdir(), 'lumeo-bench-x-'));
  const x = spawn('sh', ['-c', `exec Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"${work}/display"`], {
    stdio: 'ignore',
  });
  const display = await eventually('Xvfb', async () => {
    try {
      return readFileSync(path.join(work, 'display'), 'utf8').trim();
    } catch {
      return '';
    }
  });
  process.env.DISPLAY = `:${display}`;
  return () => {
    x.kill();
    rmSync(work, { recursive: true, force: true });
  };
}
