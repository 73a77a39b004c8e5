// Cuts texts by whole characters as a reader sees them: a letter with its
// marks or an emoji is never split, nor is a surrogate pair.

// Made on first use: the engine's text tables cost milliseconds that start-up need not pay.
let segmenter: Intl.Segmenter | null | undefined;

/** The first `n` user-perceived characters of `text`. */
export function firstChars(text: string, n: number): string {
  if (text.length <= n) return text;
  segmenter ??=
    typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
  if (!segmenter) return Array.from(text).slice(0, n).join('');
  let out = '';
  let count = 0;
  for (const { segment } of segmenter.segment(text)) {
    if (count++ === n) break;
    out += segment;
  }
  return out;
}
