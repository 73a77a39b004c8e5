// Keys that decide whether two references are the same work: a DOI compared
// without its resolver prefix and without regard to case, and a title folded
// so that case, punctuation, spacing, diacritics and the Arabic forms of
// Persian letters make no difference.

const RESOLVER = /^(?:https?:\/\/)?(?:dx\.)?doi\.org\//i;
const DOI_SCHEME = /^doi:\s*/i;

/** A DOI as it is stored: trimmed, without a resolver address or "doi:"; "" when none. */
export function bareDoi(v: unknown): string {
  if (typeof v !== 'string') return '';
  return v.trim().replace(RESOLVER, '').replace(DOI_SCHEME, '').trim();
}

/** The DOI as compared: bare and lower-cased; "" when none. */
export function doiKey(v: unknown): string {
  return bareDoi(v).toLowerCase();
}

// Arabic letter forms that Persian text often carries, and Persian and Arabic digits.
const LETTER_FOLD: Record<string, string> = {
  ي: 'ی',
  ى: 'ی',
  ك: 'ک',
  ة: 'ه',
  ۀ: 'ه',
  ı: 'i',
};
const FOLDABLE = /[يىكةۀı]/g;
const EASTERN_DIGITS = /[۰-۹٠-٩]/g;
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

/** The title folded for comparison; "" when the title has no letters or digits. */
export function normaliseTitle(v: unknown): string {
  if (typeof v !== 'string') return '';
  // Printable ASCII has no marks or letter forms to fold: the same result, a good deal sooner.
  if (PRINTABLE_ASCII.test(v))
    return v
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, ' ')
      .trim();
  return (
    v
      .normalize('NFKD')
      .replace(/[\p{M}\u0640]/gu, '')
      .replace(FOLDABLE, (c) => LETTER_FOLD[c])
      .replace(EASTERN_DIGITS, (d) => String((d.charCodeAt(0) - (d >= '۰' ? 0x6f0 : 0x660)) % 10))
      .toLowerCase()
      // Punctuation, symbols, zero-width joiners and spaces all become one space.
      .replace(/[\p{P}\p{S}\p{Z}\s\u200c\u200d\u200e\u200f]+/gu, ' ')
      .trim()
  );
}

// Titles that name no work: what producers write when there is none, and the
// made-up titles of clippings and snips, which every clip of one page shares.
const PLACEHOLDER_TITLES = new Set(['', 'untitled', 'no title', 'without title', 'title', 'n a', 'na', 'none', 'unknown']);
const MADE_UP_TITLE = /^\s*(?:clip|visual snip|snip)\s*:/i;

/** Whether a title names no particular work, so it may not make two records one. */
export function isPlaceholderTitle(v: unknown): boolean {
  if (typeof v !== 'string') return true;
  return MADE_UP_TITLE.test(v) || PLACEHOLDER_TITLES.has(normaliseTitle(v));
}

/** The title as a duplicate key: folded, "" when it is a placeholder. */
export function titleKey(v: unknown): string {
  return isPlaceholderTitle(v) ? '' : normaliseTitle(v);
}
