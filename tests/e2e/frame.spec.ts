import { test, expect, openApp, consoleLines, opened, OPEN_REFUSAL } from './helpers.ts';

const VIEWS: Array<[id: string, label: string, heading: string | null]> = [
  ['search', 'Global Search', 'Global Knowledge Index'],
  ['vodevov', 'Vodevov Engine', 'Vodevov Engine'],
  ['library', 'Library', null],
  ['kanban', 'PRISMA Board', 'PRISMA Workflow Board'],
  ['pdfreader', 'Redez ADA', null],
  ['writer', 'Zodavezi Writer', 'Zodavezi Writer'],
  ['nexus', 'Vivar Graph', 'Vivar Graph'],
  ['citation', 'Vuzoridi Dozude', 'Vuzoridi Dozude'],
  ['rodedad', 'Rodedad', 'Rodedad Date Converter'],
  ['analytics', 'Analytics', 'Library Analytics'],
];

/** Rows of the graph's surface around its middle, where the empty-library message is written, that hold paint. */
function graphMessagePixels(page: import('@playwright/test').Page): Promise<number> {
  return page.locator('#view-nexus canvas').evaluate((c: HTMLCanvasElement) => {
    if (!c.width || !c.height) return 0;
    const d = c.getContext('2d')!.getImageData(0, Math.floor(c.height / 2) - 12, c.width, 14).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
    return n;
  });
}

/** What each view's entry action leaves in an empty library, awaited before the next entry so its errors are caught. */
const ENTERED: Record<string, (page: import('@playwright/test').Page) => Promise<void>> = {
  kanban: (page) => expect(page.locator('#prismaCounts > *')).toHaveCount(4),
  writer: (page) => expect(page.locator('#view-writer .writer-editor')).toBeFocused(),
  nexus: (page) => expect.poll(() => graphMessagePixels(page)).toBeGreaterThan(100),
  analytics: (page) => expect(page.locator('#impactChart')).toHaveAttribute('aria-label', 'No Papers yet.'),
};

async function visibleViews(page: import('@playwright/test').Page) {
  return page.$$eval('#mainContent > [id^="view-"]', (els) =>
    els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id),
  );
}

test('start shows only the search view, one active entry and the start lines', async ({ page, tid }) => {
  await openApp(page, tid);
  expect(await page.title()).toBe('Lumeo-Findwell DRAVO 🏺 (V12 Vuder: Visual Vorazoz + Dual-Scroll Layout)');
  expect(await visibleViews(page)).toEqual(['view-search']);
  await expect(page.locator('.sidebar .nav-item.active')).toHaveCount(1);
  await expect(page.locator('#nav-search')).toHaveClass(/active/);
  expect(await consoleLines(page)).toEqual(['SYS: Database Initialized (Dexie V19)', 'SYS: Navigating to view: search']);
  await expect(page.locator('#debugConsole')).toBeHidden();
  await expect(page.locator('#manuscriptSwitch')).not.toBeChecked();
  const sidebarWidth = await page.locator('#sidebar').evaluate((e) => e.getBoundingClientRect().width);
  expect(sidebarWidth).toBe(260);
});

test('every sidebar entry shows its own view with its heading and marks only its entry', async ({ page, tid }) => {
  await openApp(page, tid);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  for (const [id, label, heading] of VIEWS) {
    await page.locator('.sidebar .nav-item', { hasText: label }).first().click();
    expect(await visibleViews(page), `after pressing "${label}"`).toEqual([`view-${id}`]);
    await expect(page.locator('.sidebar .nav-item.active')).toHaveCount(1);
    await expect(page.locator(`#nav-${id}`)).toHaveClass(/active/);
    if (heading) await expect(page.locator(`#view-${id} h3`).first()).toHaveText(heading);
    expect(page.url()).toMatch(/home\.html#?$/);
    await ENTERED[id]?.(page);
  }
  expect(errors).toEqual([]);
  const lines = await consoleLines(page);
  expect(lines.filter((l) => l.includes('Navigating'))).toEqual([
    'SYS: Navigating to view: search',
    ...VIEWS.map(([id]) => `SYS: Navigating to view: ${id}`),
  ]);
  expect(lines.filter((l) => l.startsWith('ERR'))).toEqual([]);
});

test('"Force Init Writer" leaves three lines in order; SYS keeps the default colour', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.getByText('Force Init Writer').click();
  const lines = await consoleLines(page);
  expect(lines.slice(-3)).toEqual([
    'SYS: Navigating to view: writer',
    'SYS: Initializing Writer View...',
    'SYS: Force Loading Writer...',
  ]);
  const colours = await page.$$eval('#debugLog .log-kind', (els) => els.slice(-2).map((e) => getComputedStyle(e).color));
  expect(colours).toEqual(['rgb(16, 185, 129)', 'rgb(161, 161, 170)']);
});

