// The Persian web engine's requests and its reading of the search endpoint's
// result page. Pure apart from `readResultPage`, which walks a parsed
// document (parsed by DOMParser: nothing in it runs or loads).

import { encodeComponent, relay1Address } from './relay-fetch.ts';

/** The settings the engine reads: endpoint, relay 1 and the four sites' domain names. */
export interface PersianSites {
  duckduckgo: string;
  relay1: string;
  siteSid: string;
  siteGanjoor: string;
  siteNoormags: string;
  siteMagiran: string;
}

/** "site:" clauses of the four sites, in their fixed order, joined by " OR ". */
export function siteClause(s: PersianSites): string {
  return [s.siteSid, s.siteGanjoor, s.siteNoormags, s.siteMagiran].map((d) => `site:${d}`).join(' OR ');
}

/** The endpoint's search address for `query` as typed. */
export function searchAddress(s: PersianSites, query: string): string {
  return `${s.duckduckgo}/html/?q=${encodeComponent(`${query} ${siteClause(s)}`)}`;
}

/** The request address: the search address as relay 1's target. */
export function searchRequestAddress(s: PersianSites, query: string): string {
  return relay1Address(s.relay1, searchAddress(s, query));
}

/** The label of a result address; the tests compare text exactly, in this order. */
export function siteLabel(address: string, s: PersianSites): string {
  if (s.siteSid && address.includes(s.siteSid)) return s.siteSid;
  if (s.siteGanjoor && address.includes(s.siteGanjoor)) return 'Ganjoor';
  if (address.includes('noormags')) return 'Noormags';
  if (address.includes('magiran')) return 'Magiran';
  return 'Persian Web';
}

function isEndpointHost(host: string, endpointHost: string): boolean {
  return host === endpointHost || host === 'duckduckgo.com' || host.endsWith('.duckduckgo.com');
}

/** True for the endpoint's ad redirect ("/y.js"), which leads to an advertiser. */
export function isAdAddress(address: string, base: string): boolean {
  try {
    const u = new URL(address, base);
    return isEndpointHost(u.host, new URL(base).host) && u.pathname === '/y.js';
  } catch {
    return false;
  }
}

/**
 * The real address of a result link: `href` as written in the page, resolved
 * against the search address (not the Workspace's own address), the
 * endpoint's redirect unwrapped (its `uddg` value). Only http(s) addresses
 * are kept; anything else gives null.
 */
export function resultAddress(href: string | null, base: string): string | null {
  if (href === null || href.trim() === '') return null;
  let u: URL;
  try {
    u = new URL(href.trim(), base);
    if (isEndpointHost(u.host, new URL(base).host) && u.pathname === '/l/') {
      const target = u.searchParams.get('uddg');
      if (target === null) return null;
      u = new URL(target);
    }
  } catch {
    return null;
  }
  return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
}

// White space as the page's text shows it; the zero-width non-joiner (U+200C)
// is part of Persian spelling and is not in this set.
const SPACE_RUN = /[\s\u200B]+/g;

/** Collapses runs of white space to one space and trims both ends. */
export function collapseSpace(text: string): string {
  return text.replace(SPACE_RUN, ' ').trim();
}

/** One result as read from the page. */
export interface PageResult {
  title: string;
  address: string;
  /** The snippet, or null when the result has none. */
  snippet: string | null;
}

export type PageReading = { kind: 'results'; results: PageResult[]; skipped: number } | { kind: 'none' } | { kind: 'robot' };

// The robot check is recognised by its structure: the challenge form or the
// modal the endpoint shows, never by a word in the text.
const ROBOT_CHECK = 'form#challenge-form, form[action*="anomaly.js"], .anomaly-modal, .anomaly-modal__title';

/**
 * Reads the result page: every `.result` block in document order, its first
 * `.result__a` (title link) and first `.result__snippet`. Ads and blocks
 * without a usable title link are skipped (and counted).
 */
export function readResultPage(doc: Document, base: string): PageReading {
  if (doc.querySelector(ROBOT_CHECK)) return { kind: 'robot' };
  const blocks = Array.from(doc.getElementsByClassName('result'));
  if (blocks.length === 0) return { kind: 'none' };
  if (blocks.every((b) => b.classList.contains('result--no-result'))) return { kind: 'none' };
  const results: PageResult[] = [];
  let skipped = 0;
  for (const block of blocks) {
    if (block.classList.contains('result--no-result')) continue;
    const link = block.getElementsByClassName('result__a')[0];
    if (!link || block.classList.contains('result--ad')) {
      skipped++;
      continue;
    }
    const href = link.getAttribute('href');
    if (href !== null && isAdAddress(href, base)) {
      skipped++;
      continue;
    }
    const address = resultAddress(href, base);
    if (address === null) {
      skipped++;
      continue;
    }
    const snippetEl = block.getElementsByClassName('result__snippet')[0];
    results.push({
      title: collapseSpace(link.textContent ?? ''),
      address,
      snippet: snippetEl ? collapseSpace(snippetEl.textContent ?? '') : null,
    });
  }
  return { kind: 'results', results, skipped };
}

const ID_CHARS = '0123456789abcdefghijklmnopqrstuvwxyz';

/** Nine random characters of 0–9 and a–z, for the ids of new Papers. */
export function randomSuffix(): string {
  // 252 is the largest multiple of 36 below 256: bytes above it are drawn again, so every character is equally likely.
  let out = '';
  const bytes = new Uint8Array(16);
  while (out.length < 9) {
    crypto.getRandomValues(bytes);
    for (const b of bytes) if (b < 252 && out.length < 9) out += ID_CHARS[b % 36];
  }
  return out;
}
