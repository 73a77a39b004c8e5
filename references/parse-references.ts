// Reading a reference file: BibTeX and BibLaTeX, RIS and CSL-JSON become
// candidates. Loaded on first use (it brings the parsers), never at start-up.
//
// The work runs in slices: entries are parsed a batch at a time and the
// caller's `pause` lets the window paint in between. A batch that fails is
// parsed again entry by entry, so a broken entry is skipped alone and named.
// BibTeX needs two things from outside a batch: the @string macros defined
// before it (given to every batch in front of its entries) and the entries its
// entries crossref (given along with the batch, their own output dropped).
// A field that cannot be converted costs only itself: the entry is converted
// again without it, kept, and the field named in `lost`.

import { plugins } from '@citation-js/core';
import '@citation-js/plugin-bibtex';
import '@citation-js/plugin-ris';
import type { Candidate } from '../workspace/index.ts';
import { mapCslItem, yearOf, yearOfText, MADE_KEY_PREFIX, type CslItem, type ReferenceFormat } from './csl-mapping.ts';
import { detectFormat, splitBibtex, splitRis, entryLabel, type RawEntry } from './reference-text.ts';
import { readTex } from './tex-text.ts';

export interface SkippedEntry {
  key: string;
  reason: string;
}

export interface ParsedReferences {
  format: ReferenceFormat;
  records: Candidate[];
  skipped: SkippedEntry[];
  /** Entries kept with something left out: the entry and, in `reason`, what and why. */
  lost: SkippedEntry[];
}

export interface ParseOptions {
  /** Share of the work done (0..1). */
  onProgress?: (done: number) => void;
  /** Resolves when the window has had its turn. */
  pause?: () => Promise<void>;
}

export const NOT_REFERENCES = 'This file is not BibTeX, RIS or CSL-JSON.';
// Page-thread time per slice before the window gets a turn.
const SLICE_MS = 12;
// Entries per parser call. The window gets its turn only between calls;
// 50 entries with long abstracts measured about 30 ms a call.
const BATCH = 50;

interface BibRecord {
  type: string;
  label: string;
  properties: Record<string, unknown>;
}

function firstLine(err: unknown): string {
  const msg = err instanceof Error ? err.message : String(err);
  // Positions refer to the slice given to the parser, not to the file: dropped.
  return (
    msg
      .split('\n')[0]
      .replace(/\s*at line \d+ col \d+:?\s*$/, '')
      .trim() || 'unreadable'
  );
}

function slicer(opts: ParseOptions) {
  let started = performance.now();
  return async (done: number) => {
    if (performance.now() - started < SLICE_MS) return;
    opts.onProgress?.(done);
    await opts.pause?.();
    started = performance.now();
  };
}

/** Parses `text` of any of the three formats; throws only when the file is none of them. */
export async function parseReferences(text: string, opts: ParseOptions = {}): Promise<ParsedReferences> {
  const format = detectFormat(text);
  if (!format) throw new Error(NOT_REFERENCES);
  const skipped: SkippedEntry[] = [];
  const lost: SkippedEntry[] = [];
  let items: Array<{ item: CslItem; label: string }>;
  if (format === 'CSL-JSON') items = readCslJson(text, skipped);
  else if (format === 'RIS') items = await readRis(text, skipped, lost, opts);
  else items = await readBibtex(text, skipped, lost, opts);
  const records: Candidate[] = [];
  const step = slicer(opts);
  for (let i = 0; i < items.length; i++) {
    const { item, label } = items[i];
    try {
      const rec = mapCslItem(item, format);
      if (rec.title === 'Untitled' && !rec.author && !rec.doi) skipped.push({ key: label, reason: 'no title, author or DOI' });
      else records.push(rec);
    } catch (err) {
      skipped.push({ key: label, reason: firstLine(err) });
    }
    await step(0.9 + (0.1 * i) / items.length);
  }
  opts.onProgress?.(1);
  return { format, records, skipped, lost };
}

const CSL_FIELDS = ['type', 'title', 'author', 'issued', 'container-title', 'DOI'];

