// The one way rich text (notes, drafts, stored fragments) enters the DOM.
//
// Rich text comes from archives other people made, so beyond removing what
// could run, it must stay inside its box and stay offline:
// - images only from data: addresses (a remote image reports when a note is read);
// - no url(…) in inline styles, no position other than static or relative
//   (a fixed overlay could cover the whole window);
// - ids and names prefixed ("user-content-…"), so a note can never take the
//   place of the app's own elements (its notice, console or editors).

import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';

const CONFIG = {
  FORBID_TAGS: [
    'script',
    'style',
    'iframe',
    'object',
    'embed',
    'form',
    'base',
    'meta',
    'link',
    'video',
    'audio',
    'source',
    'track',
    'picture',
    'frame',
    'frameset',
  ],
  FORBID_ATTR: ['srcset', 'background', 'poster', 'action', 'formaction', 'ping'],
  ALLOW_DATA_ATTR: true,
  SANITIZE_NAMED_PROPS: true,
};

// Attributes whose value the engine fetches as soon as the element exists.
const FETCHING_ATTRS = ['src', 'href', 'xlink:href', 'lowsrc', 'dynsrc', 'longdesc'];
const NAMED_PREFIX = 'user-content-';
const ALLOWED_POSITIONS = new Set(['', 'static', 'relative']);

let purifier: Purifier | null = null;

function isDataAddress(v: string): boolean {
  return /^\s*data:/i.test(v);
}

// The declarations of a style attribute's text, split at ";" outside quotes and brackets.
function declarations(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    else if (ch === ';' && depth === 0) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out.map((d) => d.trim()).filter(Boolean);
}

function allowedDeclaration(decl: string): boolean {
  const colon = decl.indexOf(':');
  if (colon < 0) return false;
  const prop = decl.slice(0, colon).trim().toLowerCase();
  const value = decl
    .slice(colon + 1)
    .trim()
    .toLowerCase();
  // Escapes could spell "url(" in ways a plain test misses; a style needing them is not worth the risk.
  if (/url\s*\(|image-set|image\s*\(|expression\s*\(|\\/.test(value)) return false;
  if (prop === 'position') return ALLOWED_POSITIONS.has(value.replace(/\s*!important$/, ''));
  return true;
}

/** Keeps only the declarations of a style that cannot reach the network or leave the box. */
function containedStyle(el: Element): void {
  const kept = declarations(el.getAttribute('style') ?? '').filter(allowedDeclaration);
  if (!kept.length) {
    el.removeAttribute('style');
    return;
  }
  el.setAttribute('style', kept.join('; '));
  // The engine's own serialization drops what it could not parse.
  const normal = (el as HTMLElement).style?.cssText;
  if (normal) el.setAttribute('style', normal);
  else el.removeAttribute('style');
}

function instance(): Purifier {
  if (purifier) return purifier;
  const p = DOMPurify(window);
  // Notes are saved with their prefixed ids; prefix them once, not again at every save.
  p.addHook('beforeSanitizeAttributes', (node) => {
    const el = node as Element;
    if (!el.getAttribute) return;
    for (const name of ['id', 'name']) {
      const v = el.getAttribute(name);
      if (v?.startsWith(NAMED_PREFIX)) el.setAttribute(name, v.slice(NAMED_PREFIX.length));
    }
  });
  p.addHook('afterSanitizeAttributes', (node) => {
    const el = node as Element;
    if (!el.getAttribute) return;
    const tag = el.tagName.toLowerCase();
    for (const name of FETCHING_ATTRS) {
      const v = el.getAttribute(name);
      if (v === null) continue;
      // Links are followed only when clicked, and the link routing hands them outside.
      if (name === 'href' && tag === 'a') continue;
      if (!isDataAddress(v)) el.removeAttribute(name);
    }
    if (el.hasAttribute('style')) containedStyle(el);
  });
  purifier = p;
  return p;
}

/** Returns `html` with everything that could run, fetch or escape its box removed. */
export function sanitizeHtml(html: string): string {
  return instance().sanitize(String(html ?? ''), CONFIG) as unknown as string;
}

/** Replaces the content of `el` with the sanitized form of `html`. */
export function setRichHtml(el: Element, html: string): void {
  el.innerHTML = sanitizeHtml(html);
}
