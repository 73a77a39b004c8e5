// Papers out as BibTeX, RIS and CSL-JSON. Pure text building, so each form is
// tested without a page. Each Paper is written from its full record (its
// `csl`, with any flat field that was changed since taking its place), or
// from the flat fields when it has none: types, names in parts and every
// field of the record come back out. Non-ASCII text (Persian included) is
// written as UTF-8 as it is; BibTeX's special characters are escaped so
// braces always balance and nothing is read as a command.

import type { CslName, CslRecord, Paper } from '../workspace/index.ts';
import { recordAuthorText } from './csl-mapping.ts';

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

// ---- the record written -------------------------------------------------

/** The author text as CSL names: "Last, First" is never how the text is kept, so the last word is the family name. */
function namesOfText(author: unknown): CslName[] {
  return splitAuthors(author).map((a) => {
    const { given, family } = nameParts(a);
    return given ? { family, given } : { literal: family };
  });
}

const same = (a: unknown, b: unknown) => text(a) === text(b);
/**
 * The record a Paper is written from: its `csl` (the full record, which the
 * flat fields follow), with what the record lacks taken from the flat
 * fields; the flat fields alone for a Paper without a record.
 */
export function paperRecord(p: Paper): CslRecord {
  const rec: CslRecord = { ...(p.csl ?? {}) };
  const fill = (k: string, v: unknown) => {
    if (!text(rec[k]) && text(v)) rec[k] = text(v);
  };
  if (!(p.title === 'Untitled' && p.csl)) fill('title', p.title);
  if (!namesOf(rec, 'author').length && !namesOf(rec, 'editor').length) {
    const names = namesOfText(p.author);
    if (names.length) rec.author = names;
  }
  if (!rec.issued && typeof p.year === 'number' && p.year !== 0) rec.issued = { 'date-parts': [[p.year]] };
  if (!text(rec['container-title']) && !text(rec['collection-title']) && !text(rec.publisher)) fill('container-title', p.venue);
  fill('volume', p.volume);
  fill('issue', p.issue);
  fill('page', p.pages);
  fill('DOI', p.doi);
  fill('URL', p.url);
  fill('URL', p.pdf);
  const put = (k: string, v: unknown) => {
    if (text(v)) rec[k] = text(v);
    else delete rec[k];
  };
  // The Paper's own abstract, tags and notes: the user's, whatever the record says.
  put('abstract', p.abstract);
  const tags = tagList(p.tags);
  if (tags.length) rec.keyword = tags.join(', ');
  else delete rec.keyword;
  put('note', notesText(p.notes));
  if (!rec.type) rec.type = text(p.venue) ? 'article-journal' : 'document';
  return rec;
}

function namesOf(rec: CslRecord, field: string): CslName[] {
  const v = rec[field];
  return Array.isArray(v) ? v.filter((n): n is CslName => !!n && typeof n === 'object') : [];
}

/** The year, month and day of a CSL date; an empty list when it has none. */
function dateParts(v: unknown): number[] {
  const parts = (v as { 'date-parts'?: unknown[][] } | undefined)?.['date-parts'];
  const first = Array.isArray(parts) && Array.isArray(parts[0]) ? parts[0] : [];
  const out: number[] = [];
  for (const x of first) {
    const n = typeof x === 'number' ? x : Number(x);
    if (!Number.isInteger(n) || (out.length === 0 && n === 0)) break;
    out.push(n);
  }
  return out;
}

function isoDate(v: unknown): string {
  const [y, m, d] = dateParts(v);
  if (y === undefined) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return [String(y), m && pad(m), d && pad(d)].filter(Boolean).join('-');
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
  const firstName =
    p.csl && same(p.author, recordAuthorText(p.csl)) ? [...namesOf(p.csl, 'author'), ...namesOf(p.csl, 'editor')][0] : undefined;
  const first = splitAuthors(p.author)[0];
  const family = firstName
    ? (firstName.family ?? firstName.literal?.split(/\s+/).pop() ?? '')
    : first
      ? nameParts(first).family
      : '';
  const author = asciiWord(family);
  const year = typeof p.year === 'number' && p.year > 0 ? String(p.year) : '';
  const word =
    text(p.title)
      .split(/[\s\p{P}]+/u)
      .map(asciiWord)
      .find((w) => w && !STOP_WORDS.has(w)) ?? '';
  return `${author || 'anon'}${year}${word}`;
}

