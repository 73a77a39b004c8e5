// The diagnostics console: the log panel, the two page-wide traps and the
// diagnostics run.

import { countPapers } from './store.ts';
import { refreshView } from './views.ts';

const KIND_CLASS: Record<string, string> = { err: 'k-err', sys: 'k-sys', warn: 'k-warn' };

/** Appends one console line; kinds are matched exactly, so "SYS" keeps the default colour. */
export function debugLog(msg: string, kind: string = 'info'): void {
  const p = panel();
  const log = p?.querySelector<HTMLElement>('.debug-log');
  if (!p || !log) return;
  const line = document.createElement('div');
  line.className = 'log-line';
  const hidden = p.classList.contains('hidden');
  const time = document.createElement('span');
  time.className = 'log-time';
  if (hidden) time.dataset.at = String(Date.now());
  else stampTime(time, Date.now());
  const k = document.createElement('span');
  k.className = 'log-kind' + (KIND_CLASS[kind] ? ` ${KIND_CLASS[kind]}` : '');
  k.textContent = `${String(kind).toUpperCase()}:`;
  const text = document.createElement('span');
  text.className = 'log-msg';
  text.textContent = String(msg);
  line.append(time, ' ', k, ' ', text);
  log.appendChild(line);
  // Reading the height forces a layout of the whole page; a hidden panel is scrolled when shown.
  if (!hidden) scrollToEnd(log);
}

// The first locale time format builds the engine's date-pattern tables (tens of
// milliseconds in WebKit, at start); lines written while the panel is hidden
// keep their moment and are stamped when it is shown.
function stampTime(span: HTMLElement, at: number): void {
  span.textContent = `[${new Date(at).toLocaleTimeString()}]`;
}

function scrollToEnd(log: HTMLElement): void {
  log.scrollTop = log.scrollHeight;
}

// Found as a child of <body>, never by a page-wide id: user content may carry any id.
function panel(): HTMLElement | null {
  return document.querySelector<HTMLElement>('body > #debugConsole');
}

function showPanel(): void {
  const p = panel();
  if (!p?.classList.contains('hidden')) return;
  for (const span of p.querySelectorAll<HTMLElement>('.log-time[data-at]')) {
    stampTime(span, Number(span.dataset.at));
    delete span.dataset.at;
  }
  p.classList.remove('hidden');
  const log = p.querySelector<HTMLElement>('.debug-log');
  if (log) scrollToEnd(log);
}

/** Shows the console and runs diagnostics, or hides it. */
export function toggleDebugger(): void {
  const p = panel();
  if (!p) return;
  if (p.classList.contains('hidden')) {
    showPanel();
    runDiagnostics();
  } else {
    p.classList.add('hidden');
  }
}

/** Checks the store, the visible view and the graph surface, writing what it finds. */
export function runDiagnostics(): void {
  debugLog('Running System Diagnostics...', 'sys');
  // Not awaited: the count lines always follow the view lines of the same run.
  void countPapers().then((n) => {
    debugLog(`Database Integrity: ${n} papers found.`, 'sys');
    if (n === 0) debugLog('WARNING: Database is empty. Graph and Kanban will be empty.', 'warn');
  });
  const visible = [...document.querySelectorAll<HTMLElement>('[id^="view-"]')].find((el) => !el.classList.contains('hidden'));
  if (!visible) {
    debugLog('CRITICAL: No active view detected. All pages are hidden.', 'err');
    return;
  }
  debugLog(`Active View: ${visible.id}`, 'sys');
  if (visible.id === 'view-nexus') {
    const canvas = document.querySelector<HTMLCanvasElement>('#view-nexus canvas');
    if (canvas) {
      if (canvas.width === 0 || canvas.height === 0) {
        debugLog('ROOT CAUSE FOUND: Canvas resolution is 0.', 'err');
        debugLog('FIX ATTEMPT: Force-triggering refresh...', 'warn');
        setTimeout(() => refreshView('nexus'), 200);
      } else {
        debugLog('Canvas dimensions look healthy.', 'sys');
      }
    }
  }
}

/** Text of a rejection value: an error reads "Name: message", a text stays as it is. */
export function rejectionText(reason: unknown): string {
  if (reason instanceof Error) return `${reason.name}: ${reason.message}`;
  return String(reason);
}

/** Installs the uncaught-error and unhandled-rejection traps; first step of start-up. */
export function installTraps(): void {
  window.addEventListener('error', (e: ErrorEvent) => {
    debugLog(`CRITICAL ERROR: ${e.message} (Line: ${e.lineno})`, 'err');
    showPanel();
  });
  window.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
    debugLog(`ASYNC ERROR: ${rejectionText(e.reason)}`, 'err');
    showPanel();
  });
}

/** Wires the console panel's header controls. */
export function wireConsolePanel(): void {
  const p = panel();
  if (!p) return;
  p.querySelectorAll('.debug-toggle').forEach((el) => el.addEventListener('click', () => toggleDebugger()));
  p.querySelector('#btnDiagnostics')?.addEventListener('click', (e) => {
    e.stopPropagation();
    runDiagnostics();
  });
}
