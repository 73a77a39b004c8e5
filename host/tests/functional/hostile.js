// Shell metacharacters must reach the handler as one unchanged argument; "with" never runs.
const failures = [];
for (const address of [
    'https://example.org/a;b$(touch /tmp/lumeo-pwned)`id`\'q\'"d" e f',
    'mailto:x@example.org?subject=a b;c&body="$HOME"',
]) {
    try {
        await __HOST__.shell.open(address, 'sh -c "touch /tmp/lumeo-pwned"');
    } catch (reason) {
        failures.push(address + ' rejected: ' + reason);
    }
}
return failures;
