// The main frame stays on lumeo://; web and mail targets, and web popups, go to the desktop
// handler, while a web page inside an iframe is left alone. The navigations are only scheduled
// here: WebKit drops a pending scenario call when a navigation starts.
const failures = [];
const frame = document.createElement('iframe');
frame.src = 'https://example.org/framed';
await new Promise((resolve) => {
    frame.onload = frame.onerror = resolve;
    document.body.append(frame);
    setTimeout(resolve, 3000);
});
frame.remove();

if (window.open('https://example.org/popup', '_blank') !== null) failures.push('popup window created');
window.marker = 'same document';
setTimeout(() => { location.href = 'mailto:nav@example.org'; }, 0);
// The test's server drops this connection: a site that cannot be reached (@WEB@ is filled in).
setTimeout(() => { location.href = '@WEB@/unreachable'; }, 100);
return failures.length ? failures : 'scheduled';
