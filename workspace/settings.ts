/** Addresses of the outside services; one table of defaults. */
export interface Settings {
  semanticScholar: string;
  crossref: string;
  duckduckgo: string;
  relay1: string;
  relay2: string;
  doiResolver: string;
  siteSid: string;
  siteGanjoor: string;
  siteNoormags: string;
  siteMagiran: string;
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  semanticScholar: 'https://api.semanticscholar.org',
  crossref: 'https://api.crossref.org',
  duckduckgo: 'https://html.duckduckgo.com',
  relay1: 'https://corsproxy.io',
  relay2: 'https://api.allorigins.win',
  doiResolver: 'https://doi.org/',
  siteSid: 'sid.ir',
  siteGanjoor: 'ganjoor.net',
  siteNoormags: 'noormags.ir',
  siteMagiran: 'magiran.com',
});

let current: Settings = { ...DEFAULT_SETTINGS };

/**
 * Reads the overrides a test harness may place in `window.__LUMEO_SETTINGS__`
 * before the page starts; the product never sets it.
 */
export function loadSettings(overrides: unknown): Settings {
  const next: Settings = { ...DEFAULT_SETTINGS };
  if (overrides && typeof overrides === 'object') {
    for (const key of Object.keys(DEFAULT_SETTINGS) as (keyof Settings)[]) {
      const v = (overrides as Record<string, unknown>)[key];
      if (typeof v === 'string') next[key] = v;
    }
  }
  current = next;
  return next;
}

/** The settings in force. */
export function settings(): Readonly<Settings> {
  return current;
}

/** Host name of the DOI resolver, e.g. "doi.org". */
export function doiHost(): string {
  try {
    return new URL(current.doiResolver).host;
  } catch {
    return current.doiResolver;
  }
}
