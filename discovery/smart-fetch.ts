// The relay chain with the relays of the settings in force.

import { settings } from '../workspace/index.ts';
import { fetchThroughRelays } from './relay-fetch.ts';

/**
 * Fetches `directUrl` through relay 1, then relay 2; resolves with the first
 * answer that parses as JSON, or null. Never rejects and reports nothing.
 */
export function smartFetchJSON(directUrl: string): Promise<unknown> {
  const { relay1, relay2 } = settings();
  return fetchThroughRelays(directUrl, { relay1, relay2 });
}
