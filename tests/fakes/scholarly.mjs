// Fakes of the Semantic Scholar Graph API (paper search, single-paper lookup)
// and the Crossref REST API (works search), answering from recorded answers in
// the services' own formats under tests/fixtures/services/.
//
// Scenario keys (all optional):
//   s2Search: fixture name under s2/ (default "search") or {status, body, type}
//   s2SearchByQuery: { "<query>": same as s2Search }           per query text
//   s2PaperNotFoundStatus: status of the "not found" error object (default 404)
//   crossref: fixture name under crossref/ (default "works"), "fail" (500),
//             "down" (connection dropped), "badjson", or {status, body, type}
//   crossrefByQuery: { "<query>": same as crossref }
//   delayByQuery: { "<query>": ms }   holds both services' answers to that query
//   delayByPaper: { "<paper id or DOI:…>": ms }   holds that lookup's answer
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { send } from './http-util.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'services');
const JSON_TYPE = 'application/json; charset=utf-8';

async function fixture(service, name) {
  return readFile(path.join(fixtures, service, `${path.basename(name)}.json`), 'utf8');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Answers with a raw {status, body, type} answer or a fixture; the common failure modes by name. */
export async function answer(res, service, choice) {
  if (choice && typeof choice === 'object') {
    return send(res, choice.status ?? 200, choice.type ?? JSON_TYPE, choice.body ?? '');
  }
  switch (choice) {
    case 'fail':
      return send(res, 500, 'text/plain', 'Internal Server Error');
    case 'down':
      return res.socket.destroy();
    case 'badjson':
      return send(res, 200, JSON_TYPE, '{"status":"ok","message":{"items":[');
    default:
      try {
        return send(res, 200, JSON_TYPE, await fixture(service, choice));
      } catch {
        return send(res, 500, 'text/plain', `no fixture ${service}/${choice}`);
      }
  }
}

export async function semanticScholar({ url, res, scenario }) {
  const route = url.pathname.replace(/^\/t\/[^/]+\/[^/]+/, '');
  if (route === '/graph/v1/paper/search') {
    const q = url.searchParams.get('query') ?? '';
    const delay = scenario.delayByQuery?.[q];
    if (delay) await sleep(delay);
    return answer(res, 's2', scenario.s2SearchByQuery?.[q] ?? scenario.s2Search ?? 'search');
  }
  const m = route.match(/^\/graph\/v1\/paper\/(.+)$/);
  if (m) {
    const key = decodeURIComponent(m[1]);
    const delay = scenario.delayByPaper?.[key];
    if (delay) await sleep(delay);
    const known = JSON.parse(await fixture('s2', 'papers'));
    if (known[key]) return send(res, 200, JSON_TYPE, JSON.stringify(known[key]));
    return send(
      res,
      scenario.s2PaperNotFoundStatus ?? 404,
      JSON_TYPE,
      JSON.stringify({ error: `Paper with id ${key} not found` }),
    );
  }
  return send(res, 404, JSON_TYPE, JSON.stringify({ message: 'Not Found' }));
}

export async function crossref({ url, res, scenario }) {
  const route = url.pathname.replace(/^\/t\/[^/]+\/[^/]+/, '');
  if (route !== '/works') {
    return send(res, 404, 'text/plain', 'Resource not found.');
  }
  const q = url.searchParams.get('query') ?? '';
  const delay = scenario.delayByQuery?.[q];
  if (delay) await sleep(delay);
  return answer(res, 'crossref', scenario.crossrefByQuery?.[q] ?? scenario.crossref ?? 'works');
}
