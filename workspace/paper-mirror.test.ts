import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Paper } from './paper.ts';
import { buildMirror, putRecords, removeIds, readAll, readNewest, readByIds, deepFreeze } from './paper-mirror.ts';

// The orders the store promises, computed the plain way.
function expectedAll(model: Map<string, Paper>): Paper[] {
  return [...model.values()].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
function expectedNewest(model: Map<string, Paper>): Paper[] {
  return expectedAll(model)
    .filter((p) => typeof p.timestamp === 'number' && !Number.isNaN(p.timestamp))
    .sort((a, b) => {
      const ta = a.timestamp!,
        tb = b.timestamp!;
      if (ta !== tb) return ta > tb ? -1 : 1;
      return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
    });
}

test('read all orders ids code unit by code unit, prefixes included', () => {
  const ids = ['WAYBACK-a', 'S2-b', 'SNIP-1', 'CR-10.1/x', 'SIM-z', 'PDFMETA-1', 'CLIP-2', 'S2-B', 'S2-a', 'مقاله', 'S2-ä'];
  const m = buildMirror(ids.map((id) => deepFreeze({ id })));
  assert.deepEqual(
    readAll(m).map((p) => p.id),
    ['CLIP-2', 'CR-10.1/x', 'PDFMETA-1', 'S2-B', 'S2-a', 'S2-b', 'S2-ä', 'SIM-z', 'SNIP-1', 'WAYBACK-a', 'مقاله'],
  );
});

test('newest first: ties by descending id; missing, NaN or non-number timestamps left out', () => {
  const recs: Paper[] = [
    { id: 'a', timestamp: 5 },
    { id: 'b', timestamp: 5 },
    { id: 'c', timestamp: 9 },
    { id: 'd' },
    { id: 'e', timestamp: Number.NaN },
    { id: 'f', timestamp: '7' as unknown as number },
    { id: 'g', timestamp: Infinity },
    { id: 'h', timestamp: Infinity },
    { id: 'i', timestamp: -0 },
    { id: 'j', timestamp: 0 },
  ];
  const m = buildMirror(recs.map(deepFreeze));
  assert.deepEqual(
    readNewest(m).map((p) => p.id),
    ['h', 'g', 'c', 'b', 'a', 'j', 'i'],
  );
});

test('random puts and removes keep every read equal to the plain computation', () => {
  let seed = 7;
  const rand = (n: number) => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % n;
  const idPool = Array.from({ length: 120 }, (_, i) => ['S2-', 'CR-', 'SIM-', 'مقاله-'][i % 4] + ((i * 37) % 101));
  const model = new Map<string, Paper>();
  const m = buildMirror([]);
  for (let step = 0; step < 600; step++) {
    const op = rand(10);
    if (op < 6) {
      // Bulk sizes on both sides of the one-by-one / re-sort switch.
      const n = op === 0 ? 70 + rand(30) : 1 + rand(5);
      const batch: Paper[] = [];
      for (let k = 0; k < n; k++) {
        const ts = [undefined, 1000 + rand(5), Number.NaN, 2000][rand(4)];
        batch.push(
          deepFreeze(ts === undefined ? { id: idPool[rand(idPool.length)] } : { id: idPool[rand(idPool.length)], timestamp: ts }),
        );
      }
      if (op === 0 && step % 2) {
        // In id order, as an archive comes; then another record with the first id, and the first one again.
        batch.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
        batch.push(deepFreeze({ ...batch[0] }), batch[0]);
      }
      putRecords(m, batch);
      for (const p of batch) model.set(p.id, p);
    } else {
      const ids = [idPool[rand(idPool.length)], idPool[rand(idPool.length)]];
      removeIds(m, ids);
      for (const id of ids) model.delete(id);
    }
    if (step % 3 === 0) readNewest(m); // keeps the cached list alive across changes
    assert.deepEqual(readAll(m), expectedAll(model), `read all after step ${step}`);
    assert.deepEqual(readNewest(m), expectedNewest(model), `newest first after step ${step}`);
    const wanted = [idPool[rand(idPool.length)], idPool[rand(idPool.length)], 'missing'];
    assert.deepEqual(
      readByIds(m, wanted),
      expectedAll(model).filter((p) => wanted.includes(p.id)),
    );
    assert.equal(m.byId.size, model.size);
  }
});

test('reads hand out fresh arrays of frozen records', () => {
  const m = buildMirror([deepFreeze({ id: 'b', timestamp: 1 }), deepFreeze({ id: 'a', timestamp: 2 })]);
  const all = readAll(m);
  all.reverse();
  assert.deepEqual(
    readAll(m).map((p) => p.id),
    ['a', 'b'],
  );
  assert.throws(() => {
    (readAll(m)[0] as { title?: string }).title = 'changed';
  }, TypeError);
  assert.deepEqual(readByIds(m, []), []);
});
