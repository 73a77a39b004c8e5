// The one way rich text (notes, drafts, stored fragments) enters the DOM.

import DOMPurify from 'dompurify';

const CONFIG = {
  // Formatting and data-URL images stay; scripts, handlers and javascript: links go.
  FORBID_TAGS: ['script', 'style', 'iframe', 'object', 'embed', 'form', 'base', 'meta', 'link'],
  ALLOW_DATA_ATTR: true,
  // Ids and names in user content get a prefix, so they never stand for the app's own elements.
  SANITIZE_NAMED_PROPS: true,
};

/** Returns `html` with everything that could run code removed. */
export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(String(html ?? ''), CONFIG) as string;
}

/** Replaces the content of `el` with the sanitized form of `html`. */
export function setRichHtml(el: Element, html: string): void {
  el.innerHTML = sanitizeHtml(html);
}
