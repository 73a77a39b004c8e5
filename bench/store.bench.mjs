// Store and archive figures at 1,000 and 10,000 realistic Papers, in Chromium,
// beside the engine's own figures for the same work. Prints, asserts nothing.
//
//   node bench/store.bench.mjs [--build] [sizes…]
//
// Figures are medians of a few runs, in milliseconds. "engine" is the same work
// done plainly: an IndexedDB getAll / index cursor / put in one transaction on
// the same table (reading without the in-memory copy, writing in one go), and
// for a save JSON.stringify of everything into one Blob. The ratio is
// engine / ours for reads and ours / engine for the rest. "longest task" is
// the longest page-thread task over 50 ms the engine reported during the work
// (0: none); "first read after start" counts from the page's navigation, and
// its longest task includes loading the page's own script.
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { ensurePage, persistentContext, startFakes } from './harness.mjs';

const sizes = process.argv.slice(2).map(Number).filter(Boolean);
const SIZES = sizes.length ? sizes : [1000, 10000];
// Runs of each write and load; their median is printed.
const RUNS = 3;
const tmp = await mkdtemp(path.join(os.tmpdir(), 'lumeo-bench-'));
ensurePage();
const fakes = await startFakes();
const { origin } = fakes;

/**
 * A fresh Workspace with an empty library, plus the bench's page helpers.
 * Each is a Chromium of its own with a new profile folder, so IndexedDB is
 * written to disk as in the app; `context.close()` ends it and removes the folder.
 */
