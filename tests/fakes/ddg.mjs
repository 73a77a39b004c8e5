// Fake of the web search endpoint's HTML result page ("GET /html/?q=…"),
// answering from hand-written pages in the endpoint's own markup under
// tests/fixtures/services/ddg/.
//
// Scenario keys (all optional):
//   ddg: fixture name (default "results") or {status, body, type}
//   ddgByQuery: { "<query as typed>": same as ddg }   the site clause is not part of the key
//   delayByQuery: { "<query as typed>": ms }          holds the answer
// The "robot" fixture is served with status 202, as the endpoint serves its robot check.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { send } from './http-util.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'services', 'ddg');
const HTML = 'text/html; charset=UTF-8';
const STATUS_OF = { robot: 202 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The query as typed: the text before the site clause the engine appends. */
function typedQuery(q) {
  const at = q.indexOf(' site:');
  return at < 0 ? q : q.slice(0, at);
}

export async function duckduckgo({ url, res, scenario }) {
  const route = url.pathname.replace(/^\/t\/[^/]+\/[^/]+/, '');
  if (route !== '/html/' && route !== '/html') return send(res, 404, HTML, '<html><body>Not found</body></html>');
  const query = typedQuery(url.searchParams.get('q') ?? '');
  const delay = scenario.delayByQuery?.[query];
  if (delay) await sleep(delay);
  const choice = scenario.ddgByQuery?.[query] ?? scenario.ddg ?? 'results';
  if (choice && typeof choice === 'object') return send(res, choice.status ?? 200, choice.type ?? HTML, choice.body ?? '');
  try {
    const page = await readFile(path.join(fixtures, `${path.basename(choice)}.html`));
    return send(res, STATUS_OF[choice] ?? 200, HTML, page);
  } catch {
    return send(res, 500, 'text/plain', `no fixture ddg/${choice}`);
  }
}
