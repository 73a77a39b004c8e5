// Marks occurrences of the search text in a title. The search text is matched
// as plain characters (no pattern syntax), so "(" or "." in it are harmless.

/** One run of a title: marked (an occurrence of the query) or not. */
export interface TextPart {
  readonly text: string;
  readonly mark: boolean;
}

/**
 * Splits `text` into runs, marking every case-insensitive occurrence of
 * `query`, left to right without overlap, in the text's own letter case.
 * A query shorter than 3 characters marks nothing.
 */
export function highlightParts(text: string, query: string): TextPart[] {
  if (!text) return [];
  if ([...query].length < 3) return [{ text, mark: false }];
  const q = query.toLowerCase();
  const lower = text.toLowerCase();
  const parts: TextPart[] = [];
  let from = 0;
  if (lower.length === text.length) {
    // Lower-casing kept every position, so positions in `lower` are positions in `text`.
    for (let at = lower.indexOf(q); at >= 0; at = lower.indexOf(q, from)) {
      if (at > from) parts.push({ text: text.slice(from, at), mark: false });
      parts.push({ text: text.slice(at, at + q.length), mark: true });
      from = at + q.length;
    }
  } else {
    // A few letters change length when lower-cased: compare window by window.
    for (let at = 0; at + q.length <= text.length;) {
      if (text.slice(at, at + q.length).toLowerCase() === q) {
        if (at > from) parts.push({ text: text.slice(from, at), mark: false });
        parts.push({ text: text.slice(at, at + q.length), mark: true });
        at += q.length;
        from = at;
      } else at++;
    }
  }
  if (from < text.length) parts.push({ text: text.slice(from), mark: false });
  return parts;
}

/** The title as DOM content: text nodes and highlight marks, never parsed markup. */
export function highlightText(text: string, query: string): DocumentFragment {
  const frag = document.createDocumentFragment();
  for (const part of highlightParts(text, query)) {
    if (part.mark) {
      const mark = document.createElement('mark');
      mark.className = 'lib-hl';
      mark.textContent = part.text;
      frag.append(mark);
    } else frag.append(part.text);
  }
  return frag;
}
