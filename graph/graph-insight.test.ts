import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildInsight, type NodeFactory } from './graph-insight.ts';

// A tiny document: elements keep their children, text nodes their text, and
// any attempt to hand a string to the parser fails the test.
interface FakeNode {
  tag?: string;
  text?: string;
  children: FakeNode[];
}
function fakeDoc(): NodeFactory {
  const el = (tag: string) => {
    const node: FakeNode & { append(...c: FakeNode[]): void } = {
      tag,
      children: [],
      append(...c: FakeNode[]) {
        for (const x of c) {
          if (typeof x !== 'object') throw new Error('a string reached append');
          node.children.push(x);
        }
      },
    };
    for (const prop of ['innerHTML', 'outerHTML']) {
      Object.defineProperty(node, prop, {
        set() {
          throw new Error(`${prop} used`);
        },
      });
    }
    return node;
  };
  return {
    createElement: el as unknown as NodeFactory['createElement'],
    createTextNode: ((text: string) => ({ text, children: [] })) as unknown as NodeFactory['createTextNode'],
  };
}

function shape(n: FakeNode): unknown {
  return n.tag ? { [n.tag]: n.children.map(shape) } : n.text;
}

test('the insight paragraph: bold lead, then the sentence; titles stay text', () => {
  const cases: Array<[string, string]> = [
    ['Attention is al', 'Deep Residual L'],
    ['<img src=x oner', '"><script>x</sc'],
    ['یادگیری عمیق', 'یادگیری عمیق'],
  ];
  for (const [a, b] of cases) {
    const p = buildInsight(fakeDoc(), a, b) as unknown as FakeNode;
    assert.deepEqual(shape(p), {
      p: [{ b: ['Graph Insight:'] }, ` The connection between "${a}" and "${b}" can be explored.`],
    });
  }
});
