// Drops the rules of a library stylesheet that no page source can match: the
// page parses and indexes every rule at each start, and Bootstrap's bundle is
// three quarters classes this page never names. Conservative by design: a rule
// stays unless each of its selectors needs a class named nowhere in the sources
// (the library's own script counts as a source: it adds classes such as `show`).
// Class names must appear whole in the sources, except those built from a
// written prefix (`alert-${kind}`): every class with such a prefix is kept.

/** The top-level blocks of `text`: `{ prelude, body }`, body null for a statement such as `@import …;`. */
export function cssBlocks(text) {
  const out = [];
  let i = 0;
  let start = 0;
  const skipString = (at) => {
    const quote = text[at];
    let j = at + 1;
    while (j < text.length && text[j] !== quote) j += text[j] === '\\' ? 2 : 1;
    return j + 1;
  };
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") i = skipString(i);
    else if (c === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 2;
      // A comment before a rule is not part of its selector.
      const before = text.slice(start, i).replace(/\/\*[\s\S]*?(\*\/|$)/g, '');
      if (!before.trim()) start = i;
    } else if (c === ';' && text.slice(start, i).trim().startsWith('@')) {
      out.push({ prelude: text.slice(start, i).trim(), body: null });
      start = ++i;
    } else if (c === '{') {
      let depth = 1;
      let j = i + 1;
      while (depth && j < text.length) {
        const ch = text[j];
        if (ch === '"' || ch === "'") {
          j = skipString(j);
          continue;
        }
        if (ch === '{') depth++;
        else if (ch === '}') depth--;
        j++;
      }
      out.push({ prelude: text.slice(start, i).trim(), body: text.slice(i + 1, j - 1) });
      start = i = j;
    } else i++;
  }
  return out;
}

/** Splits a selector list at its top-level commas. */
function selectorList(prelude) {
  const parts = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < prelude.length; i++) {
    const c = prelude[i];
    if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && !depth) {
      parts.push(prelude.slice(from, i));
      from = i + 1;
    }
  }
  parts.push(prelude.slice(from));
  return parts;
}

/**
 * What the sources name: every word (letters, digits, `-`, `_`) in them, and the
 * prefixes that a template builds class names from (`alert-` in `alert-${kind}`).
 */
export function namesIn(sources) {
  const words = new Set();
  const prefixes = new Set();
  for (const text of sources) {
    for (const m of text.matchAll(/[A-Za-z0-9_-]+/g)) words.add(m[0]);
    for (const m of text.matchAll(/([A-Za-z0-9_-]+-)\$\{/g)) prefixes.add(m[1]);
    for (const m of text.matchAll(/['"`]([A-Za-z0-9_-]+-)['"`]\s*\+/g)) prefixes.add(m[1]);
  }
  return { words, prefixes: [...prefixes] };
}

/** True when some element the sources can build may match `selector`. */
function mayMatch(selector, names) {
  // Inside :is/:where/:has a class may be optional; such rules are kept whole.
  if (/:(is|where|has|matches)\(/i.test(selector)) return true;
  // A class under :not() only narrows the match; it is no reason to drop the rule.
  const positive = selector.replace(/:not\([^()]*\)/gi, '');
  for (const m of positive.matchAll(/\.((?:\\.|[A-Za-z0-9_-])+)/g)) {
    const cls = m[1].replace(/\\(.)/g, '$1');
    if (!names.words.has(cls) && !names.prefixes.some((p) => cls.startsWith(p))) return false;
  }
  return true;
}

/** `css` without the style rules that no source can match; at-rules other than grouping ones stay as written. */
export function pruneCss(css, names) {
  let out = '';
  for (const block of cssBlocks(css)) {
    if (block.body === null) out += `${block.prelude};`;
    else if (/^@(media|supports|container|layer)\b/i.test(block.prelude)) {
      const inner = pruneCss(block.body, names);
      if (inner) out += `${block.prelude}{${inner}}`;
    } else if (block.prelude.startsWith('@')) out += `${block.prelude}{${block.body}}`;
    else {
      const kept = selectorList(block.prelude).filter((s) => mayMatch(s, names));
      if (kept.length) out += `${kept.join(',')}{${block.body}}`;
    }
  }
  return out;
}
