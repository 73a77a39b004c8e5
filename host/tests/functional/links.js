// Clicks links of every kind and records what the document-level listener saw, which proves the
// host's link script lets each click propagate.
const failures = [];
const seen = [];
const on_document = (event) => {
    seen.push(event.defaultPrevented);
    event.preventDefault(); // keep un-handled links from navigating the test page
};
document.addEventListener('click', on_document);

const link = (attributes, inner = 'span') => {
    const a = document.createElement('a');
    for (const [k, v] of Object.entries(attributes)) a.setAttribute(k, v);
    const child = document.createElement(inner);
    child.textContent = 'x';
    a.append(child);
    document.body.append(a);
    return { a, child };
};
const click = (node) => node.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));

const cases = [
    // [description, element to click, expected defaultPrevented as seen by the document]
    ['blank https via inner span', link({ href: 'https://example.org/blank-link', target: '_blank' }).child, true],
    ['blank mailto', link({ href: 'mailto:team@example.org', target: '_blank' }).a, true],
    ['no target', link({ href: 'https://example.org/no-target' }).a, false],
    ['target _BLANK', link({ href: 'https://example.org/upper', target: '_BLANK' }).a, false],
    ['relative blank', link({ href: '/home.html', target: '_blank' }).a, false],
    ['ftp blank', link({ href: 'ftp://example.org/x', target: '_blank' }).a, false],
];
const prevented = link({ href: 'https://example.org/prevented', target: '_blank' });
prevented.a.addEventListener('click', (e) => e.preventDefault());
cases.push(['already prevented', prevented.a, true]);
// The nearest anchor decides even without an href; the outer link is never considered.
const outer = link({ href: 'https://example.org/outer', target: '_blank' });
const inner = document.createElement('a');
inner.textContent = 'inner';
outer.a.append(inner);
cases.push(['nested hrefless anchor', inner, false]);

for (const [name, node, expected] of cases) {
    seen.length = 0;
    click(node);
    if (seen.length !== 1) failures.push(name + ': document saw ' + seen.length + ' clicks');
    else if (seen[0] !== expected) failures.push(name + ': defaultPrevented ' + seen[0]);
}
document.removeEventListener('click', on_document);
await __HOST__.shell.open('https://example.org/sentinel');
return failures;
