// The Vodevov Engine: Persian results from four sites through the web search
// endpoint (relay 1 only), drawn as cards, and offline snapshots of pages.
//
// Searches are not cancelled, but only the newest one started draws: a
// slower earlier search ends silently. The endpoint's page is parsed with
// DOMParser, whose document runs and loads nothing, and only texts and
// attribute values are taken from it. Snapshots run on their own; each makes
// its own Paper.

import {
  debugLog,
  savePaper,
  showToast,
  upsertPaper,
  settings,
  make,
  byId,
  alertBox,
  PREFIX,
  readAllPapers,
  type Candidate,
  type Paper,
} from '../workspace/index.ts';
import { addressKey, resaveOf } from './in-library.ts';
import { trackLibraryMark } from './library-marks.ts';
import { relay1Address } from './relay-fetch.ts';
import {
  readResultPage,
  searchAddress,
  searchRequestAddress,
  siteLabel,
  randomSuffix,
  type PageResult,
} from './persian-results.ts';
import { decodePage, removeScripts, snapshotNotes, snapshotRefusal, SNAPSHOT_MAX_BYTES } from './snapshot-page.ts';

/** How long a request may go unanswered before it counts as failed. */
const TIMEOUT_MS = 30_000;
const TIMEOUT_TEXT = 'Timed out after 30 s';
const HUMAN_CHECK = 'The search engine asked for a human check. Wait a few minutes and try again.';

let newest = 0;

type StatusIcon = 'bi-broadcast' | 'bi-activity' | 'bi-check2' | 'bi-x-circle' | 'bi-check-circle' | 'bi-exclamation-triangle';

function setStatus(icon: StatusIcon, text: string): void {
  const line = byId('vodevovStatus');
  line.replaceChildren(make('i', `bi ${icon}`), ` ${text}`);
  line.classList.remove('hidden');
}

function waiting(): HTMLElement {
  const wrap = make('div', 'text-center text-muted vodevov-waiting');
  const spin = make('div', 'spinner-border text-success');
  spin.setAttribute('role', 'status');
  wrap.append(spin, make('p', 'mt-2', 'Crawling Persian Web...'));
  return wrap;
}

/**
 * GET `address`; the answer and its body (read by `read`) must arrive within
 * 30 s, else the request is abandoned with "Timed out after 30 s".
 */
async function fetchWithin<T>(address: string, read: (res: Response, signal: AbortSignal) => Promise<T>): Promise<T> {
  const ctl = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    ctl.abort();
  }, TIMEOUT_MS);
  try {
    const res = await fetch(address, { signal: ctl.signal });
    return await read(res, ctl.signal);
  } catch (err) {
    throw timedOut ? new Error(TIMEOUT_TEXT) : err;
  } finally {
    clearTimeout(timer);
  }
}

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

function iconButton(tag: 'button' | 'a', className: string, icon: string | null, label: string): HTMLElement {
  const b = make(tag, className);
  if (b instanceof HTMLButtonElement) b.type = 'button';
  if (icon) b.append(make('i', `bi ${icon}`), ` ${label}`);
  else b.textContent = label;
  return b;
}

function candidateOf(r: PageResult, label: string): Candidate {
  return {
    id: PREFIX.persianWeb + randomSuffix(),
    title: r.title,
    author: 'Vodevov Result',
    year: new Date().getFullYear(),
    venue: label,
    abstract: r.snippet ?? 'No preview.',
    source: label,
    pdf: r.address,
  };
}

function persianCard(p: Candidate): HTMLElement {
  const card = make('div', 'result-card src-fa');
  const title = make('h5', 'result-title text-main rtl-text', p.title);
  const snippet = make('p', 'small text-sec rtl-text vodevov-snippet', p.abstract);
  const actions = make('div', 'result-actions');
  const add = iconButton('button', 'btn btn-sm btn-outline-success', 'bi-plus-lg', 'Add to Library');
  add.addEventListener('click', () => void savePersianResult(p));
  const open = iconButton('a', 'btn btn-sm btn-outline-light vodevov-open', null, 'Open Source') as HTMLAnchorElement;
  open.href = String(p.pdf);
  open.target = '_blank';
  open.rel = 'noopener noreferrer';
  const snap = iconButton('button', 'btn btn-sm btn-warning', 'bi-camera', 'Snapshot');
  snap.addEventListener('click', () => void snapshotVodevov(String(p.pdf), String(p.title)));
  actions.append(add, open, snap);
  card.append(make('span', 'badge bg-success result-source', String(p.source)), title, snippet, actions);
  trackLibraryMark(card, p, add, true);
  return card;
}

/** Saves a Persian result; a page already in the library is updated under its Paper's id, not added again. */
async function savePersianResult(p: Candidate): Promise<void> {
  const stored = await readAllPapers();
  const address = addressKey(p.pdf);
  const same = address ? stored.find((q) => addressKey(q.pdf) === address || addressKey(q.url) === address) : undefined;
  await savePaper(same ? resaveOf(p, same) : p);
}

