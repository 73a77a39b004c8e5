import { test } from 'node:test';
import assert from 'node:assert/strict';
import { encodeComponent, relayAddresses, fetchThroughRelays } from './relay-fetch.ts';

test('a value is encoded as one URI component', () => {
  const cases: Array<[name: string, input: string, expected: string]> = [
    ['unreserved marks stay', "az AZ 09 -_.!~*'()", "az%20AZ%2009%20-_.!~*'()"],
    ['address delimiters are encoded', 'https://x.org/a?b=c&d=e#f', 'https%3A%2F%2Fx.org%2Fa%3Fb%3Dc%26d%3De%23f'],
    ['plus, percent and brackets', '+%[]', '%2B%25%5B%5D'],
    ['non-ASCII as upper-case UTF-8 bytes', 'ü فا', '%C3%BC%20%D9%81%D8%A7'],
    ['astral character', '😀', '%F0%9F%98%80'],
    ['a lone surrogate becomes U+FFFD instead of throwing', 'a\uD800b', 'a%EF%BF%BDb'],
    ['empty text', '', ''],
  ];
  for (const [name, input, expected] of cases) assert.equal(encodeComponent(input), expected, name);
});

test('the relays are asked in order, each with its own request form', () => {
  const direct = 'https://api.example/graph/v1/paper/search?query=a%20b&limit=15';
  assert.deepEqual(relayAddresses(direct, { relay1: 'https://r1.example', relay2: 'https://r2.example' }), [
    `https://r1.example/?${encodeURIComponent(direct)}`,
    `https://r2.example/raw?url=${encodeURIComponent(direct)}`,
  ]);
});

type Answer = { status: number; body: string } | 'network error' | 'body lost';

function fakeFetch(answers: Answer[]) {
  const asked: string[] = [];
  const fn = async (url: string): Promise<Response> => {
    const a = answers[asked.length];
    asked.push(url);
    if (a === 'network error') throw new TypeError('Failed to fetch');
    if (a === 'body lost') {
      return { status: 200, text: () => Promise.reject(new TypeError('network error')) } as unknown as Response;
    }
    return new Response(a.body, { status: a.status });
  };
  return { fn, asked };
}

test('the first answer that parses as JSON wins; every other answer moves on', async () => {
  const json = { status: 200, body: '{"data":[1]}' };
  const cases: Array<[name: string, answers: Answer[], expected: unknown, relaysAsked: number]> = [
    ['relay 1 answers JSON', [json], { data: [1] }, 1],
    ['relay 1 answers 429', [{ status: 429, body: '{}' }, json], { data: [1] }, 2],
    ['relay 1 answers 500', [{ status: 500, body: 'oops' }, json], { data: [1] }, 2],
    ['relay 1 answers 199', [{ status: 199, body: '{}' }, json], { data: [1] }, 2],
    ['relay 1 answers 299 with JSON', [{ status: 299, body: '[2]' }], [2], 1],
    ['relay 1 answers a page after blank lines', [{ status: 200, body: '\n   \t<!DOCTYPE html><p>x' }, json], { data: [1] }, 2],
    ['relay 1 answers text that is not JSON', [{ status: 200, body: 'rate limited' }, json], { data: [1] }, 2],
    ['relay 1 answers an empty body', [{ status: 200, body: '' }, json], { data: [1] }, 2],
    ['relay 1 is unreachable', ['network error', json], { data: [1] }, 2],
    ['relay 1 loses the body', ['body lost', json], { data: [1] }, 2],
    ['an error object with a success status counts', [{ status: 200, body: '{"error":"no"}' }], { error: 'no' }, 1],
    ['JSON null is returned as null at once', [{ status: 200, body: ' null ' }], null, 1],
    ['a bare JSON number counts', [{ status: 200, body: '0' }], 0, 1],
    ['both relays fail', [{ status: 503, body: '' }, 'network error'], null, 2],
  ];
  for (const [name, answers, expected, relaysAsked] of cases) {
    const { fn, asked } = fakeFetch(answers);
    const got = await fetchThroughRelays('https://api.example/x?y=1', { relay1: 'https://r1', relay2: 'https://r2' }, fn);
    assert.deepEqual(got, expected, name);
    assert.equal(asked.length, relaysAsked, `${name}: relays asked`);
    assert.ok(
      asked.every((u) => !u.startsWith('https://api.example')),
      `${name}: the direct address is never requested`,
    );
  }
});
