// A stored web page is shown by writing a document into a window the page opened; nothing in
// that window may run script or reach the bridge.
const failures = [];
const w = window.open('', '_blank');
if (!w) return ['window.open returned null'];
w.document.write('<!doctype html><title>Stored page</title><p id="p">hello</p>' +
    '<script>window.ran = true<\/script>' +
    '<iframe sandbox srcdoc="<script>parent.framed = true<\/script>"></iframe>');
w.document.close();
await new Promise((resolve) => setTimeout(resolve, 300));
if (w.document.getElementById('p')?.textContent !== 'hello') failures.push('document.write failed');
if (w.ran) failures.push('script ran in the child window');
if (w.framed) failures.push('script ran in the sandboxed frame');
if ('__HOST__' in w) failures.push('child window has __HOST__');
if (w.webkit) failures.push('child window has message handlers');
w.close();
// The Workspace's own pages never load in a child window (it would share the user scripts).
const page = window.open('/home.html?in-child', '_blank');
await new Promise((resolve) => setTimeout(resolve, 800));
if (page.location.href !== 'about:blank') failures.push('child loaded ' + page.location.href);
if ('__HOST__' in page) failures.push('child page window has __HOST__');
page.close();
// A web address opened as a window goes to the desktop instead of an in-app browser.
if (window.open('https://example.org/from-window-open') !== null) failures.push('web window created');
return failures;
