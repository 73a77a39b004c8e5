// The Paper record and the definitions every subsystem shares.

/** One record of the `papers` table. Fields are present only when a producer set them. */
export interface Paper {
  id: string;
  paperId?: string;
  title?: string;
  author?: string;
  year?: number;
  venue?: string;
  abstract?: string;
  citations?: number;
  pdf?: string | null;
  source?: string;
  doi?: string | null;
  volume?: string;
  issue?: string;
  pages?: string;
  status?: string;
  tags?: string;
  notes?: string;
  timestamp?: number;
  url?: string;
  cachedHTML?: string;
  /** The SHA-256 of a PDF kept with this Paper (its own file, or the one a clipping came from). */
  keptFile?: string;
  /** The page of `keptFile` a clipping or snip came from. */
  keptPage?: number;
  /** The full bibliographic record in CSL-JSON form, when a producer or the user gave one. The flat
   * fields above are kept filled from it, so everything that reads them goes on reading them. */
  csl?: CslRecord;
}

/** One name of a CSL-JSON record: a person in parts, or an organisation as one literal. */
export interface CslName {
  family?: string;
  given?: string;
  literal?: string;
  'dropping-particle'?: string;
  'non-dropping-particle'?: string;
  suffix?: string;
}

/** A CSL-JSON record: `type`, names as name objects, `issued` as date parts, the rest as it comes. */
export interface CslRecord {
  type?: string;
  author?: CslName[];
  editor?: CslName[];
  issued?: { 'date-parts'?: Array<Array<number | string>>; literal?: string; raw?: string };
  [field: string]: unknown;
}

/** A Paper-shaped record a producer made that is not stored yet. */
export type Candidate = Paper;

/** Paper id prefixes of the producers. */
export const PREFIX = Object.freeze({
  semanticScholar: 'S2-',
  crossref: 'CR-',
  persianWeb: 'SIM-',
  snapshot: 'WAYBACK-',
  pdfRegistration: 'PDFMETA-',
  clipping: 'CLIP-',
  snip: 'SNIP-',
});

export type Status = 'toread' | 'reading' | 'analyzed' | 'discarded';

/** The four status values in their fixed order, with label and style. */
export const STATUSES: ReadonlyArray<{ value: Status; label: string; style: string }> = Object.freeze([
  { value: 'toread', label: 'To Read', style: 'st-toread' },
  { value: 'reading', label: 'Reading', style: 'st-reading' },
  { value: 'analyzed', label: 'Analyzed', style: 'st-analyzed' },
  { value: 'discarded', label: 'Discarded', style: 'st-discarded' },
]);

/** Source labels given to Papers. */
export const SOURCE = Object.freeze({
  semanticScholar: 'Semantic Scholar',
  crossref: 'Crossref',
  ganjoor: 'Ganjoor',
  noormags: 'Noormags',
  magiran: 'Magiran',
  persianWeb: 'Persian Web',
  wayback: 'Wayback',
  visual: 'Visual Vorazoz',
  unknown: 'Unknown Source',
});
