// Small DOM helpers shared by every view. Texts from Papers, services and
// files always enter the page through these as text, never as markup.

/** The one rule for a field's text: null and undefined are "", anything else `String(v)`. */
export function fieldText(v: unknown): string {
  return v === undefined || v === null ? '' : String(v);
}

/** Makes an element with a class list and, optionally, its text. */
export function make<K extends keyof HTMLElementTagNameMap>(tag: K, className = '', text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

/**
 * A text from a Paper or a service in a span of its own, bidi-isolated by the
 * style sheet (`.paper-text`): a direction control inside the text, such as a
 * right-to-left override, reorders nothing beyond it. The text is unchanged.
 */
export function paperText(text: string, className = ''): HTMLSpanElement {
  return make('span', className ? `paper-text ${className}` : 'paper-text', text);
}

/** Paper texts joined by `sep` as one line, each isolated; the line's text is the plain join. */
export function paperTexts(texts: readonly string[], sep: string): Array<Node | string> {
  const out: Array<Node | string> = [];
  texts.forEach((t, i) => {
    if (i) out.push(sep);
    out.push(paperText(t));
  });
  return out;
}

/** The element with `id`; throws when the page lacks it (a markup fault, not a user's). */
export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const el = document.getElementById(id);
  if (!el) throw new Error(`Missing element #${id}`);
  return el as T;
}

/** The element with `id`, or null. */
export function findId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

/** A Bootstrap alert box holding `text`. */
export function alertBox(kind: 'danger' | 'warning' | 'info' | 'secondary', text: string, className = 'mb-0'): HTMLElement {
  const box = make('div', `alert alert-${kind}${className ? ` ${className}` : ''}`, text);
  box.setAttribute('role', 'alert');
  return box;
}

/** A spinner with an optional line of text under it. */
export function spinnerBox(text?: string, opts: { wrap?: string; spinner?: string; text?: string } = {}): HTMLElement {
  const wrap = make('div', opts.wrap ?? 'text-center');
  const spin = make('div', opts.spinner ?? 'spinner-border text-accent');
  spin.setAttribute('role', 'status');
  wrap.append(spin);
  if (text !== undefined) wrap.append(make('p', opts.text ?? 'mt-2 mb-0 text-sec', text));
  return wrap;
}

let channel: MessageChannel | null = null;
const waiting: Array<() => void> = [];

/** Resolves in a later task (not throttled like timers), so the page can paint meanwhile. */
export function nextTask(): Promise<void> {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()?.();
  }
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel!.port2.postMessage(null);
  });
}