test('system and debugger entries leave the view and the active entry alone', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.locator('#nav-library').click();
  for (const label of ['Save .Lumeo', 'Toggle Console', 'Toggle Console']) {
    await page.locator('.sidebar .nav-item', { hasText: label }).click();
    expect(await visibleViews(page)).toEqual(['view-library']);
    await expect(page.locator('.sidebar .nav-item.active')).toHaveAttribute('id', 'nav-library');
  }
});

test('console toggles with a diagnostics run in order, and shows markup literally', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.getByText('Toggle Console').click();
  await expect(page.locator('#debugConsole')).toBeVisible();
  await expect.poll(async () => (await consoleLines(page)).length).toBe(6);
  expect((await consoleLines(page)).slice(2)).toEqual([
    'SYS: Running System Diagnostics...',
    'SYS: Active View: view-search',
    'SYS: Database Integrity: 0 papers found.',
    'WARN: WARNING: Database is empty. Graph and Kanban will be empty.',
  ]);
  await page.getByText('Toggle Console').click();
  await expect(page.locator('#debugConsole')).toBeHidden();
  await page.evaluate(() => (window as any).debugLog('written while hidden'));
  await page.getByText('Toggle Console').click();
  await expect(page.locator('#debugConsole')).toBeVisible();
  await expect.poll(async () => (await consoleLines(page)).length).toBe(11);
  // Lines written while the panel was hidden, the start's too, show their time once it opens.
  for (const time of await page.locator('#debugLog .log-time').allTextContents()) expect(time).toMatch(/^\[.*\d.*\]$/);

  // The header's chevron hides; the title toggles; the button runs diagnostics only.
  await page.locator('#btnDiagnostics').click();
  await expect.poll(async () => (await consoleLines(page)).length).toBe(15);
  await expect(page.locator('#debugConsole')).toBeVisible();
  await page.locator('.debug-chevron').click();
  await expect(page.locator('#debugConsole')).toBeHidden();

  await page.evaluate(() => (window as any).debugLog('<b>bold</b>'));
  const line = page.locator('#debugLog .log-line').last();
  await expect(line.locator('.log-msg')).toHaveText('<b>bold</b>');
  await expect(line.locator('b')).toHaveCount(0);
});

test('an uncaught error and a rejected promise each open the console with their line', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.evaluate(() =>
    setTimeout(() => {
      throw new Error('boom');
    }, 0),
  );
  await expect(page.locator('#debugConsole')).toBeVisible();
  const last = (await consoleLines(page)).at(-1)!;
  expect(last).toMatch(/^ERR: CRITICAL ERROR: .*boom \(Line: \d+\)$/);
  expect((await consoleLines(page)).some((l) => l.includes('Diagnostics'))).toBe(false);

  await page.locator('.debug-chevron').click();
  await page.evaluate(() => {
    void Promise.reject(new TypeError('bad thing'));
  });
  await expect(page.locator('#debugConsole')).toBeVisible();
  await expect.poll(async () => (await consoleLines(page)).at(-1)).toBe('ERR: ASYNC ERROR: TypeError: bad thing');

  await page.evaluate(() => {
    void Promise.reject('plain text reason');
  });
  await expect.poll(async () => (await consoleLines(page)).at(-1)).toBe('ERR: ASYNC ERROR: plain text reason');
});

test('Manuscript Mode swaps the theme tokens and back', async ({ page, tid }) => {
  await openApp(page, tid);
  const token = () => page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--bg-app').trim());
  expect(await token()).toBe('#09090b');
  await page.locator('label[for="manuscriptSwitch"]').click();
  expect(await token()).toBe('#fcfbf9');
  const s2 = await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--color-s2').trim());
  expect(s2).toBe('#3b82f6');
  await page.locator('label[for="manuscriptSwitch"]').click();
  expect(await token()).toBe('#09090b');
});

test('a second notice replaces the first in the one notice area', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.evaluate(() => {
    (window as any).showToast('First');
    (window as any).showToast('<i>Second</i>');
  });
  await expect(page.locator('#liveToast')).toBeVisible();
  await expect(page.locator('#toastMsg')).toHaveText('<i>Second</i>');
  await expect(page.locator('.toast-area .toast')).toHaveCount(1);
  await page.locator('#liveToast .btn-close').click();
  await expect(page.locator('#liveToast')).toBeHidden();
});

