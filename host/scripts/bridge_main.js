// Defines window.__HOST__ in the page's own world. Requests travel to the isolated bridge world
// as DOM events named with a per-run token that only this closure knows, so the message handler
// itself is never reachable from page or frame code.
(() => {
  'use strict';
  // Only the Workspace's own window: related child windows share user scripts (see host).
  if (window.top !== window || window.opener) return;
  const request_event = 'lumeo-request-@CHANNEL@';
  const reply_event = 'lumeo-reply-@CHANNEL@';
  // Captured before any page script runs, so later monkey-patching cannot see the traffic.
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Custom_event = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const Promise_ = Promise;
  const target = document;
  const pending = new Map();
  let next_id = 1;

  listen.call(target, reply_event, (event) => {
    let message;
    try {
      message = parse(event.detail);
    } catch {
      return;
    }
    const entry = pending.get(message.id);
    if (!entry) return;
    pending.delete(message.id);
    const reply = message.reply || {};
    // The page sees the bare error text, not an Error object.
    if (reply.ok) entry.resolve(reply.value);
    else entry.reject(String(reply.error));
  });

  const invoke = (cmd, args) =>
    new Promise_((resolve, reject) => {
      const id = next_id++;
      pending.set(id, { resolve, reject });
      let detail;
      try {
        detail = stringify({ id, cmd, args });
      } catch (e) {
        pending.delete(id);
        reject(String(e));
        return;
      }
      dispatch.call(target, new Custom_event(request_event, { detail }));
    });

  const host = Object.freeze({
    // The host tells the page each download's outcome (a "lumeo-download" event).
    reportsDownloads: true,
    shell: Object.freeze({
      open: (path, with_program) => invoke('shell.open', { path, with: with_program }),
    }),
    // Kept files: bytes travel as base64 and files are named by the host, by their hash.
    attachments: Object.freeze({
      put: (data) => invoke('attachments.put', { data }),
      get: (id) => invoke('attachments.get', { id }),
      remove: (id) => invoke('attachments.remove', { id }),
    }),
  });
  Object.defineProperty(window, '__HOST__', {
    value: host,
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
