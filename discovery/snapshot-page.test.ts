import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  removeScripts,
  snapshotRefusal,
  decodePage,
  headerCharset,
  metaCharset,
  snapshotNotes,
  SNAPSHOT_MAX_BYTES,
} from './snapshot-page.ts';

test('script removal follows the plain text rule', () => {
  const cases: Array<[name: string, input: string, expected: string]> = [
    ['without attributes', '<p>a</p><script>x()</script><p>b</p>', '<p>a</p><p>b</p>'],
    ['with a source attribute', 'a<script src="https://x.example/t.js"></script>b', 'ab'],
    ['over lines, with a ">" inside', 'a<script type="text/javascript">\nif (1 > 0) {}\n</script>b', 'ab'],
    ['the non-word character is looked at, not taken: "<script>" with no attributes', '<script>1</script>', ''],
    ['a new line right after the name', '<script\nsrc=a></script>z', 'z'],
    [
      'a word character after the name is no script tag',
      '<scripts>k</scripts><scriptx>1</script>',
      '<scripts>k</scripts><scriptx>1</script>',
    ],
    ['upper case is left', '<SCRIPT>x()</SCRIPT><Script>y</Script>', '<SCRIPT>x()</SCRIPT><Script>y</Script>'],
    ['an upper-case closing tag does not end a script', '<script>a</SCRIPT>b</script>c', 'c'],
    ['the nearest closing tag ends it', '<script>a</script>keep<script>b</script>', 'keep'],
    ['a lone "<script" at the end stays', 'page<script', 'page<script'],
    ['a "<script" without a later closing tag stays, with the rest', 'a<script>b</script>c<script>d', 'ac<script>d'],
    ['a "<script" without ">" stays', 'a<script src=x', 'a<script src=x'],
    ['an opening tag in a comment still starts a match', '<!-- <script> -->x</script>y', '<!-- y'],
    [
      'styles, attributes and handlers stay as fetched',
      '<img src=x onerror=alert(1)><style>p{}</style>',
      '<img src=x onerror=alert(1)><style>p{}</style>',
    ],
    ['empty page', '', ''],
  ];
  for (const [name, input, expected] of cases) assert.equal(removeScripts(input), expected, name);
});

// The rule written as the obvious regular expression, for comparison on random pages.
const reference = (s: string) => s.replace(/<script(?=[^A-Za-z0-9_])[^>]*>[\s\S]*?<\/script>/g, '');

test('script removal agrees with the regular expression on random pages', () => {
  const pieces = [
    '<script',
    '<script>',
    '</script>',
    '<script src=a>',
    '>',
    'x',
    ' ',
    '\n',
    '<scriptx',
    '</SCRIPT>',
    '<',
    '/',
    's',
  ];
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let n = 0; n < 3000; n++) {
    let page = '';
    const len = Math.floor(rnd() * 14);
    for (let i = 0; i < len; i++) page += pieces[Math.floor(rnd() * pieces.length)];
    assert.equal(removeScripts(page), reference(page), JSON.stringify(page));
  }
});

test('a page with 8,000 unclosed script tags is left whole', () => {
  // A scan that went back over the rest of the page for each tag would take seconds here (timed in bench/).
  const page = '<p>x</p>'.repeat(1000) + '<script src="a.js">var a = 1;'.repeat(8000) + '<div>'.repeat(100_000);
  assert.equal(removeScripts(page), page);
});

const utf8 = (s: string) => new TextEncoder().encode(s);

test('only a 2xx web page of at most 5 MB is stored', () => {
  const page = utf8('<!doctype html><p>x</p>');
  const cases: Array<[name: string, status: number, type: string | null, body: Uint8Array, expected: string | null]> = [
    ['an HTML page', 200, 'text/html; charset=utf-8', page, null],
    ['XHTML', 200, 'application/xhtml+xml', page, null],
    ['upper-case type', 203, 'Text/HTML', page, null],
    ['no type and a body that starts with "<" after a mark and spaces', 200, null, utf8('\uFEFF \n<html>'), null],
    ['status 429', 429, 'text/plain', utf8('Too many requests'), 'the relay answered with status 429'],
    ['an error page with status 404', 404, 'text/html', page, 'the relay answered with status 404'],
    ['a PDF', 200, 'application/pdf', utf8('%PDF-1.7'), 'the answer is not a web page (application/pdf)'],
    ['an empty page', 200, 'text/html', new Uint8Array(0), 'the page is empty'],
    ['no type and text', 200, '', utf8('plain words'), 'the answer is not a web page'],
    ['over 5 MB', 200, 'text/html', new Uint8Array(SNAPSHOT_MAX_BYTES + 1).fill(60), 'the page is larger than 5 MB'],
    ['exactly 5 MB', 200, 'text/html', new Uint8Array(SNAPSHOT_MAX_BYTES).fill(60), null],
  ];
  for (const [name, status, type, body, expected] of cases) assert.equal(snapshotRefusal(status, type, body), expected, name);
});

test('a page is decoded by its declared charset', () => {
  // "سلام" in windows-1256.
  const salamCp1256 = [0xd3, 0xe1, 0xc7, 0xe3];
  const page = (head: string) =>
    new Uint8Array([...utf8(`<html><head>${head}</head><body>`), ...salamCp1256, ...utf8('</body></html>')]);
  const cases: Array<[name: string, body: Uint8Array, type: string | null, expectedBody: string]> = [
    ['header charset', page(''), 'text/html; charset=windows-1256', 'سلام'],
    ['quoted header charset', page(''), 'text/html; charset="windows-1256"', 'سلام'],
    ['meta charset', page('<meta charset="windows-1256">'), 'text/html', 'سلام'],
    ['meta http-equiv', page('<meta http-equiv="Content-Type" content="text/html; charset=windows-1256">'), 'text/html', 'سلام'],
    ['the header wins over the page', page('<meta charset="utf-8">'), 'text/html; charset=windows-1256', 'سلام'],
    ['an unknown label falls back', page('<meta charset="no-such-set">'), 'text/html; charset=bogus', '\uFFFD\uFFFD\uFFFD\uFFFD'],
  ];
  for (const [name, body, type, expectedBody] of cases) {
    assert.match(decodePage(body, type), new RegExp(`<body>${expectedBody}</body>`), name);
  }
  assert.equal(decodePage(utf8('<p>تحلیل</p>'), null), '<p>تحلیل</p>');
  assert.equal(headerCharset('text/html;charset=UTF-8'), 'UTF-8');
  assert.equal(metaCharset(utf8('<p>no declaration</p>')), null);
});

test('the notes hold the address as text', () => {
  assert.equal(
    snapshotNotes('https://www.sid.ir/paper?id=1&section=2&lang=fa'),
    'Original URL: https://www.sid.ir/paper?id=1&amp;section=2&amp;lang=fa',
  );
  assert.equal(snapshotNotes('https://x.example/<b>"\''), 'Original URL: https://x.example/&lt;b&gt;&quot;&#39;');
});