test.describe('outside links', () => {
  const CASES: Array<[name: string, href: string, target: string | null, expected: string[]]> = [
    ['web link in a new window', 'https://example.org/a.pdf', '_blank', ['https://example.org/a.pdf']],
    ['DOI link without a target', 'https://doi.org/10.1000/xyz', null, ['https://doi.org/10.1000/xyz']],
    ['local DOI link in a new window is left to the host script', 'http://localhost/doi.org/x', '_blank', []],
    ['web link without target', 'https://example.org/', null, []],
    ['mail link', 'mailto:someone@example.org', '_blank', []],
  ];
  for (const [name, href, target, expected] of CASES) {
    test(`${name}`, async ({ page, tid }) => {
      await openApp(page, tid);
      await page.evaluate(
        ({ href, target }) => {
          const a = document.createElement('a');
          a.href = href;
          if (target) a.target = target;
          a.id = 'probe';
          a.innerHTML = '<i class="bi bi-link"></i><span>probe</span>';
          // Keep the page here if nothing claims the click.
          a.addEventListener('click', (e) => {
            (window as any).__sawClick = true;
            if (!e.defaultPrevented) e.preventDefault();
          });
          document.getElementById('search-root')!.appendChild(a);
        },
        { href, target },
      );
      await page.locator('#probe span').click();
      // The probe's listener runs after the routing's capture-phase one: once it has seen the click, the routing has decided.
      await expect.poll(() => page.evaluate(() => (window as any).__sawClick)).toBe(true);
      expect(await opened(page)).toEqual(expected);
    });
  }

  test('a refused address is not opened and leaves an ASYNC ERROR line', async ({ page, tid }) => {
    await openApp(page, tid);
    await page.evaluate(() => {
      const a = document.createElement('a');
      a.href = 'https://-bad.example';
      a.target = '_blank';
      a.id = 'probe';
      a.textContent = 'bad';
      document.getElementById('search-root')!.appendChild(a);
    });
    await page.locator('#probe').click();
    await expect(page.locator('#debugConsole')).toBeVisible();
    expect((await consoleLines(page)).at(-1)).toBe(`ERR: ASYNC ERROR: ${OPEN_REFUSAL}`);
    expect(await opened(page)).toEqual([]);
    expect(page.context().pages()).toHaveLength(1);
  });

  test('without a host the link opens in a new window of the engine', async ({ page, tid }) => {
    await openApp(page, tid, { noHost: true });
    await page.evaluate((href) => {
      const a = document.createElement('a');
      a.href = href;
      a.target = '_blank';
      a.id = 'probe';
      a.textContent = 'x';
      document.getElementById('search-root')!.appendChild(a);
    }, 'https://example.invalid/paper');
    const popup = page.waitForEvent('popup');
    await page.locator('#probe').click();
    expect(await popup).toBeTruthy();
    expect(page.url()).toMatch(/\/page\/home\.html$/);
  });
});

test('a notice hides itself five seconds after the last one, and stays while the pointer rests on it', async ({ page, tid }) => {
  await page.clock.install();
  await openApp(page, tid);
  const notice = page.locator('#liveToast');
  const show = (text: string) => page.evaluate((t) => (window as any).showToast(t), text);
  await show('First');
  await expect(notice).toBeVisible();
  await page.clock.runFor(4000);
  await show('Second');
  await page.clock.runFor(4000);
  await expect(notice).toBeVisible();
  await page.clock.runFor(1100);
  await expect(notice).toBeHidden();
  await expect(page.locator('#toastMsg')).toHaveText('Second');

  await show('Third');
  await notice.hover();
  await page.clock.runFor(10_000);
  await expect(notice).toBeVisible();
  await page.mouse.move(1, 1);
  await page.clock.runFor(4000);
  await expect(notice).toBeVisible();
  await page.clock.runFor(1100);
  await expect(notice).toBeHidden();

  // Closed by its button, the next notice still hides itself in time.
  await show('Fourth');
  await notice.getByRole('button', { name: 'Close' }).click();
  await expect(notice).toBeHidden();
  await page.mouse.move(1, 1);
  await show('Fifth');
  await page.clock.runFor(5100);
  await expect(notice).toBeHidden();
});

test('a notice is shown without laying out the page', async ({ page, tid }) => {
  await openApp(page, tid);
  // The style and layout work forced while the task that shows a notice runs, on
  // a long page whose layout is out of date (as after a large edit of the draft).
  const forced = await page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const view = document.getElementById('view-search')!;
        const block = document.createElement('div');
        for (let i = 0; i < 3000; i++) block.append(Object.assign(document.createElement('p'), { textContent: `Line ${i}` }));
        view.append(block);
        let started = -1;
        new PerformanceObserver((list) => {
          for (const frame of list.getEntries() as any[]) {
            const task = frame.scripts.find((s: any) => s.startTime <= started + 1 && started <= s.startTime + s.duration);
            if (task) resolve(task.forcedStyleAndLayoutDuration);
          }
        }).observe({ type: 'long-animation-frame' });
        setTimeout(() => {
          started = performance.now();
          block.style.width = '50%';
          (window as any).showToast('Saved');
          // Long enough for the frame to be reported; what it does after the notice forces nothing.
          for (const end = performance.now() + 80; performance.now() < end;);
        });
      }),
  );
  expect(forced).toBe(0);
});
