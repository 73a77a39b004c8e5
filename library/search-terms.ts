// Reads the two filter terms out of the search box's text.

/** What one redraw searches for. */
export interface SearchTerms {
  /** The lower-cased text without the filter terms (the fuzzy and full-text query). */
  readonly text: string;
  /** Tag filter: ASCII letters, digits and underscores, or null. */
  readonly tag: string | null;
  /** Year filter: Papers whose year is greater are kept, or null. */
  readonly year: number | null;
}

const TAG_TERM = /tag:([a-z0-9_]+)/;
const YEAR_TERM = /year:>([0-9]+)/;

// Takes the first match of `term` out of `text`; blanks at either end go with it.
function takeTerm(text: string, term: RegExp): [rest: string, value: string | null] {
  const m = term.exec(text);
  if (!m) return [text, null];
  return [(text.slice(0, m.index) + text.slice(m.index + m[0].length)).trim(), m[1]];
}

/**
 * Lower-cases the whole text, then takes out the first `tag:` term followed
 * by at least one ASCII word character and the first `year:>` term followed
 * by digits. The text is trimmed only where a term was taken out, so a text
 * of blanks alone stays a (blank) search text.
 */
export function parseSearchTerms(raw: string): SearchTerms {
  let text = String(raw ?? '').toLowerCase();
  let tag: string | null;
  let year: string | null;
  [text, tag] = takeTerm(text, TAG_TERM);
  [text, year] = takeTerm(text, YEAR_TERM);
  return { text, tag, year: year === null ? null : parseInt(year, 10) };
}