async function freshPage() {
  const profile = await persistentContext({ acceptDownloads: true });
  const { context } = profile;
  await context.addInitScript(() => {
    // Deterministic, realistic Papers: ~1,200-character abstracts, notes from
    // nothing to a few thousand characters, one in four in Persian.
    window.makePapers = (n) => {
      let seed = 42;
      const rand = (k) => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % k;
      const en = 'model data learning network analysis method results study effect system theory evidence'.split(' ');
      const fa = 'پژوهش داده تحلیل شبکه روش نتایج مطالعه اثر نظام نظریه شواهد ادبیات'.split(' ');
      const prefixes = ['S2-', 'CR-', 'SIM-', 'PDFMETA-', 'CLIP-', 'SNIP-', 'WAYBACK-'];
      const text = (words, len) => {
        let s = '';
        while (s.length < len) s += words[rand(words.length)] + ' ';
        return s.slice(0, len);
      };
      return Array.from({ length: n }, (_, i) => {
        const words = i % 4 === 0 ? fa : en;
        const p = {
          id: prefixes[i % 7] + (100000 + i * 7919).toString(36),
          paperId: String(i),
          title: text(words, 60 + rand(60)),
          author: text(words, 14),
          year: 1990 + rand(35),
          venue: text(words, 24),
          abstract: text(words, 1100 + rand(200)),
          citations: rand(5000),
          pdf: rand(3) ? null : `https://example.org/${i}.pdf`,
          source: ['Semantic Scholar', 'Crossref', 'Persian Web'][i % 3],
          doi: rand(2) ? `10.${1000 + rand(9000)}/${i}` : null,
          status: ['toread', 'reading', 'analyzed', 'discarded'][rand(4)],
          tags: text(words, rand(30)),
          notes: rand(3) ? `<p>${text(words, rand(3000))}</p>` : '',
          timestamp: 1.7e12 + rand(1e9),
        };
        return p;
      });
    };
    // The engine's own report of page-thread tasks over 50 ms; the stop
    // function gives the longest one, or 0 when there was none.
    window.longTasks = () => {
      const seen = [];
      const po = new PerformanceObserver((list) => seen.push(...list.getEntries().map((e) => e.duration)));
      po.observe({ type: 'longtask' });
      return () => {
        seen.push(...po.takeRecords().map((e) => e.duration));
        po.disconnect();
        return Math.round(Math.max(0, ...seen));
      };
    };
    window.rawDb = () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('LumeoDravo_V19');
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
    window.median = async (runs, fn) => {
      const times = [];
      for (let i = 0; i < runs; i++) {
        const t = performance.now();
        await fn(i);
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      return times[Math.floor(times.length / 2)];
    };
  });
  const { page } = profile;
  await page.goto(`${origin}/page/home.html`);
  await page.waitForFunction(() => !!window.__lumeo);
  await page.evaluate(() => window.__lumeo.countPapers());
  return { context: profile, page };
}

/** The engine alone: one transaction putting every record, and plain reads. */
async function engineFigures(n) {
  // Each write into a fresh library, as ours are; the last page stays for the rest.
  const writes = [];
  let context, page;
  for (let i = 0; i < RUNS; i++) {
    if (context) await context.close();
    ({ context, page } = await freshPage());
    writes.push(
      await page.evaluate(async (n) => {
        const recs = window.makePapers(n);
        const db = await window.rawDb();
        const ms = await window.median(1, async () => {
          const t = db.transaction('papers', 'readwrite');
          const s = t.objectStore('papers');
          for (const p of recs) s.put(p);
          await new Promise((res, rej) => ((t.oncomplete = res), (t.onerror = t.onabort = () => rej(t.error))));
        });
        db.close();
        return ms;
      }, n),
    );
  }
  const write = writes.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  const r = await page.evaluate(async (n) => {
    const recs = window.makePapers(n);
    const db = await window.rawDb();
    const tx = (mode) => db.transaction('papers', mode);
    const request = (q) => new Promise((res, rej) => ((q.onsuccess = () => res(q.result)), (q.onerror = () => rej(q.error))));
    const done = (t) => new Promise((res, rej) => ((t.oncomplete = res), (t.onerror = t.onabort = () => rej(t.error))));
    const readAll = await window.median(3, () => request(tx('readonly').objectStore('papers').getAll()));
    const newest = await window.median(3, async () => {
      const out = [];
      await new Promise((res, rej) => {
        const c = tx('readonly').objectStore('papers').index('timestamp').openCursor(null, 'prev');
        c.onsuccess = () => (c.result ? (out.push(c.result.value), c.result.continue()) : res());
        c.onerror = () => rej(c.error);
      });
    });
    const upsert = await window.median(9, async (i) => {
      const t = tx('readwrite');
      t.objectStore('papers').put({ ...recs[i], title: `changed ${i}` });
      await done(t);
    });
    const all = await request(tx('readonly').objectStore('papers').getAll());
    const save = await window.median(3, async () => {
      const blob = new Blob([JSON.stringify(all)], { type: 'application/json' });
      return blob.size;
    });
    const bytes = new Blob([JSON.stringify(all)]).size;
    db.close();
    return { readAll, newest, upsert, save, bytes };
  }, n);
  await context.close();
  return { write, ...r };
}

/** One load of `file` into an empty library, through "Load Archive", to its "Imported …" notice. */
async function loadInto(file) {
  const fresh = await freshPage();
  await fresh.page.evaluate(() => {
    const input = document.getElementById('fileInput');
    input.addEventListener(
      'change',
      () => {
        window.__t0 = performance.now();
        window.__stop = window.longTasks();
      },
      { capture: true },
    );
    new MutationObserver(() => {
      const text = document.getElementById('toastMsg').textContent;
      if (/^Imported \d/.test(text) && window.__load === undefined) {
        window.__load = performance.now() - window.__t0;
        window.__loadStall = window.__stop();
      }
    }).observe(document.getElementById('toastMsg'), { childList: true, subtree: true, characterData: true });
  });
  const [chooser] = await Promise.all([fresh.page.waitForEvent('filechooser'), fresh.page.getByText('Load Archive').click()]);
  await chooser.setFiles(file);
  await fresh.page.waitForFunction(() => window.__load !== undefined, null, { timeout: 300_000 });
  const load = await fresh.page.evaluate(() => ({ ms: window.__load, stall: window.__loadStall, count: 0 }));
  load.count = await fresh.page.evaluate(() => window.__lumeo.countPapers());
  await fresh.context.close();
  return load;
}

/** Ours: the store's operations and the archive through the sidebar. */
async function ourFigures(n) {
  // Each write into an empty library, as the engine's are; the last page stays for the reads.
  const writes = [];
  let context, page;
  for (let i = 0; i < RUNS; i++) {
    if (context) await context.close();
    ({ context, page } = await freshPage());
    writes.push(
      await page.evaluate((n) => {
        const recs = window.makePapers(n);
        return window.median(1, () => window.__lumeo.bulkUpsertPapers(recs));
      }, n),
    );
  }
  const bulk = writes.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  const reads = await page.evaluate(async () => {
    const s = window.__lumeo;
    // Reads take less than the page clock's step, so each figure is a batch of 100 divided.
    const each = (fn) => async () => {
      for (let i = 0; i < 100; i++) await fn();
    };
    const per = (ms) => ms / 100;
    const readAll = per(
      await window.median(
        5,
        each(() => s.readAllPapers()),
      ),
    );
    await s.upsertPaper({ ...(await s.readAllPapers())[0], title: 'invalidate' });
    const newestFirstCall = await window.median(1, () => s.readNewestFirst());
    const newest = per(
      await window.median(
        5,
        each(() => s.readNewestFirst()),
      ),
    );
    const all = await s.readAllPapers();
    const upsert = await window.median(9, (i) => s.upsertPaper({ ...all[i], title: `changed ${i}` }));
    const ids = all.slice(0, 50).map((p) => p.id);
    const byIds = per(
      await window.median(
        5,
        each(() => s.readPapersByIds(ids)),
      ),
    );
    const count = per(
      await window.median(
        5,
        each(() => s.countPapers()),
      ),
    );
    return { readAll, newestFirstCall, newest, upsert, byIds, count };
  });

  // A restart: the first read waits for the table to be loaded into memory.
  await page.addInitScript(() => {
    window.__startTasks = window.longTasks();
  });
  await page.reload();
  await page.waitForFunction(() => !!window.__lumeo);
  const start = await page.evaluate(async () => {
    await window.__lumeo.readAllPapers();
    const ms = performance.now();
    return { ms, stall: window.__startTasks() };
  });

  // Save through the sidebar: press to "Archive Saved".
  await page.evaluate(() => {
    document.querySelector('[data-action="export"]').addEventListener(
      'click',
      () => {
        window.__t0 = performance.now();
        window.__stop = window.longTasks();
      },
      { capture: true },
    );
    new MutationObserver((_, obs) => {
      if (document.getElementById('toastMsg').textContent.startsWith('Archive Saved')) {
        window.__save = performance.now() - window.__t0;
        window.__saveStall = window.__stop();
        obs.disconnect();
      }
    }).observe(document.getElementById('toastMsg'), { childList: true, subtree: true, characterData: true });
  });
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByText('Save .Lumeo').click()]);
  const file = path.join(tmp, `LumeoArchive-${n}.Lumeo`);
  await download.saveAs(file);
  await page.waitForFunction(() => window.__save !== undefined);
  const save = await page.evaluate(() => ({ ms: window.__save, stall: window.__saveStall }));
  await context.close();

  // Load the saved file into an empty library: choice to the "Imported …" notice.
  const loads = [];
  for (let i = 0; i < RUNS; i++) loads.push(await loadInto(file));
  loads.sort((x, y) => x.ms - y.ms);
  const load = loads[Math.floor(loads.length / 2)];
  return { bulk, ...reads, start, save, load };
}

