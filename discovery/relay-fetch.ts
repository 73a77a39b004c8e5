// Reading services that do not allow cross-origin reads, through two public
// CORS relays tried in a fixed order. Pure: the relay bases and the fetch
// function are handed in, so this runs without a page.

/** Base addresses of the two relays, in the order they are tried. */
export interface RelayBases {
  relay1: string;
  relay2: string;
}

export type FetchFn = (input: string) => Promise<Response>;

// A lone surrogate has no UTF-8 form and makes encodeURIComponent throw;
// it is sent as U+FFFD, as a UTF-8 encoder writes it.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * Encodes `text` as one URI component: UTF-8 bytes, with letters, digits and
 * - _ . ! ~ * ' ( ) kept and every other byte as %XX (upper-case hex).
 */
export function encodeComponent(text: string): string {
  return encodeURIComponent(String(text).replace(LONE_SURROGATE, '\uFFFD'));
}

/** Relay 1's request form of `target`. */
export function relay1Address(base: string, target: string): string {
  return `${base}/?${encodeComponent(target)}`;
}

/** Relay 2's request form of `target`. */
export function relay2Address(base: string, target: string): string {
  return `${base}/raw?url=${encodeComponent(target)}`;
}

/** The request addresses of `directUrl`, in the order the relays are tried. */
export function relayAddresses(directUrl: string, bases: RelayBases): string[] {
  return [relay1Address(bases.relay1, directUrl), relay2Address(bases.relay2, directUrl)];
}

// One relay's answer: the parsed value, or `undefined` when this relay is passed over.
async function askRelay(address: string, fetchFn: FetchFn): Promise<unknown> {
  let text: string;
  try {
    const res = await fetchFn(address);
    if (res.status < 200 || res.status > 299) return undefined;
    text = await res.text();
  } catch {
    return undefined;
  }
  // A web page (a relay's error or challenge page), not data.
  if (text.trim().startsWith('<')) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/**
 * Fetches `directUrl` through relay 1, then relay 2, and resolves with the
 * first answer that parses as JSON, or null. Never rejects and reports
 * nothing; the direct address itself is never requested.
 */
export async function fetchThroughRelays(
  directUrl: string,
  bases: RelayBases,
  fetchFn: FetchFn = (u) => fetch(u),
): Promise<unknown> {
  for (const address of relayAddresses(directUrl, bases)) {
    const value = await askRelay(address, fetchFn);
    if (value !== undefined) return value;
  }
  return null;
}
