const expected = 'Scoped command argument at position 0 was found, but failed regex validation ' +
    '^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+';
const failures = [];
for (const address of ['https://-bad.example', 'file:///etc/passwd', 'javascript:alert(1)']) {
    try {
        await __HOST__.shell.open(address);
        failures.push(address + ' fulfilled');
    } catch (reason) {
        // The page gets the bare text, not an Error object.
        if (reason !== expected) failures.push(address + ' rejected with ' + typeof reason + ' ' + reason);
    }
}
for (const bad of [undefined, 42, { href: 'https://a.b' }]) {
    try {
        await __HOST__.shell.open(bad);
        failures.push(JSON.stringify(bad) + ' fulfilled');
    } catch (reason) {
        if (typeof reason !== 'string') failures.push('non-string rejection ' + reason);
    }
}
// The NUL survives the trip to the host, which refuses rather than open a cut address.
try {
    await __HOST__.shell.open('https://example.org/a\u0000b');
    failures.push('address with NUL fulfilled');
} catch (reason) {
    if (!String(reason).includes('NUL')) failures.push('NUL address rejected with ' + reason);
}
await __HOST__.shell.open('https://example.org/sentinel');
return failures;
