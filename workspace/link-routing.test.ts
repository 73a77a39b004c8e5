import { test } from 'node:test';
import assert from 'node:assert/strict';
import { classifyLink } from './link-routing.ts';

test('link routing claims outside web links in a new window or to the DOI resolver', () => {
  const cases: Array<[string, string | null, boolean]> = [
    ['https://example.org/a.pdf', '_blank', true],
    ['http://example.org/', '_blank', true],
    ['https://doi.org/10.1/x', null, true],
    ['https://doi.org/10.1/x', '_self', true],
    ['https://example.org/', null, false],
    ['https://example.org/', '_BLANK', false],
    ['HTTPS://example.org/', '_blank', false],
    ['http://localhost/doi.org', '_blank', false],
    ['https://127.0.0.1:8080/', '_blank', false],
    ['lumeo://app/home.html#', '_blank', false],
    ['https://example.org/?via=lumeo', '_blank', false],
    ['mailto:a@b.c', '_blank', false],
    ['tel:123', '_blank', false],
  ];
  for (const [address, target, claim] of cases) {
    assert.equal(classifyLink(address, target, 'doi.org').claim, claim, `${address} target=${target}`);
  }
});
