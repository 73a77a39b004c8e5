// The "Graph Insight" paragraph a concept path sends to the draft. It is built
// from elements and text nodes, so a title is always text, whatever it holds.

/** The part of a document the builder uses. */
export type NodeFactory = Pick<Document, 'createElement' | 'createTextNode'>;

/** The sentence naming two titles. */
export function insightSentence(first: string, second: string): string {
  return `The connection between "${first}" and "${second}" can be explored.`;
}

/** A paragraph: "Graph Insight:" in bold, a space, and the sentence about the two titles. */
export function buildInsight(doc: NodeFactory, first: string, second: string): HTMLParagraphElement {
  const p = doc.createElement('p');
  const b = doc.createElement('b');
  b.append(doc.createTextNode('Graph Insight:'));
  p.append(b, doc.createTextNode(' ' + insightSentence(first, second)));
  return p;
}
