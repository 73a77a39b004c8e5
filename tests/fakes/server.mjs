// One local process for end-to-end tests: serves the built Workspace under
// /page/ and fakes the outside services under /t/<testId>/<service>/..., so
// that parallel tests each get their own scenario and request record.
//
//   POST /__scenario/<testId>   body: JSON scenario (merged into the test's)
//   GET  /__requests/<testId>   every request that test's services received
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { handleService } from './services.mjs';
import { send } from './http-util.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const pageDir = path.join(root, 'build', 'page');
const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.pdf': 'application/pdf',
  '.wasm': 'application/wasm',
  '.map': 'application/json',
};

const tests = new Map();
function testState(id) {
  if (!tests.has(id)) tests.set(id, { scenario: {}, requests: [] });
  return tests.get(id);
}

async function body(req) {
  const chunks = [];
  for await (const c of req) chunks.push(c);
  return Buffer.concat(chunks).toString('utf8');
}

async function servePage(res, rel) {
  const file = path.normalize(path.join(pageDir, decodeURIComponent(rel)));
  if (!file.startsWith(pageDir)) return send(res, 403, 'text/plain', 'forbidden');
  try {
    const data = await readFile(file);
    send(res, 200, MIME[path.extname(file)] ?? 'application/octet-stream', data);
  } catch {
    send(res, 404, 'text/plain', 'not found');
  }
}

export function startServer(port = 0) {
  const server = http.createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      if (req.method === 'OPTIONS') return send(res, 204, 'text/plain', '', { 'access-control-allow-headers': '*' });
      if (url.pathname.startsWith('/page/')) return await servePage(res, url.pathname.slice('/page/'.length));
      let m = url.pathname.match(/^\/__scenario\/([^/]+)$/);
      if (m && req.method === 'POST') {
        const st = testState(m[1]);
        st.scenario = { ...st.scenario, ...JSON.parse((await body(req)) || '{}') };
        return send(res, 200, 'application/json', '{}');
      }
      m = url.pathname.match(/^\/__requests\/([^/]+)$/);
      if (m) return send(res, 200, 'application/json', JSON.stringify(testState(m[1]).requests));
      m = url.pathname.match(/^\/t\/([^/]+)\/([^/]+)(\/.*)?$/);
      if (m) {
        const st = testState(m[1]);
        const rest = (m[3] ?? '/') + url.search;
        st.requests.push({ service: m[2], method: req.method, path: m[3] ?? '/', search: url.search, url: rest });
        return await handleService({
          service: m[2],
          rest,
          url,
          req,
          res,
          scenario: st.scenario,
          port: server.address().port,
          testId: m[1],
        });
      }
      send(res, 404, 'text/plain', 'not found');
    } catch (err) {
      send(res, 500, 'text/plain', String(err?.stack ?? err));
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.env.PORT ?? 4780);
  startServer(port).then(() => console.log(`fake services and page on http://127.0.0.1:${port}/`));
}
