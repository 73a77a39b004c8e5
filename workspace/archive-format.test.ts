import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serializeArchive, parseArchive, parseArchiveStream, archiveRecords, notAnArchive, idTally } from './archive-format.ts';
import type { Paper } from './paper.ts';

// Pause on every element, so the sliced paths are the ones under test.
const sliced = { budgetMs: -1, pause: () => new Promise<void>((r) => setImmediate(r)) };

function parserMessage(text: string): string {
  try {
    JSON.parse(text);
  } catch (e) {
    return (e as Error).message;
  }
  throw new Error(`${text} parses`);
}

test('serialized archives equal JSON.stringify of the records', async () => {
  const lists: Paper[][] = [
    [],
    [{ id: 'S2-1', title: 'مقاله "نو"', pdf: null, doi: null, year: 2024, notes: '<p>a\\b\n</p>' }],
    [
      { id: 'a', title: 'lone \ud800 surrogate', citations: 0 },
      { id: 'b', tags: '' },
      { id: 'c', nested: { x: [1, 'y'] } } as Paper,
    ],
  ];
  for (const list of lists) {
    let progress = 0;
    const parts = await serializeArchive(list, { ...sliced, onProgress: () => progress++ });
    assert.equal(parts.join(''), JSON.stringify(list));
    assert.ok(list.length < 2 || progress > 0, 'progress reported between elements');
  }
});

const VALID = [
  '[]',
  ' \n[ ]\r\n',
  '[{"id":"a"}]',
  '[ {"id":"S2-1","title":"] , [ { } \\" \\\\","n":[1,[2],{"a":"}"}]} ,\n {"id":"مقاله","notes":"<p class=\\"x\\">\\\\</p>"} ]',
  '[{"id":"x","t":"ends with backslash \\\\"},{"id":"y","pdf":null}]',
  '[{"id":"dup","v":1},{"id":"dup","v":2}]',
];

test('valid archives read as JSON.parse reads them, whitespace and tricky strings included', async () => {
  for (const text of VALID) assert.deepEqual(await parseArchive(text, sliced), JSON.parse(text), text);
});

const NOT_JSON = [
  '',
  'hello',
  '[{"id":"a"},{"id":"b"',
  '[{"id":"a"}',
  '[{"id":"a"},]',
  '[{"id":"a"} {"id":"b"}]',
  '[{"id":"a"}]x',
  '[{"id":"a\\"}]',
  '[1,}',
  '\ufeff[]',
  '[{"id":"a"}]\u00a0',
  '[{"id":"a","n":[}]',
  '[{"id":1},',
];

test("bad archives fail with the parser's message or one naming the element", async () => {
  for (const text of NOT_JSON) {
    await assert.rejects(parseArchive(text, sliced), { message: parserMessage(text) }, JSON.stringify(text));
  }
  const badShape: Array<[string, string]> = [
    ['{"id":"a"}', 'the archive holds an object, not a list of Papers'],
    ['"text"', 'the archive holds a text, not a list of Papers'],
    ['null', 'the archive holds null, not a list of Papers'],
    ['[{"id":"a"},{"id":"b"},{"title":"no id"}]', 'element 3 has no text id'],
    ['[{"id":"a"},{"id":42}]', 'element 2 has no text id (its id is the number 42)'],
    ['[{"id":""}]', 'element 1 has an empty id'],
    ['[{"id":null}]', 'element 1 has no text id (its id is null)'],
    ['[{"id":"a"},null]', 'element 2 is null, not a Paper record'],
    ['[[{"id":"a"}]]', 'element 1 is a list, not a Paper record'],
    ['["S2-1"]', 'element 1 is a text, not a Paper record'],
  ];
  for (const [text, message] of badShape) await assert.rejects(parseArchive(text, sliced), { message }, text);
  // A file that is not JSON is reported as such even when an earlier element is also wrong.
  await assert.rejects(parseArchive('[{"x":1},{"id":"b"', sliced), { message: parserMessage('[{"x":1},{"id":"b"') });
});

