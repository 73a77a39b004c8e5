import { test } from 'node:test';
import assert from 'node:assert/strict';
import { storageFailureText } from './storage-error.ts';

function named(name: string, message: string): Error {
  const e = new Error(message);
  e.name = name;
  return e;
}

test('storage failures name the cause a user can act on', () => {
  const cases: Array<[string, unknown, string]> = [
    [
      'quota by name',
      named('QuotaExceededError', 'Quota exceeded'),
      'the library could not be written — the disk may be full (Quota exceeded)',
    ],
    [
      'full disk in WebKit words',
      new Error('Error putting index record into database'),
      'the library could not be written — the disk may be full (Error putting index record into database)',
    ],
    ['another failure', named('DataCloneError', 'could not be cloned'), 'the library could not be written (could not be cloned)'],
    ['a bare text', 'closed', 'the library could not be written (closed)'],
  ];
  for (const [what, err, expected] of cases) assert.equal(storageFailureText(err), expected, what);
});
