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
  FORBID_TAGS: ['script', 'style', 'iframe', 'object', 'embed', 'form', 'base', 'meta', 'link', 'video', 'audio', 'source', 'track', 'picture', 'frame', 'frameset'],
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

/** Keeps only the declarations of `style` that cannot reach the network or leave the box. */
function containedStyle(el: Element): void {
  const styled = el as HTMLElement;
  const decl = styled.style;
  if (!decl) {
    el.removeAttribute('style');
    return;
  }
  for (let i = decl.length - 1; i >= 0; i--) {
    const prop = decl.item(i);
    const value = decl.getPropertyValue(prop);
    if (/url\s*\(|image-set|expression\s*\(/i.test(value) || (prop === 'position' && !ALLOWED_POSITIONS.has(value.trim().toLowerCase()))) {
      decl.removeProperty(prop);
    }
  }
  // A declaration the engine could not parse stays in the attribute text; drop the text if it still names a url.
  const text = el.getAttribute('style') ?? '';
  if (/url\s*\(|image-set|expression\s*\(|position\s*:\s*(fixed|absolute|sticky)/i.test(text)) el.setAttribute('style', decl.cssText);
  if (!el.getAttribute('style')) el.removeAttribute('style');
}

function instance(): Purifier {
  if (purifier) return purifier;
  const p = DOMPurify(window);
  // Notes are saved with their prefixed ids; prefix them once, not again at every save.
  p.addHook('uponSanitizeAttribute', (_node, data) => {
    if ((data.attrName === 'id' || data.attrName === 'name') && data.attrValue.startsWith(NAMED_PREFIX)) {
      data.attrValue = data.attrValue.slice(NAMED_PREFIX.length);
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
