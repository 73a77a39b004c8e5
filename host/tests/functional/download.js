// The page saves an archive the way the Workspace does: a blob link with a download name, then
// waits for the host's report of what became of it.
const reported = new Promise((resolve) => {
    window.addEventListener('lumeo-download', (e) => resolve(e.detail), { once: true });
    setTimeout(() => resolve('no report'), 20000);
});
const blob = new Blob(['new archive'], { type: 'application/octet-stream' });
const a = document.createElement('a');
a.href = URL.createObjectURL(blob);
a.download = 'LumeoArchive.Lumeo';
document.body.append(a);
a.click();
a.remove();
const detail = await reported;
if (typeof detail !== 'object') return detail;
// The reason's start only: the rest names the folder and the system's words.
return [detail.suggested, detail.file, detail.ok, detail.error.replace(/ \(.*$/, '')];
