// Discovery: finding papers outside the library.

import { wireGlobalSearch } from './global-search.ts';
import { wireDeepScan } from './deep-scan.ts';
import { wireVodevov } from './vodevov.ts';

export { runGlobalSearch, filterResults, renderTimeline } from './global-search.ts';
export { deepScanPaper } from './deep-scan.ts';
export { runVodevov, snapshotVodevov } from './vodevov.ts';
export { smartFetchJSON } from './smart-fetch.ts';
export { refreshCitationCounts } from './citation-refresh.ts';
export type { RefreshSummary } from './citation-refresh.ts';
export { encodeComponent, relay1Address, relay2Address } from './relay-fetch.ts';
export { resultCard, isWebAddress } from './result-card.ts';
export type { CardActions } from './result-card.ts';

/** Wires the search views. */
export function wireDiscovery(): void {
  wireGlobalSearch();
  wireDeepScan();
  wireVodevov();
}
