// Static server for the start-up benchmark's browser run: serves build/page and injects a
// snippet that reports (GET /__ready) once the Workspace's first view is drawn. Prints
// "PORT <n>" once listening and "READY <epoch ms>" for each report.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const root = path.resolve(process.argv[2] ?? 'build/page');
const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.map': 'application/json',
  '.txt': 'text/plain',
  '.ttf': 'font/ttf',
};
const snippet = `<script>(() => {
    const shown = () => {
        const view = document.getElementById('view-search');
        if (!view) return false;
        const box = view.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && getComputedStyle(view).visibility !== 'hidden';
    };
    const poll = () => {
        if (shown()) requestAnimationFrame(() => requestAnimationFrame(() => fetch('/__ready')));
        else requestAnimationFrame(poll);
    };
    poll();
})();</script>`;

createServer(async (request, response) => {
  const url = new URL(request.url, 'http://localhost');
  if (url.pathname === '/__ready') {
    console.log(`READY ${Date.now()}`);
    response.end();
    return;
  }
  const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
  if (!file.startsWith(root)) {
    response.writeHead(403).end();
    return;
  }
  try {
    let body = await readFile(file);
    if (file.endsWith('.html')) body = Buffer.from(String(body).replace('<head>', '<head>' + snippet));
    response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
}).listen(0, '127.0.0.1', function () {
  console.log(`PORT ${this.address().port}`);
});
