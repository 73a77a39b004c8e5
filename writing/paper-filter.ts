// The quick citation menu's and the Papers list's filter: a lower-cased,
// folded substring of title, author or tags. Folding matches the library
// search: Arabic yeh and kaf count as their Persian forms, Persian and
// Arabic-Indic digits as ASCII digits.

import { foldText } from '../workspace/text-fold.ts';

/** `s` in lower case, with the Persian letter forms and digits folded. */
export function foldForFilter(s: string): string {
  return foldText(s.toLowerCase());
}

/** What a filter is compared with: the folded title, author and tags, one per line. */
export function filterHaystack(title: string, author: string, tags: string): string {
  return `${foldForFilter(title)}\n${foldForFilter(author)}\n${foldForFilter(tags)}`;
}

/** Indexes (in order) of the haystacks that hold `query`; an empty query keeps all. */
export function filterIndexes(haystacks: readonly string[], query: string): number[] {
  const q = foldForFilter(query);
  const out: number[] = [];
  for (let i = 0; i < haystacks.length; i++) if (q === '' || haystacks[i].includes(q)) out.push(i);
  return out;
}

/** Paper fields a haystack is made of, already read as text. */
export interface FilterFields {
  title: string;
  author: string;
  tags: string;
}

// Records are replaced, never changed, when a Paper is written, so a haystack
// made for one record object stays right for as long as that object lives.
const made = new WeakMap<object, string>();

/** The haystack of `record`, made once per record object. */
export function haystackOf(record: object, fields: () => FilterFields): string {
  let h = made.get(record);
  if (h === undefined) {
    const f = fields();
    h = filterHaystack(f.title, f.author, f.tags);
    made.set(record, h);
  }
  return h;
}
