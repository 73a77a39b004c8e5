// Stands in for node-fetch in the page's bundle. The citation parsers can
// fetch a reference by address, which the Workspace never asks of them; the
// page fetches nothing at run time, so any such call is refused.

/** Refuses every request. */
export default function refuseFetch(): Promise<never> {
  return Promise.reject(new Error('The reference parsers may not fetch anything'));
}

export const Headers = globalThis.Headers;