test('a text arriving in pieces reads exactly as the same text in one piece', async () => {
  let wholeAsked = 0;
  const inPieces = (text: string, size: number) =>
    parseArchiveStream(
      (async function* () {
        for (let i = 0; i < text.length; i += size) yield text.slice(i, i + size);
      })(),
      async () => (wholeAsked++, text),
      sliced,
    );
  const outcome = (p: Promise<unknown>) =>
    p.then(
      (v) => ({ v }),
      (e: Error) => ({ e: e.message }),
    );
  for (const text of [...VALID, ...NOT_JSON, '[{"id":"a"},{"id":42}]', '[{"id":"a"},null]']) {
    const expected = await outcome(parseArchive(text, sliced));
    for (const size of [1, 2, 3, 7])
      assert.deepEqual(await outcome(inPieces(text, size)), expected, `${JSON.stringify(text)} in pieces of ${size}`);
    // A valid archive is read piece by piece only; the whole text is wanted just for a verdict on a bad one.
    if (VALID.includes(text)) assert.equal(wholeAsked, 0, text);
  }
});

test('file bytes read record by record as the whole text reads, or end in notAnArchive', async () => {
  // Pieces of every size down to a single byte, so characters and elements are split everywhere.
  const drain = (bytes: Uint8Array, size = 5) => {
    const pieces: Uint8Array[] = [];
    for (let at = 0; at < bytes.length; at += size) pieces.push(bytes.subarray(at, at + size));
    const source = archiveRecords(pieces);
    const out: Paper[] = [];
    for (let r = source.next(); r !== null; r = source.next()) out.push(r);
    assert.equal(source.share(), 1);
    return out;
  };
  const encode = (text: string) => new TextEncoder().encode(text);
  const shapes = ['{"id":"a"}', '[{"id":"a"},{"id":42}]', '[{"id":"a"},null]', '["S2-1"]', '[{"id":""}]'];
  for (const text of [...VALID, ...NOT_JSON, ...shapes]) {
    const good = await parseArchive(text).then(
      (v) => v,
      () => null,
    );
    // Decoding drops a leading byte-order mark, as reading a file as text does.
    if (text.startsWith('\ufeff')) continue;
    for (const size of [1, 3, 1 << 20]) {
      if (good) assert.deepEqual(drain(encode(text), size), good, text);
      else
        assert.throws(
          () => drain(encode(text), size),
          (e) => e === notAnArchive,
          JSON.stringify(text),
        );
    }
  }
  assert.deepEqual(drain(encode('\ufeff[{"id":"a"}]')), [{ id: 'a' }]);
  // Large enough to be decoded in several steps, with characters of two, three and four bytes on every boundary.
  const records = Array.from({ length: 20000 }, (_, i) => ({
    id: `S2-${i}`,
    title: `ادبیات فارسی ${i} — 𝒳 ${'é'.repeat(i % 7)}`,
  }));
  const text = JSON.stringify(records);
  assert.ok(encode(text).length > 3 * 262144);
  assert.deepEqual(drain(encode(text), 1 << 20), records);
  assert.deepEqual(drain(encode(text), 100_003), records);
});

test('the load notice counts the Papers stored and names the ids the file gives more than once', () => {
  const cases: Array<[string[], string]> = [
    [[], 'Imported 0 Papers'],
    [['a'], 'Imported 1 Paper'],
    [['a', 'b'], 'Imported 2 Papers'],
    [['a', 'a'], 'Imported 1 Paper (1 duplicate id in the file)'],
    [['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'c'], 'Imported 10 Papers (1 duplicate id in the file)'],
    [['a', 'b', 'a', 'b', 'a'], 'Imported 2 Papers (2 duplicate ids in the file)'],
    // Ids are compared exactly, as the store keys them.
    [['S2-1', 's2-1', 'S2-1 '], 'Imported 3 Papers'],
  ];
  for (const [ids, notice] of cases) {
    const tally = idTally();
    for (const id of ids) tally.add(id);
    assert.equal(tally.notice(), notice, ids.join(','));
  }
});
