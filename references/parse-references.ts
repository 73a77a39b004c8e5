// Reading a reference file: BibTeX and BibLaTeX, RIS and CSL-JSON become
// candidates. Loaded on first use (it brings the parsers), never at start-up.
//
// The work runs in slices: entries are parsed a batch at a time and the
// caller's `pause` lets the window paint in between. A batch that fails is
// parsed again entry by entry, so a broken entry is skipped alone and named.
// BibTeX needs two things from outside a batch: the @string macros defined
// before it (given to every batch in front of its entries) and the entries its
// entries crossref (given along with the batch, their own output dropped).

import { plugins } from '@citation-js/core';
import '@citation-js/plugin-bibtex';
import '@citation-js/plugin-ris';
import type { Candidate } from '../workspace/index.ts';
import { mapCslItem, type CslItem, type ReferenceFormat } from './csl-mapping.ts';
import { detectFormat, splitBibtex, splitRis, entryLabel, type RawEntry } from './reference-text.ts';

export interface SkippedEntry {
  key: string;
  reason: string;
}

export interface ParsedReferences {
  format: ReferenceFormat;
  records: Candidate[];
  skipped: SkippedEntry[];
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
  let items: Array<{ item: CslItem; label: string }>;
  if (format === 'CSL-JSON') items = readCslJson(text, skipped);
  else if (format === 'RIS') items = await readRis(text, skipped, opts);
  else items = await readBibtex(text, skipped, opts);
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
  return { format, records, skipped };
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

async function readRis(
  text: string,
  skipped: SkippedEntry[],
  opts: ParseOptions,
): Promise<Array<{ item: CslItem; label: string }>> {
  const entries = splitRis(text);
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
          skipped.push({ key: label, reason: firstLine(err) });
          return;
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

async function readBibtex(
  text: string,
  skipped: SkippedEntry[],
  opts: ParseOptions,
): Promise<Array<{ item: CslItem; label: string }>> {
  const entries = splitBibtex(text);
  const step = slicer(opts);
  // First pass: each entry's record, with the macros defined so far in front.
  let macros = '';
  const records: Array<{ rec: BibRecord; label: string }> = [];
  let batch: Array<{ e: RawEntry; index: number }> = [];
  const flush = () => {
    if (!batch.length) return;
    let recs: BibRecord[] | null = null;
    try {
      recs = bibRecords(macros + batch.map((b) => b.e.text).join('\n'));
      if (recs.length !== batch.length) recs = null;
    } catch {
      recs = null;
    }
    batch.forEach((b, i) => {
      const label = entryLabel(b.e, b.index);
      let rec = recs?.[i];
      if (!rec) {
        try {
          [rec] = bibRecords(macros + b.e.text);
          if (!rec) throw new Error('no entry found');
        } catch (err) {
          skipped.push({ key: label, reason: firstLine(err) });
          return;
        }
      }
      records.push({ rec, label });
    });
    batch = [];
  };
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    if (e.type === 'comment' || e.type === 'preamble') continue;
    if (e.type === 'string') {
      flush();
      try {
        // A macro alone is no entry to the parser; a throw-away entry after it checks it.
        bibRecords(`${macros}${e.text}\n@misc{macro-check,}`);
        macros += e.text + '\n';
      } catch (err) {
        skipped.push({ key: `@string ${entryLabel(e, i)}`, reason: firstLine(err) });
      }
      continue;
    }
    batch.push({ e, index: i });
    if (batch.length >= BATCH) {
      flush();
      await step((0.6 * i) / entries.length);
    }
  }
  flush();
  // Second pass: records to CSL, each batch with the entries it crossrefs.
  const byKey = new Map<string, BibRecord>();
  for (const { rec } of records) if (!byKey.has(rec.label)) byKey.set(rec.label, rec);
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
        try {
          [item] = bibToCsl([own[i], ...parentsOf([own[i]])]);
        } catch (err) {
          skipped.push({ key: s.label, reason: firstLine(err) });
          return;
        }
      }
      out.push({ item: { ...item, ...asides[i].plain }, label: s.label });
    });
    await step(0.6 + (0.3 * (at + slice.length)) / records.length);
  }
  return out;
}
