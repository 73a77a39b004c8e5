import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rejectionText } from './console.ts';
import { loadSettings, DEFAULT_SETTINGS } from './settings.ts';

test('rejection values read as the console writes them', () => {
  const cases: Array<[unknown, string]> = [
    [new TypeError('x is not a function'), 'TypeError: x is not a function'],
    [new Error('boom'), 'Error: boom'],
    ['Scoped command argument at position 0 was found', 'Scoped command argument at position 0 was found'],
    [42, '42'],
    [undefined, 'undefined'],
  ];
  for (const [value, text] of cases) assert.equal(rejectionText(value), text);
});

test('settings overrides replace only known keys with texts', () => {
  const s = loadSettings({ crossref: 'http://127.0.0.1:1/cr', relay1: 5, unknown: 'x' });
  assert.equal(s.crossref, 'http://127.0.0.1:1/cr');
  assert.equal(s.relay1, DEFAULT_SETTINGS.relay1);
  assert.equal((s as unknown as Record<string, unknown>).unknown, undefined);
  assert.deepEqual(loadSettings(undefined), { ...DEFAULT_SETTINGS });
});
