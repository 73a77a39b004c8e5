// Fakes of the outside services, answering in their real formats from
// tests/fixtures/services/. Each service is one handler; a test's scenario
// can change what it answers.
import { send } from './http-util.mjs';
import { semanticScholar, crossref } from './scholarly.mjs';
import { relay1, relay2 } from './relays.mjs';
import { duckduckgo } from './ddg.mjs';

const handlers = {
  // A plain page, for link and snapshot tests.
  pages: ({ res }) => send(res, 200, 'text/html; charset=utf-8', '<!doctype html><title>Page</title><p>Page</p>'),
  s2: semanticScholar,
  crossref,
  relay1,
  relay2,
  ddg: duckduckgo,
};

/** Registers or replaces the handler of one service. */
export function registerService(name, handler) {
  handlers[name] = handler;
}

export async function handleService(ctx) {
  const h = handlers[ctx.service];
  if (!h) return send(ctx.res, 404, 'text/plain', `no fake for ${ctx.service}`);
  return h(ctx);
}
