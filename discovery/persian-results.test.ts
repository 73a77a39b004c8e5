import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  searchAddress,
  searchRequestAddress,
  siteLabel,
  resultAddress,
  isAdAddress,
  collapseSpace,
  randomSuffix,
  type PersianSites,
} from './persian-results.ts';

const SITES: PersianSites = {
  duckduckgo: 'https://html.duckduckgo.com',
  relay1: 'https://relay.example',
  siteSid: 'sid.ir',
  siteGanjoor: 'ganjoor.net',
  siteNoormags: 'noormags.ir',
  siteMagiran: 'magiran.com',
};
const CLAUSE = 'site:sid.ir OR site:ganjoor.net OR site:noormags.ir OR site:magiran.com';

test('the search address holds the query, one space and the site clause, encoded once; relay 1 encodes it again', () => {
  const cases: Array<[name: string, sites: PersianSites, query: string, expectedQ: string]> = [
    ['Persian with a space', SITES, 'شعر حافظ', `شعر حافظ ${CLAUSE}`],
    ['reserved marks stay inside the value', SITES, 'a&b=c?d#e/f+g%', `a&b=c?d#e/f+g% ${CLAUSE}`],
    ['a lone surrogate is sent as U+FFFD', SITES, 'x\uD800', `x\uFFFD ${CLAUSE}`],
    ['leading and trailing spaces are kept', SITES, '  a ', `  a  ${CLAUSE}`],
    [
      'settings overrides change the endpoint and the sites',
      { ...SITES, duckduckgo: 'http://127.0.0.1:9/t/x/ddg', siteSid: 'sid.example', siteMagiran: 'mag.example' },
      'q',
      'q site:sid.example OR site:ganjoor.net OR site:noormags.ir OR site:mag.example',
    ],
  ];
  for (const [name, sites, query, expectedQ] of cases) {
    const address = searchAddress(sites, query);
    const u = new URL(address);
    assert.equal(`${u.origin}${u.pathname}`, `${sites.duckduckgo}/html/`, name);
    assert.equal(u.searchParams.get('q'), expectedQ, name);
    assert.ok(!/[ &#+]/.test(address.slice(address.indexOf('?q=') + 3)), `${name}: one encoded value`);
    const request = searchRequestAddress(sites, query);
    assert.equal(request, `${sites.relay1}/?${encodeURIComponent(address)}`, `${name}: relay form`);
    assert.equal(
      decodeURIComponent(request.slice(request.indexOf('/?') + 2)),
      address,
      `${name}: relay decodes to the search address`,
    );
  }
});

const BASE = searchAddress(SITES, 'شعر');
const redirect = (target: string) => `//duckduckgo.com/l/?uddg=${encodeURIComponent(target)}&rut=abc123`;

test('result links become real addresses: resolved against the search address, the redirect unwrapped, http(s) only', () => {
  const cases: Array<[name: string, href: string | null, base: string, expected: string | null]> = [
    ['SID through the redirect', redirect('https://www.sid.ir/paper/1/fa'), BASE, 'https://www.sid.ir/paper/1/fa'],
    [
      'a Persian path is kept as the address says it',
      redirect('https://ganjoor.net/hafez/ghazal/sh1'),
      BASE,
      'https://ganjoor.net/hafez/ghazal/sh1',
    ],
    ['a direct link', 'https://www.magiran.com/p123', BASE, 'https://www.magiran.com/p123'],
    [
      'the redirect on the endpoint host itself',
      'https://html.duckduckgo.com/l/?uddg=https%3A%2F%2Fnoormags.ir%2Fa',
      BASE,
      'https://noormags.ir/a',
    ],
    [
      "regression: protocol-relative links take the search address's scheme, never the page's lumeo:",
      '//duckduckgo.com/l/?uddg=https%3A%2F%2Fsid.ir%2Fx',
      BASE,
      'https://sid.ir/x',
    ],
    [
      'regression: a fake endpoint on http resolves to http too',
      '//duckduckgo.com/l/?uddg=https%3A%2F%2Fsid.ir%2Fx',
      'http://127.0.0.1:4784/t/a/ddg/html/?q=x',
      'https://sid.ir/x',
    ],
    ['a redirect to javascript:', redirect('javascript:alert(1)'), BASE, null],
    ['a javascript: link', 'javascript:alert(1)', BASE, null],
    ['a data: link', 'data:text/html,<script>alert(1)</script>', BASE, null],
    ['a broken uddg value', '//duckduckgo.com/l/?uddg=%E0%A4%A&rut=1', BASE, null],
    ['a redirect without uddg', '//duckduckgo.com/l/?rut=1', BASE, null],
    ['no href', null, BASE, null],
    ['an empty href', '  ', BASE, null],
    [
      'an "/l/" path on another host is not unwrapped',
      'https://blog.example/l/?uddg=https%3A%2F%2Fsid.ir',
      BASE,
      'https://blog.example/l/?uddg=https%3A%2F%2Fsid.ir',
    ],
  ];
  for (const [name, href, base, expected] of cases) assert.equal(resultAddress(href, base), expected, name);
});

test('a result is labelled by its unwrapped address, SID first, exact case', () => {
  const cases: Array<[name: string, address: string, expected: string]> = [
    ['SID', 'https://www.sid.ir/paper/1', 'sid.ir'],
    ['SID beats magiran', 'https://www.sid.ir/search?from=magiran', 'sid.ir'],
    ['Ganjoor', 'https://ganjoor.net/saadi', 'Ganjoor'],
    ['noormags by word, whatever the domain setting', 'https://www.noormags.com/view/1', 'Noormags'],
    ['Magiran', 'https://www.magiran.com/p1', 'Magiran'],
    ['case matters', 'https://WWW.SID.IR/paper', 'Persian Web'],
    ['another site', 'https://blog.example/fa/post', 'Persian Web'],
  ];
  for (const [name, address, expected] of cases) assert.equal(siteLabel(address, SITES), expected, name);
});

test("ads are the endpoint's ad redirect only", () => {
  assert.equal(isAdAddress('https://duckduckgo.com/y.js?ad_domain=x&u3=y', BASE), true);
  assert.equal(isAdAddress('//duckduckgo.com/y.js?ad_provider=b', BASE), true);
  assert.equal(isAdAddress(redirect('https://sid.ir'), BASE), false);
  assert.equal(isAdAddress('https://shop.example/y.js', BASE), false);
});

test('white space collapses to single spaces; the zero-width non-joiner stays', () => {
  const cases: Array<[name: string, input: string, expected: string]> = [
    ['a title over lines', '\n   تحلیل   شعر\n\t  حافظ  \n', 'تحلیل شعر حافظ'],
    ['ZWNJ inside a word', 'می\u200Cشود   و  نمی\u200Cشود', 'می\u200Cشود و نمی\u200Cشود'],
    ['no-break and ideographic spaces', 'a\u00A0\u00A0b\u3000c', 'a b c'],
    ['zero-width space counts as space', 'a\u200B\u200Bb', 'a b'],
    ['only spaces', ' \n ', ''],
  ];
  for (const [name, input, expected] of cases) assert.equal(collapseSpace(input), expected, name);
});

test('id suffixes are nine characters of 0-9 and a-z', () => {
  const seen = new Set<string>();
  for (let i = 0; i < 200; i++) {
    const s = randomSuffix();
    assert.match(s, /^[0-9a-z]{9}$/);
    seen.add(s);
  }
  assert.equal(seen.size, 200);
});