function readCslJson(text: string, skipped: SkippedEntry[]): Array<{ item: CslItem; label: string }> {
  let data: unknown;
  try {
    data = JSON.parse(text.replace(/^\uFEFF/, ''));
  } catch (err) {
    throw new Error(`${NOT_REFERENCES} (${firstLine(err)})`);
  }
  const list = Array.isArray(data) ? data : [data];
  const isItem = (v: unknown): v is CslItem => !!v && typeof v === 'object' && !Array.isArray(v);
  if (!list.some((v) => isItem(v) && CSL_FIELDS.some((f) => f in v))) throw new Error(NOT_REFERENCES);
  const out: Array<{ item: CslItem; label: string }> = [];
  list.forEach((v, i) => {
    const label = isItem(v) && typeof v.id === 'string' && v.id ? v.id : `entry ${i + 1}`;
    if (!isItem(v)) skipped.push({ key: label, reason: 'not a reference object' });
    else out.push({ item: v, label });
  });
  return out;
}

// The reference types of the RIS format; a record of any other type is read as a generic one.
const RIS_TYPES = new Set(
  (
    'ABST ADVS AGGR ANCIENT ART BILL BLOG BOOK CASE CHAP CHART CLSWK COMP CONF CPAPER CTLG DATA DBASE DICT EBOOK ECHAP ' +
    'EDBOOK EJOUR ELEC ENCYC EQUA FIGURE GEN GOVDOC GRANT HEAR ICOMM INPR JFULL JOUR LEGAL MANSCPT MAP MGZN MPCT MULTI ' +
    'MUSIC NEWS PAMP PAT PCOMM RPRT SER SLIDE SOUND STAND STAT THES UNBILL UNPB VIDEO WEB'
  ).split(' '),
);
const RIS_LINE = /^[ \t]*([A-Z][A-Z0-9]) {1,2}-(?: (.*))?$/;

function standardRisType(text: string): string {
  return text.replace(/^([ \t]*TY {1,2}- ?)(.*)$/m, (m, head: string, type: string) =>
    RIS_TYPES.has(type.trim().toUpperCase()) ? m : `${head}GEN`,
  );
}

// Tags that name one value; a second line of one is what breaks a conversion most often.
const RIS_SINGLE = new Set(['PY', 'Y1', 'DA', 'Y2', 'TI', 'T1', 'SP', 'EP', 'VL', 'IS', 'DO', 'SN', 'ET', 'PB', 'CY']);

/** The record converted with as few of its lines left out as it takes; null when even its type line fails. */
function risWithout(text: string, parse: (t: string) => CslItem[]): { item: CslItem; dropped: string[] } | null {
  const lines = text.split(/\r?\n/);
  const tagOf = (l: string) => RIS_LINE.exec(l)?.[1] ?? '';
  const tryLines = (ls: string[]) => {
    try {
      const [item] = parse(ls.join('\n'));
      return item && Object.keys(item).length ? item : null;
    } catch {
      return null;
    }
  };
  // Second lines of one-value tags first: the first value is kept.
  const seen = new Set<string>();
  const repeated: string[] = [];
  const firsts = lines.filter((l) => {
    const t = tagOf(l);
    if (!RIS_SINGLE.has(t)) return true;
    if (seen.has(t)) {
      if (!repeated.includes(t)) repeated.push(t);
      return false;
    }
    seen.add(t);
    return true;
  });
  let current = lines;
  const dropped: string[] = [];
  if (repeated.length) {
    const item = tryLines(firsts);
    if (item) return { item, dropped: repeated.map((t) => `second ${t}`) };
    current = firsts;
  }
  const tags = [...new Set(current.map(tagOf).filter((t) => t && t !== 'TY' && t !== 'ER'))];
  for (const tag of tags) {
    const without = current.filter((l) => tagOf(l) !== tag);
    const item = tryLines(without);
    dropped.push(tag);
    if (item) return { item, dropped };
    current = without;
  }
  return null;
}