// A key BibTeX and Biber both read: no spaces, and none of the characters that end or split an entry.
const USABLE_KEY = /^[^\s,{}()"#%'=\\~]+$/;

/**
 * Unique keys for a list of Papers, in order: the key the record came with
 * when it has a usable one, else made; a repeated key gets a, b, … z, aa, …
 * appended.
 */
export function citationKeys(papers: readonly Paper[]): string[] {
  const used = new Set<string>();
  return papers.map((p) => {
    const own = text(p.csl?.['citation-key']);
    const base = USABLE_KEY.test(own) ? own : baseKey(p);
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

// CSL types and the BibTeX types that say the same.
const BIB_TYPES: Record<string, string> = {
  'article-journal': 'article',
  'article-magazine': 'article',
  'article-newspaper': 'article',
  article: 'article',
  book: 'book',
  chapter: 'incollection',
  'paper-conference': 'inproceedings',
  thesis: 'phdthesis',
  report: 'techreport',
  manuscript: 'unpublished',
  pamphlet: 'booklet',
  webpage: 'online',
  'post-weblog': 'online',
  post: 'online',
  patent: 'patent',
  dataset: 'dataset',
  software: 'software',
  'entry-encyclopedia': 'inreference',
  'entry-dictionary': 'inreference',
};
// Containers: a journal's name for articles, a book's title for the parts of one.
const IN_JOURNAL = new Set(['article', 'article-journal', 'article-magazine', 'article-newspaper']);

function bibType(rec: CslRecord): string {
  const type = text(rec.type);
  if (type === 'thesis' && /master|mathesis|\bm\.?\s?a\b|\bm\.?\s?sc\b/i.test(text(rec.genre))) return 'mastersthesis';
  if (type === 'chapter' && !text(rec['container-title'])) return 'inbook';
  return BIB_TYPES[type] ?? 'misc';
}

/** One name in BibTeX's full form: "von Last, Jr, First"; an organisation braced whole. */
export function bibName(n: CslName): string {
  const esc = (v: unknown) => bibEscape(text(v));
  // A part with " and " or a comma in it would split the list or the name: braced.
  const guard = (v: string) => (/\band\b|,/i.test(v) ? `{${v}}` : v);
  if (n.literal) return `{${esc(n.literal)}}`;
  const last = [n['non-dropping-particle'], n['dropping-particle'], n.family].map(esc).filter(Boolean).join(' ');
  const parts = [guard(last)];
  if (text(n.suffix)) parts.push(guard(esc(n.suffix)));
  if (text(n.given)) parts.push(guard(esc(n.given)));
  else if (parts.length > 1) parts.push('');
  return parts.join(', ');
}

function literalDate(v: unknown): string {
  const date = v as { literal?: unknown; raw?: unknown } | undefined;
  return text(date?.literal) || text(date?.raw);
}

/** A BibTeX file of the Papers, with unique keys; readable by BibTeX and Biber. */
export function toBibtex(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  return papers
    .map((p, i) => {
      const rec = paperRecord(p);
      const type = bibType(rec);
      const fields: Array<[string, string]> = [];
      const add = (name: string, value: string) => value && fields.push([name, value]);
      const plain = (k: string) => bibEscape(text(rec[k]));
      const names = (k: string) => namesOf(rec, k).map(bibName).join(' and ');
      add('author', names('author'));
      add('editor', names('editor'));
      add('translator', names('translator'));
      // Double braces keep the title's own capitals: styles would lower-case them.
      if (text(rec.title)) fields.push(['title', `{${plain('title')}}`]);
      add(IN_JOURNAL.has(text(rec.type)) ? 'journal' : 'booktitle', plain('container-title'));
      add('series', plain('collection-title'));
      const [y, m] = dateParts(rec.issued);
      add('year', y === undefined ? bibEscape(literalDate(rec.issued)) : String(y));
      if (m) add('month', String(m));
      add('volume', plain('volume'));
      add('number', plain('issue') || plain('number'));
      add('pages', bibEscape(text(rec.page).replace(/\s*[-–—]+\s*/g, '--')));
      add('edition', plain('edition'));
      add(type.endsWith('thesis') ? 'school' : type === 'techreport' ? 'institution' : 'publisher', plain('publisher'));
      add('address', plain('publisher-place'));
      add('type', type === 'techreport' ? plain('genre') : '');
      add('isbn', plain('ISBN'));
      add('issn', plain('ISSN'));
      add('language', plain('language'));
      add('doi', verbatim(text(rec.DOI)));
      add('url', verbatim(text(rec.URL)));
      add('urldate', isoDate(rec.accessed));
      add('abstract', plain('abstract'));
      add('keywords', tagList(rec.keyword).map(bibEscape).join(', '));
      add('note', plain('note'));
      const body = fields.map(([k, v]) => `  ${k} = {${v}}`).join(',\n');
      return `@${type}{${keys[i]},\n${body}\n}\n`;
    })
    .join('\n');
}

// ---- RIS -----------------------------------------------------------------

const RIS_TYPES: Record<string, string> = {
  'article-journal': 'JOUR',
  article: 'JOUR',
  'article-magazine': 'MGZN',
  'article-newspaper': 'NEWS',
  book: 'BOOK',
  chapter: 'CHAP',
  'paper-conference': 'CONF',
  thesis: 'THES',
  report: 'RPRT',
  manuscript: 'UNPB',
  pamphlet: 'PAMP',
  webpage: 'ELEC',
  'post-weblog': 'BLOG',
  patent: 'PAT',
  dataset: 'DATA',
  software: 'COMP',
  map: 'MAP',
  motion_picture: 'MPCT',
  legal_case: 'CASE',
  bill: 'BILL',
  legislation: 'STAT',
  'entry-encyclopedia': 'ENCYC',
  'entry-dictionary': 'DICT',
  graphic: 'FIGURE',
  song: 'SOUND',
  broadcast: 'VIDEO',
};

/** One name as RIS writes it: "Last, First, Suffix", particles before the family name; an organisation as it is. */
export function risName(n: CslName): string {
  if (n.literal) return text(n.literal);
  const last = [n['non-dropping-particle'], n['dropping-particle'], n.family].map(text).filter(Boolean).join(' ');
  const given = text(n.given);
  const suffix = text(n.suffix);
  return suffix ? `${last}, ${given}, ${suffix}` : given ? `${last}, ${given}` : last;
}

/** A RIS file of the Papers (CR LF line ends, as the format asks). */
export function toRis(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  const lines: string[] = [];
  papers.forEach((p, i) => {
    const rec = paperRecord(p);
    const tag = (t: string, v: string) => v && lines.push(`${t}  - ${v.replace(/\s*\r?\n\s*/g, ' ')}`);
    const type = text(rec.type);
    const ty = RIS_TYPES[type] ?? 'GEN';
    tag('TY', ty);
    tag('ID', keys[i]);
    for (const n of namesOf(rec, 'author')) tag('AU', risName(n));
    // Which tag holds the editors, the container and the series depends on the type, as the format defines.
    for (const n of namesOf(rec, 'editor')) tag(ty === 'BOOK' ? 'A3' : 'A2', risName(n));
    for (const n of namesOf(rec, 'collection-editor')) tag(ty === 'BOOK' ? 'A2' : 'A3', risName(n));
    for (const n of namesOf(rec, 'translator')) tag('A4', risName(n));
    tag('TI', text(rec.title));
    if (ty === 'CONF') tag('C3', text(rec['container-title']));
    else if (ty !== 'BOOK') tag('T2', text(rec['container-title']));
    tag(ty === 'BOOK' ? 'T2' : 'T3', text(rec['collection-title']));
    const [y, m, d] = dateParts(rec.issued);
    const pad = (n: number | undefined) => (n ? String(n).padStart(2, '0') : '');
    if (ty !== 'CONF') tag('PY', y === undefined ? literalDate(rec.issued) : String(y));
    if (y !== undefined && (m || ty === 'CONF')) tag('DA', `${y}/${pad(m)}/${pad(d)}/`);
    const [ay, am, ad] = dateParts(rec.accessed);
    if (ay !== undefined) tag('Y2', `${ay}/${pad(am)}/${pad(ad)}/`);
    tag('VL', text(rec.volume));
    tag('IS', text(rec.issue));
    const [sp, ep] = text(rec.page).split(/\s*[-–—]+\s*/);
    tag('SP', sp ?? '');
    tag('EP', ep ?? '');
    tag('ET', text(rec.edition));
    tag('PB', text(rec.publisher));
    tag('CY', text(rec['publisher-place']));
    tag('SN', ty === 'RPRT' ? text(rec.number) : text(rec.ISBN) || text(rec.ISSN));
    if (ty !== 'RPRT') tag('M1', text(rec.number) || text(rec['collection-number']));
    tag('LA', text(rec.language));
    tag('M3', text(rec.genre));
    tag('DO', text(rec.DOI));
    tag('UR', text(rec.URL));
    tag('AB', text(rec.abstract));
    for (const t of tagList(rec.keyword)) tag('KW', t);
    tag('N1', text(rec.note));
    lines.push('ER  - ', '');
  });
  return lines.join('\r\n');
}

// ---- CSL-JSON ------------------------------------------------------------

/** A CSL-JSON list of the Papers, indented for reading: each record whole, with its key as id. */
export function toCslJson(papers: readonly Paper[]): string {
  const keys = citationKeys(papers);
  const items = papers.map((p, i) => {
    const { id: _id, ...rec } = paperRecord(p);
    return { id: keys[i], ...rec, 'citation-key': keys[i] };
  });
  return JSON.stringify(items, null, 2) + '\n';
}
