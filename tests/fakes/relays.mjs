// Fakes of the two public CORS relays. Each takes the target address as one
// encoded value (relay 1: "/?" + target; relay 2: "/raw?url=" + target),
// fetches it and answers with the target's status and body unchanged.
// Targets on this server are fetched on loopback (so the target service
// records the request too); any other address gets a plain page, as nothing
// here may reach the internet.
//
// Scenario keys relay1 / relay2 (default "pass"):
//   429 | 500          that status with a short text, target not fetched
//   "html"             200 with an HTML challenge page after blank lines
//   "text"             200 with text that is neither HTML nor JSON
//   "null"             200 with the JSON literal null
//   "down"             the connection is dropped
//   {status, body, type}  exactly that answer
//   "hang"             never answers
// Addresses elsewhere are answered from the test's map of remote pages (remote-pages.mjs).
import { send } from './http-util.mjs';
import { answerRemotePage } from './remote-pages.mjs';

const FAILURES = {
  html: [
    200,
    'text/html; charset=utf-8',
    '\n\n   \n  <!DOCTYPE html><html><head><title>Just a moment...</title></head><body>Checking your browser</body></html>',
  ],
  text: [200, 'text/plain; charset=utf-8', 'Too many requests from this address, slow down.'],
  null: [200, 'application/json', 'null'],
};

function targetOf(name, rest) {
  if (name === 'relay1') return rest.startsWith('/?') ? decodeURIComponent(rest.slice(2)) : null;
  return rest.startsWith('/raw?url=') ? decodeURIComponent(rest.slice('/raw?url='.length)) : null;
}

function relay(name) {
  return async ({ rest, res, scenario, port }) => {
    const mode = scenario[name] ?? 'pass';
    if (typeof mode === 'number') return send(res, mode, 'text/plain', `${mode} relay refused`);
    if (mode === 'down') return res.socket.destroy();
    if (mode === 'hang') return;
    if (FAILURES[mode]) return send(res, ...FAILURES[mode]);
    if (mode && typeof mode === 'object') return send(res, mode.status ?? 200, mode.type ?? 'text/plain', mode.body ?? '');

    let target;
    try {
      target = targetOf(name, rest);
    } catch {
      target = null;
    }
    if (!target) return send(res, 400, 'text/plain', 'missing target address');
    let parsed;
    try {
      parsed = new URL(target);
    } catch {
      return send(res, 400, 'text/plain', 'invalid target address');
    }
    if (parsed.host !== `127.0.0.1:${port}`) return answerRemotePage(res, scenario, target);
    const upstream = await fetch(parsed);
    const body = Buffer.from(await upstream.arrayBuffer());
    return send(res, upstream.status, upstream.headers.get('content-type') ?? 'application/octet-stream', body);
  };
}

export const relay1 = relay('relay1');
export const relay2 = relay('relay2');
