/** Writes one answer; every fake answer allows cross-origin reading like the real services. */
export function send(res, status, type, data, extra = {}) {
  res.writeHead(status, { 'content-type': type, 'access-control-allow-origin': '*', 'cache-control': 'no-store', ...extra });
  res.end(data);
}