type SearchOutcome = { kind: 'page'; reading: ReturnType<typeof readResultPage> } | { kind: 'robot' };

async function fetchResultPage(query: string): Promise<SearchOutcome> {
  const s = settings();
  const base = searchAddress(s, query);
  const { status, text } = await fetchWithin(searchRequestAddress(s, query), async (res) => ({
    status: res.status,
    text: await res.text(),
  }));
  // The endpoint answers a robot check with 202 and a challenge page.
  if (status === 202) return { kind: 'robot' };
  if (status < 200 || status > 299) throw new Error(`Crawling failed: the relay answered with status ${status}`);
  const doc = new DOMParser().parseFromString(text, 'text/html');
  const reading = readResultPage(doc, base);
  return reading.kind === 'robot' ? { kind: 'robot' } : { kind: 'page', reading };
}

/** Searches the four Persian sites for the query field's text and draws the results. */
export async function runVodevov(): Promise<void> {
  const query = byId<HTMLInputElement>('vodevovQuery').value;
  if (query === '') return;
  const mine = ++newest;
  debugLog(`Vodevov Crawl: ${query}`, 'sys');
  const area = byId('vodevovResults');
  area.replaceChildren(waiting());
  setStatus('bi-broadcast', 'Activating Proxy Tunnel...');
  try {
    setStatus('bi-activity', 'Fetching HTML...');
    const outcome = await fetchResultPage(query);
    if (mine !== newest) return;
    if (outcome.kind === 'robot') {
      area.replaceChildren(alertBox('warning', HUMAN_CHECK));
      setStatus('bi-exclamation-triangle', 'Failed!');
      debugLog('Vodevov Crawl: the search engine asked for a human check', 'warn');
      return;
    }
    area.replaceChildren();
    setStatus('bi-check2', 'Parsing Results...');
    const { reading } = outcome;
    if (reading.kind !== 'results') {
      area.replaceChildren(alertBox('warning', 'No results.'));
      setStatus('bi-x-circle', 'No results.');
      return;
    }
    const s = settings();
    area.append(...reading.results.map((r) => persianCard(candidateOf(r, siteLabel(r.address, s)))));
    setStatus('bi-check-circle', 'Vodevov Engine finished.');
  } catch (err) {
    if (mine !== newest) return;
    area.replaceChildren(alertBox('danger', 'Crawling failed.'));
    setStatus('bi-exclamation-triangle', 'Failed!');
    debugLog(messageOf(err), 'err');
  }
}

// The body, read up to one byte past the limit so an oversized page is known without reading it all.
async function readCapped(res: Response): Promise<Uint8Array> {
  const declared = Number(res.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > SNAPSHOT_MAX_BYTES) {
    void res.body?.cancel();
    return new Uint8Array(SNAPSHOT_MAX_BYTES + 1);
  }
  if (!res.body) return new Uint8Array(await res.arrayBuffer());
  const reader = res.body.getReader();
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    size += value.length;
    if (size > SNAPSHOT_MAX_BYTES) {
      void reader.cancel();
      break;
    }
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** Fetches `url` through relay 1 and stores it, scripts removed, as a snapshot Paper. */
export async function snapshotVodevov(url: string, title: string): Promise<void> {
  showToast('Taking Offline Snapshot...');
  try {
    const answer = await fetchWithin(relay1Address(settings().relay1, url), async (res) => ({
      status: res.status,
      type: res.headers.get('content-type'),
      bytes: await readCapped(res),
    }));
    const refusal = snapshotRefusal(answer.status, answer.type, answer.bytes);
    if (refusal) throw new Error(`Snapshot of ${url} failed: ${refusal}`);
    const paper: Paper = {
      id: PREFIX.snapshot + randomSuffix(),
      title: `[SNAPSHOT] ${title}`,
      author: 'Vodevov Wayback',
      year: new Date().getFullYear(),
      venue: 'Offline Cache',
      abstract: `Cached HTML snapshot of ${url}`,
      source: 'Wayback',
      status: 'analyzed',
      cachedHTML: removeScripts(decodePage(answer.bytes, answer.type)),
      tags: 'snapshot, offline',
      notes: snapshotNotes(url),
      timestamp: Date.now(),
    };
    await upsertPaper(paper);
  } catch (err) {
    showToast('Snapshot failed.');
    debugLog(messageOf(err), 'err');
    return;
  }
  showToast('Snapshot Saved to Library!');
}

/** Connects the query row. */
export function wireVodevov(): void {
  byId('btnVodevov').addEventListener('click', () => void runVodevov());
  byId('vodevovQuery').addEventListener('keydown', (e) => {
    // Enter that ends an input method's composition (common when typing Persian) is not a search.
    if (e.key === 'Enter' && !e.isComposing) void runVodevov();
  });
}
