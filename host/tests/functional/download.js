// The page saves an archive the way the Workspace does: a blob link with a download name.
const blob = new Blob(['new archive'], { type: 'application/octet-stream' });
const a = document.createElement('a');
a.href = URL.createObjectURL(blob);
a.download = 'LumeoArchive.Lumeo';
document.body.append(a);
a.click();
a.remove();
return [];