async function readRis(
  text: string,
  skipped: SkippedEntry[],
  lost: SkippedEntry[],
  opts: ParseOptions,
): Promise<Array<{ item: CslItem; label: string }>> {
  const entries = splitRis(text).map((e) => ({ ...e, text: standardRisType(e.text) }));
  const out: Array<{ item: CslItem; label: string }> = [];
  const step = slicer(opts);
  const parse = (t: string) => plugins.input.chain(t, { forceType: '@ris/file', generateGraph: false }) as CslItem[];
  for (let at = 0; at < entries.length; at += BATCH) {
    const batch = entries.slice(at, at + BATCH);
    let items: CslItem[] | null = null;
    try {
      items = parse(batch.map((e) => e.text).join('\n'));
      if (items.length !== batch.length) items = null;
    } catch {
      items = null;
    }
    batch.forEach((e, i) => {
      const label = entryLabel(e, at + i);
      let item = items?.[i];
      if (!item) {
        try {
          [item] = parse(e.text);
          if (!item) throw new Error('no record found');
        } catch (err) {
          const kept = risWithout(e.text, parse);
          if (!kept) {
            skipped.push({ key: label, reason: firstLine(err) });
            return;
          }
          item = kept.item;
          lost.push({ key: label, reason: `${kept.dropped.join(', ')} left out (${firstLine(err)})` });
        }
      }
      out.push({ item, label });
    });
    await step((0.9 * (at + batch.length)) / entries.length);
  }
  return out;
}

function bibRecords(t: string): BibRecord[] {
  return plugins.input.chainLink(t, { forceType: '@biblatex/text' }) as BibRecord[];
}

function bibToCsl(records: BibRecord[]): CslItem[] {
  return plugins.input.chainLink(records, { forceType: '@biblatex/entries+list' }) as CslItem[];
}

// Long free-text fields hold no TeX at all in most files, and the parser's
// TeX reading is word by word: an abstract of plain text would cost most of
// the parse to come out unchanged. Such fields are set aside and put back.
const PLAIN_FIELDS: Record<string, string> = { abstract: 'abstract' };
const TEX_SIGNS = /[\\{}$~]|--|''|``/;

function setAsidePlain(rec: BibRecord): { rec: BibRecord; plain: CslItem } {
  const plain: CslItem = {};
  let properties: Record<string, unknown> | null = null;
  for (const [field, target] of Object.entries(PLAIN_FIELDS)) {
    const v = rec.properties[field];
    if (typeof v !== 'string' || TEX_SIGNS.test(v)) continue;
    properties ??= { ...rec.properties };
    delete properties[field];
    if (v.trim()) plain[target] = v;
  }
  return { rec: properties ? { ...rec, properties } : rec, plain };
}

