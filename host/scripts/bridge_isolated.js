// Runs in the isolated "lumeo-bridge" world of the top frame only: the one place that can reach
// the host's message handler. It relays the main-world shim's requests and answers each once.
(() => {
    'use strict';
    if (window.top !== window || window.opener) return;
    const request_event = 'lumeo-request-@CHANNEL@';
    const reply_event = 'lumeo-reply-@CHANNEL@';
    const handler = window.webkit.messageHandlers.lumeo;

    const answer = (id, reply) => {
        document.dispatchEvent(
            new CustomEvent(reply_event, { detail: JSON.stringify({ id, reply }) }));
    };

    document.addEventListener(request_event, (event) => {
        const text = event.detail;
        if (typeof text !== 'string') return;
        let request;
        try {
            request = JSON.parse(text);
        } catch {
            return;
        }
        if (!request || typeof request !== 'object') return;
        const id = request.id;
        // The host reads the fields it needs from the value itself.
        handler.postMessage(request).then(
            (reply) => answer(id, reply),
            (error) => answer(id, { ok: false, error: String(error) }));
    });
})();