const fmt = (ms) => (ms < 0.1 ? ms.toFixed(4) : ms < 10 ? ms.toFixed(2) : ms.toFixed(0)).padStart(8);
const ratio = (x) => `${x.toFixed(x < 10 ? 2 : 0)}×`.padStart(9);
for (const n of SIZES) {
  const engine = await engineFigures(n);
  const ours = await ourFigures(n);
  console.log(`\n${n} Papers (archive ${(engine.bytes / 1e6).toFixed(1)} MB)`);
  console.log('operation                     ours ms   engine ms     ratio   longest task');
  const row = (name, o, e, r, stall = '') =>
    console.log(
      `${name.padEnd(26)}${fmt(o)}${e === null ? '        —' : fmt(e).padStart(12)}${r === null ? '         —' : ratio(r).padStart(10)}   ${stall}`,
    );
  row('read all', ours.readAll, engine.readAll, engine.readAll / ours.readAll);
  row('first read after start', ours.start.ms, engine.readAll, null, `${ours.start.stall} ms`);
  row('newest first (cached)', ours.newest, engine.newest, engine.newest / ours.newest);
  row('newest first after a write', ours.newestFirstCall, engine.newest, engine.newest / ours.newestFirstCall);
  row('read 50 by ids', ours.byIds, null, null);
  row('count', ours.count, null, null);
  row('one upsert', ours.upsert, engine.upsert, ours.upsert / engine.upsert);
  row('bulk upsert (write only)', ours.bulk, engine.write, ours.bulk / engine.write);
  row('archive save (press→notice)', ours.save.ms, engine.save, ours.save.ms / engine.save, `${ours.save.stall} ms`);
  row('archive load (choice→notice)', ours.load.ms, engine.write, ours.load.ms / engine.write, `${ours.load.stall} ms`);
  if (ours.load.count !== n) console.log(`  (load stored ${ours.load.count} of ${n})`);
}
fakes.close();
await rm(tmp, { recursive: true, force: true });
