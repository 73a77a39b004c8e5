// Sends target="_blank" web, mail and phone links to the desktop's default handler instead of a
// new in-app window. Runs in the isolated bridge world so the page cannot tamper with it.
(() => {
    'use strict';
    if (window.top !== window || window.opener) return;
    const handler = window.webkit.messageHandlers.lumeo;
    const external = ['http://', 'https://', 'mailto:', 'tel:'];

    const on_click = (event) => {
        for (let node = event.target; node; node = node.parentNode) {
            if (node.nodeType !== Node.ELEMENT_NODE || node.localName !== 'a') continue;
            // The nearest link decides, whatever the outcome.
            if (event.defaultPrevented) return;
            const href = typeof node.href === 'string' ? node.href : node.getAttribute('href') || '';
            if (!href || !external.some((prefix) => href.startsWith(prefix))) return;
            if (node.getAttribute('target') !== '_blank') return;
            // Fire and forget: a refused address simply does nothing.
            handler.postMessage({ id: 0, cmd: 'shell.open', args: { path: href } })
                .catch(() => {});
            event.preventDefault();
            return;
        }
    };

    // "interactive" means parsing is done. It is watched rather than DOMContentLoaded because,
    // with the Workspace's module scripts, WebKit does not deliver DOMContentLoaded to this world.
    let attached = false;
    const attach = () => {
        if (attached || document.readyState === 'loading' || !document.body) return;
        attached = true;
        document.body.addEventListener('click', on_click);
    };
    document.addEventListener('readystatechange', attach);
    document.addEventListener('DOMContentLoaded', attach);
    attach();
})();