// The entry's text as the parser gets it: TeX it lacks already read, and a
// made-up key where the file left the key empty (the parser refuses those).
function preparedEntry(e: RawEntry, index: number): { text: string; urls: string[] } {
  const { text, urls } = readTex(e.text);
  if (e.key) return { text, urls };
  return { text: text.replace(/^(\s*@\s*[A-Za-z]+\s*[{(]\s*)(?=,)/, `$1${MADE_KEY_PREFIX}${index}`), urls };
}

/** A converted record with the year its date or year field gives, where the converter gave none. */
function withYear(item: CslItem, rec: BibRecord): CslItem {
  if (yearOf(item.issued) !== undefined) return item;
  const raw = [rec.properties.date, rec.properties.year].find((v) => typeof v === 'string' && v.trim()) as string | undefined;
  if (!raw) {
    const { issued: _issued, ...rest } = item;
    return rest;
  }
  const y = yearOfText(raw);
  return { ...item, issued: y === undefined ? { literal: raw.trim() } : { 'date-parts': [[y]] } };
}

/** The record converted with as few of its fields left out as it takes; null when none will do. */
function bibWithout(rec: BibRecord, parents: BibRecord[]): { item: CslItem; dropped: string[] } | null {
  let current = rec;
  const dropped: string[] = [];
  for (const field of Object.keys(rec.properties)) {
    if (field === 'title') continue;
    const properties = { ...current.properties };
    delete properties[field];
    current = { ...current, properties };
    dropped.push(field);
    try {
      const [item] = bibToCsl([current, ...parents]);
      if (item) return { item, dropped };
    } catch {
      // Still failing: leave out the next field as well.
    }
  }
  return null;
}

async function readBibtex(
  text: string,
  skipped: SkippedEntry[],
  lost: SkippedEntry[],
  opts: ParseOptions,
): Promise<Array<{ item: CslItem; label: string }>> {
  const entries = splitBibtex(text);
  const step = slicer(opts);
  // First pass: each entry's record, with the macros defined so far in front.
  let macros = '';
  const records: Array<{ rec: BibRecord; label: string; urls: string[] }> = [];
  let batch: Array<{ e: RawEntry; index: number; text: string; urls: string[] }> = [];
  const flush = () => {
    if (!batch.length) return;
    let recs: BibRecord[] | null = null;
    try {
      recs = bibRecords(macros + batch.map((b) => b.text).join('\n'));
      if (recs.length !== batch.length) recs = null;
    } catch {
      recs = null;
    }
    batch.forEach((b, i) => {
      const label = entryLabel(b.e, b.index);
      let rec = recs?.[i];
      if (!rec) {
        try {
          [rec] = bibRecords(macros + b.text);
          if (!rec) throw new Error('no entry found');
        } catch (err) {
          skipped.push({ key: label, reason: firstLine(err) });
          return;
        }
      }
      records.push({ rec, label, urls: b.urls });
    });
    batch = [];
  };
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    if (e.type === 'comment' || e.type === 'preamble') continue;
    if (e.type === 'string') {
      flush();
      try {
        const macro = readTex(e.text).text;
        // A macro alone is no entry to the parser; a throw-away entry after it checks it.
        bibRecords(`${macros}${macro}\n@misc{macro-check,}`);
        macros += macro + '\n';
      } catch (err) {
        skipped.push({ key: `@string ${entryLabel(e, i)}`, reason: firstLine(err) });
      }
      continue;
    }
    batch.push({ e, index: i, ...preparedEntry(e, i) });
    if (batch.length >= BATCH) {
      flush();
      await step((0.6 * i) / entries.length);
    }
  }
  flush();
  // Second pass: records to CSL, each batch with the entries it crossrefs.
  const byKey = new Map<string, BibRecord>();
  for (const { rec } of records) if (!byKey.has(rec.label)) byKey.set(rec.label, rec);
  // A crossref that leads back to the entry would never end: such entries are
  // kept without what they would inherit, and said so.
  for (const r of records) {
    const chain = new Set<BibRecord>([r.rec]);
    for (let at = r.rec; typeof at.properties.crossref === 'string';) {
      const parent = byKey.get(at.properties.crossref);
      if (!parent) break;
      if (chain.has(parent)) {
        lost.push({
          key: r.label,
          reason: `crossref "${r.rec.properties.crossref}" leads back to this entry: kept without the fields it would inherit`,
        });
        const { crossref: _crossref, ...properties } = r.rec.properties;
        r.rec = { ...r.rec, properties };
        byKey.set(r.rec.label, r.rec);
        break;
      }
      chain.add(parent);
      at = parent;
    }
  }
  const parentsOf = (list: BibRecord[]): BibRecord[] => {
    const seen = new Set(list);
    const extra: BibRecord[] = [];
    const queue = [...list];
    while (queue.length) {
      const r = queue.pop()!;
      const ref = r.properties.crossref;
      const parent = typeof ref === 'string' ? byKey.get(ref) : undefined;
      if (parent && !seen.has(parent)) {
        seen.add(parent);
        extra.push(parent);
        queue.push(parent);
      }
    }
    return extra;
  };
  const out: Array<{ item: CslItem; label: string }> = [];
  for (let at = 0; at < records.length; at += BATCH) {
    const slice = records.slice(at, at + BATCH);
    const asides = slice.map((s) => setAsidePlain(s.rec));
    const own = asides.map((a) => a.rec);
    let items: CslItem[] | null = null;
    try {
      items = bibToCsl([...own, ...parentsOf(own)]).slice(0, own.length);
    } catch {
      items = null;
    }
    slice.forEach((s, i) => {
      let item = items?.[i];
      if (!item) {
        const parents = parentsOf([own[i]]);
        try {
          [item] = bibToCsl([own[i], ...parents]);
        } catch (err) {
          const kept = bibWithout(own[i], parents);
          if (!kept) {
            skipped.push({ key: s.label, reason: firstLine(err) });
            return;
          }
          item = kept.item;
          lost.push({ key: s.label, reason: `${kept.dropped.join(', ')} left out (${firstLine(err)})` });
        }
      }
      item = withYear({ ...item, ...asides[i].plain }, s.rec);
      // The address of a link whose text alone stayed in a field.
      if (s.urls.length && !item.URL) item.URL = s.urls[0];
      out.push({ item, label: s.label });
    });
    await step(0.6 + (0.3 * (at + slice.length)) / records.length);
  }
  return out;
}
