// Pages of the outside web as the relays see them, per test: the scenario key
// `remotePages` maps a full address (say "https://www.sid.ir/paper/1") to
//   {status, type, body}        text body (default 200, text/html; charset=utf-8)
//   {status, type, base64}      bytes, for pages in other charsets
// Addresses not in the map get a plain page.
import { send } from './http-util.mjs';

const PLAIN = [200, 'text/html; charset=utf-8', '<!doctype html><title>Page</title><p>Page</p>'];

/** Answers `target` from the test's map of remote pages. */
export function answerRemotePage(res, scenario, target) {
  const page = scenario.remotePages?.[target];
  if (!page) return send(res, ...PLAIN);
  const body = page.base64 !== undefined ? Buffer.from(page.base64, 'base64') : (page.body ?? '');
  const headers = page.type === null ? {} : { 'content-type': page.type ?? 'text/html; charset=utf-8' };
  // A page without a type is sent without the header (send() would add one).
  res.writeHead(page.status ?? 200, { 'access-control-allow-origin': '*', 'cache-control': 'no-store', ...headers });
  res.end(body);
}
