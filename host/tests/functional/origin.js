// The lumeo://app origin: served from the store, a secure context, bridge only in the top frame.
const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };

const home = await fetch('/home');
expect(home.status === 200, '/home status ' + home.status);
expect(home.headers.get('content-type') === 'text/html', '/home type ' + home.headers.get('content-type'));
expect(home.headers.get('content-security-policy') === null, 'CSP header present');
expect((await fetch('/home.html?x=1#y')).ok, 'query string not ignored');
const docs = await fetch('/docs');
expect(docs.ok && (await docs.text()).includes('Docs index'), '/docs did not resolve to its index.html');
const js = await fetch('/app.js');
expect(js.headers.get('content-type') === 'text/javascript', 'app.js type ' + js.headers.get('content-type'));
for (const missing of ['/missing-file', 'lumeo://other/home.html']) {
    const ok = await fetch(missing).then(() => true, () => false);
    expect(!ok, missing + ' was served');
}

expect(window.isSecureContext, 'not a secure context');
expect(typeof indexedDB === 'object', 'no IndexedDB');
expect(typeof navigator.storage?.estimate === 'function', 'no navigator.storage');
// Copying text and images is part of the Workspace (the scenario call counts as a user gesture).
const canvas = document.createElement('canvas');
canvas.getContext('2d').fillRect(0, 0, 4, 4);
const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
for (const [kind, write] of [
    ['text', () => navigator.clipboard.writeText('copied')],
    ['image/png', () => navigator.clipboard.write([new ClipboardItem({ 'image/png': png })])],
]) {
    await write().catch((e) => failures.push('clipboard ' + kind + ': ' + e));
}
const worker_ok = await new Promise((resolve) => {
    const worker = new Worker(URL.createObjectURL(new Blob(['postMessage(6 * 7)'])));
    worker.onmessage = (e) => resolve(e.data === 42);
    worker.onerror = () => resolve(false);
    setTimeout(() => resolve(false), 5000);
});
expect(worker_ok, 'workers do not run');

expect(Object.isFrozen(__HOST__) && typeof __HOST__.shell.open === 'function', '__HOST__ shape');
expect(typeof window.webkit === 'undefined', 'message handlers visible to the page world');
const frame = document.createElement('iframe');
frame.src = '/home.html?as-frame';
await new Promise((resolve) => {
    frame.onload = resolve;
    document.body.append(frame);
});
expect(frame.contentWindow.__HOST__ === undefined, 'subframe has __HOST__');
expect(frame.contentWindow.webkit === undefined, 'subframe sees message handlers');
frame.remove();
return failures;
