// An alert to look at, then a page that asks before it is closed.
window.addEventListener('beforeunload', (event) => {
    // Slower than the engine's 50 ms wait for an answer, as a busy page or machine is.
    const until = Date.now() + 300;
    while (Date.now() < until);
    event.preventDefault();
    event.returnValue = 'The draft has changes that were not exported. Close anyway?';
});
// Later than the scenario's own answer, which the alert would otherwise hold up.
setTimeout(() => alert('Archive Saved'), 500);
return 'ready';
