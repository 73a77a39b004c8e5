// Links for real clicks: the main window's own mail links, and a stored page in a child window
// (written by the opener, as a snapshot is) with mail and web links. Each link fills a band of
// 100 pixels, so the test can click it by position.
const band = (doc, href, text, target) => {
    const a = doc.createElement('a');
    a.href = href;
    a.textContent = text;
    if (target) a.target = target;
    a.style.cssText = 'display:block;height:100px;margin:0;background:#ddd;border-bottom:1px solid';
    doc.body.append(a);
};
document.body.style.margin = '0';
document.body.replaceChildren();
band(document, 'mailto:x@example.org?subject=report&attach=/etc/passwd', 'attach');
band(document, 'mailto:ok@example.org?subject=report', 'mail');
const w = window.open('', '_blank', 'width=600,height=400');
if (!w) return 'no child window';
w.document.write('<!doctype html><title>Stored page</title><body style="margin:0"></body>');
w.document.close();
band(w.document, 'mailto:stored@example.org?subject=x', 'stored mail');
band(w.document, 'https://example.org/stored-web', 'stored web');
band(w.document, 'https://example.org/stored-blank', 'stored blank', '_blank');
return 'ready';
