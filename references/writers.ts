// Papers out as BibTeX, RIS and CSL-JSON. Pure text building, so each form is
// tested without a page. Non-ASCII text (Persian included) is written as
// UTF-8 as it is; BibTeX's special characters are escaped so braces always
// balance and nothing is read as a command.

import type { Paper } from '../workspace/index.ts';

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && v ? String(v) : '');

/** The author splitting rule: pieces at ";", "," or " and ", trimmed, empty ones dropped. */
export function splitAuthors(author: unknown): string[] {
  return text(author)
    .split(/;|,| and /)
    .map((s) => s.trim())
    .filter(Boolean);
}

/** A name split into given names and family name: the family name is the last word. */
export function nameParts(name: string): { given: string; family: string } {
  const words = name.trim().split(/\s+/);
  const family = words.pop() ?? '';
  return { given: words.join(' '), family };
}

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'", apos: "'", nbsp: ' ' };

/** Rich-text notes as plain text: line breaks and block ends become line feeds, markup goes, entities are read. */
export function notesText(html: unknown): string {
  return text(html)
    .replace(/<(?:br|hr)\s*\/?>|<\/(?:p|div|li|blockquote|h[1-6])>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&(#\d+|#x[0-9a-f]+|[a-z]+\d*);/gi, (m, e: string) => {
      if (e[0] === '#') {
        const code = e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
        return Number.isFinite(code) ? String.fromCodePoint(code) : m;
      }
      return ENTITIES[e.toLowerCase()] ?? m;
    })
    .replace(/[ \t]+\n/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

function tagList(tags: unknown): string[] {
  return text(tags)
    .split(',')
    .map((t) => t.trim())
    .filter(Boolean);
}

// ---- citation keys -------------------------------------------------------

const STOP_WORDS = new Set('a an the of on in at for to and or with from by about into over under is are'.split(' '));

function asciiWord(s: string): string {
  return s
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
}

/** The key a Paper is cited by: first author's family name, year and first significant title word, in ASCII. */
export function baseKey(p: Paper): string {
  const first = splitAuthors(p.author)[0];
  const author = first ? asciiWord(nameParts(first).family) : '';
  const year = typeof p.year === 'number' && p.year > 0 ? String(p.year) : '';
  const word =
    text(p.title)
      .split(/[\s\p{P}]+/u)
      .map(asciiWord)
      .find((w) => w && !STOP_WORDS.has(w)) ?? '';
  return `${author || 'anon'}${year}${word}`;
}

/** Unique keys for a list of Papers, in order: a repeated key gets a, b, … z, aa, … appended. */
export function citationKeys(papers: readonly Paper[]): string[] {
  const used = new Set<string>();
  return papers.map((p) => {
    const base = baseKey(p);
    let key = base;
    for (let n = 0; used.has(key); n++) key = base + suffix(n);
    used.add(key);
    return key;
  });
}

function suffix(n: number): string {
  let s = '';
  for (n += 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(97 + ((n - 1) % 26)) + s;
  return s;
}

// ---- BibTeX --------------------------------------------------------------

const BIB_ESCAPES: Record<string, string> = {
  '\\': '\\textbackslash{}',
  '{': '\\{',
  '}': '\\}',
  '&': '\\&',
  '%': '\\%',
  $: '\\$',
  '#': '\\#',
  _: '\\_',
  '~': '\\textasciitilde{}',
  '^': '\\textasciicircum{}',
};

/** Text as a BibTeX value's content: special characters escaped, line breaks as spaces. */
export function bibEscape(s: string): string {
  return s.replace(/[\\{}&%$#_~^]/g, (c) => BIB_ESCAPES[c]).replace(/\s*\n\s*/g, ' ');
}

// Addresses and DOIs are written as they are (styles print them verbatim);
// only braces, which would unbalance the entry, are percent-encoded.
function verbatim(s: string): string {
  return s.replace(/\{/g, '%7B').replace(/\}/g, '%7D').replace(/\s+/g, '');
}

/** A BibTeX file of the Papers, with unique keys; readable by BibTeX and Biber. */
export function toBibtex(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  return papers
    .map((p, i) => {
      const fields: Array<[string, string]> = [];
      const add = (name: string, value: string) => value && fields.push([name, value]);
      add('author', splitAuthors(p.author).map(bibEscape).join(' and '));
      // Double braces keep the title's own capitals: styles would lower-case them.
      if (text(p.title)) fields.push(['title', `{${bibEscape(text(p.title))}}`]);
      add('journal', bibEscape(text(p.venue)));
      add('year', text(p.year));
      add('volume', bibEscape(text(p.volume)));
      add('number', bibEscape(text(p.issue)));
      add('pages', bibEscape(text(p.pages).replace(/\s*[-–—]+\s*/g, '--')));
      add('doi', verbatim(text(p.doi)));
      add('url', verbatim(text(p.url) || text(p.pdf)));
      add('abstract', bibEscape(text(p.abstract)));
      add('keywords', tagList(p.tags).map(bibEscape).join(', '));
      add('note', bibEscape(notesText(p.notes)));
      const type = text(p.venue) ? 'article' : 'misc';
      const body = fields.map(([k, v]) => `  ${k} = {${v}}`).join(',\n');
      return `@${type}{${keys[i]},\n${body}\n}\n`;
    })
    .join('\n');
}

// ---- RIS -----------------------------------------------------------------

/** A RIS file of the Papers (CR LF line ends, as the format asks). */
export function toRis(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  const lines: string[] = [];
  papers.forEach((p, i) => {
    const tag = (t: string, v: string) => v && lines.push(`${t}  - ${v.replace(/\s*\r?\n\s*/g, ' ')}`);
    tag('TY', text(p.venue) ? 'JOUR' : 'GEN');
    tag('ID', keys[i]);
    for (const a of splitAuthors(p.author)) {
      const { given, family } = nameParts(a);
      tag('AU', given ? `${family}, ${given}` : family);
    }
    tag('TI', text(p.title));
    tag('T2', text(p.venue));
    tag('PY', text(p.year));
    tag('VL', text(p.volume));
    tag('IS', text(p.issue));
    const [sp, ep] = text(p.pages).split(/\s*[-–—]+\s*/);
    tag('SP', sp ?? '');
    tag('EP', ep ?? '');
    tag('DO', text(p.doi));
    tag('UR', text(p.url) || text(p.pdf));
    tag('AB', text(p.abstract));
    for (const t of tagList(p.tags)) tag('KW', t);
    tag('N1', notesText(p.notes));
    lines.push('ER  - ', '');
  });
  return lines.join('\r\n');
}

// ---- CSL-JSON ------------------------------------------------------------

/** A CSL-JSON list of the Papers, indented for reading. */
export function toCslJson(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  const items = papers.map((p, i) => {
    const item: Record<string, unknown> = { id: keys[i], type: text(p.venue) ? 'article-journal' : 'document' };
    const set = (k: string, v: unknown) => {
      if (v !== '' && v !== undefined) item[k] = v;
    };
    set('title', text(p.title));
    const authors = splitAuthors(p.author).map((a) => {
      const { given, family } = nameParts(a);
      return given ? { family, given } : { literal: family };
    });
    if (authors.length) item.author = authors;
    if (typeof p.year === 'number' && p.year > 0) item.issued = { 'date-parts': [[p.year]] };
    set('container-title', text(p.venue));
    set('volume', text(p.volume));
    set('issue', text(p.issue));
    set('page', text(p.pages));
    set('DOI', text(p.doi));
    set('URL', text(p.url) || text(p.pdf));
    set('abstract', text(p.abstract));
    set('keyword', tagList(p.tags).join(', '));
    set('note', notesText(p.notes));
    return item;
  });
  return JSON.stringify(items, null, 2) + '\n';
}
