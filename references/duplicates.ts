// Likely duplicates and how they are merged.
//
// Two Papers are likely duplicates when their DOIs match (case ignored) or
// their folded titles, first authors' family names and years match (years
// equal or both missing) and their DOIs do not differ. A title that names no
// work ("Untitled", a clipping's made-up title) is never such a key: those
// Papers meet only by DOI. Groups are closed under that relation (a
// union-find over the keys), so A~B by DOI and B~C by title put A, B and C in
// one group. Papers that share only a title are "possible duplicates": they
// are shown with the reason, never merged unasked. Everything here is linear
// in the number of Papers: a 10,000-Paper library is grouped in a few tens of
// milliseconds.

import type { Paper } from '../workspace/index.ts';
import { doiKey, normaliseTitle, titleKey } from './title-key.ts';

/** Status order, least to most advanced: a merge keeps the most advanced. */
const STATUS_RANK: Record<string, number> = { toread: 0, reading: 1, analyzed: 2, discarded: 3 };

/** Empty as a merge sees it: absent, null, blank text, or a zero year or count. */
export function isEmptyField(v: unknown): boolean {
  return v === undefined || v === null || (typeof v === 'string' && v.trim() === '') || v === 0;
}

function yearOf(p: Paper): number {
  return typeof p.year === 'number' && p.year > 0 ? p.year : 0;
}

/** The first author's family name, folded as titles are; "" without authors. */
export function firstFamily(p: Paper): string {
  const first = Array.isArray(p.csl?.author) ? p.csl.author[0] : undefined;
  if (first && typeof first === 'object') {
    const family = [first['non-dropping-particle'], first.family].filter(Boolean).join(' ');
    return normaliseTitle(family || first.literal);
  }
  // The author splitting rule's first piece; its last word is the family name.
  const piece = typeof p.author === 'string' ? (p.author.split(/;|,| and /).find((s) => s.trim()) ?? '') : '';
  return normaliseTitle(piece.trim().split(/\s+/).pop() ?? '');
}

/** The keys under which `p` meets its duplicates: "d:" + DOI and "t:" + title, first author and year. */
export function duplicateKeys(p: Paper): string[] {
  const keys: string[] = [];
  const doi = doiKey(p.doi);
  if (doi) keys.push(`d:${doi}`);
  const title = titleKey(p.title);
  if (title) keys.push(`t:${title}\u0000${firstFamily(p)}\u0000${yearOf(p)}`);
  return keys;
}

/** Whether both Papers have DOIs and they differ: then no title makes them one. */
export function doisConflict(a: Paper, b: Paper): boolean {
  const da = doiKey(a.doi);
  const db = doiKey(b.doi);
  return !!da && !!db && da !== db;
}

/** Groups of two or more likely duplicates, each in the order given, groups by their first member. */
export function findDuplicateGroups(papers: readonly Paper[]): Paper[][] {
  const parent = papers.map((_, i) => i);
  const root = (i: number): number => {
    while (parent[i] !== i) i = parent[i] = parent[parent[i]];
    return i;
  };
  const firstByKey = new Map<string, number>();
  papers.forEach((p, i) => {
    for (const key of duplicateKeys(p)) {
      const seen = firstByKey.get(key);
      if (seen === undefined) firstByKey.set(key, i);
      else if (!key.startsWith('t:') || !doisConflict(papers[seen], p)) {
        const a = root(seen);
        const b = root(i);
        if (a !== b) parent[Math.max(a, b)] = Math.min(a, b);
      }
    }
  });
  const groups = new Map<number, Paper[]>();
  papers.forEach((p, i) => {
    const r = root(i);
    const g = groups.get(r);
    if (g) g.push(p);
    else groups.set(r, [p]);
  });
  return [...groups.values()].filter((g) => g.length > 1);
}

export interface PossibleGroup {
  papers: Paper[];
  reason: string;
}

/**
 * Papers that share a title (not a placeholder) but are not likely
 * duplicates of each other, with what tells them apart; papers already in one
 * likely-duplicate group are not listed again.
 */
export function findPossibleDuplicates(
  papers: readonly Paper[],
  groups: readonly Paper[][] = findDuplicateGroups(papers),
): PossibleGroup[] {
  const groupOf = new Map<Paper, number>();
  groups.forEach((g, i) => g.forEach((p) => groupOf.set(p, i)));
  const byTitle = new Map<string, Paper[]>();
  for (const p of papers) {
    const t = titleKey(p.title);
    if (!t) continue;
    const list = byTitle.get(t);
    if (list) list.push(p);
    else byTitle.set(t, [p]);
  }
  const out: PossibleGroup[] = [];
  for (const list of byTitle.values()) {
    if (list.length < 2) continue;
    const parts = new Set(list.map((p, i) => groupOf.get(p) ?? -1 - i));
    if (parts.size < 2) continue;
    const reasons: string[] = [];
    const differ = (f: (p: Paper) => unknown) => new Set(list.map(f)).size > 1;
    if (list.some((a, i) => list.slice(i + 1).some((b) => doisConflict(a, b)))) reasons.push('different DOIs');
    if (differ(firstFamily)) reasons.push('different first authors');
    if (differ(yearOf)) reasons.push('different years');
    out.push({ papers: list, reason: `Same title, ${reasons.join(', ') || 'different records'}` });
  }
  return out;
}

function filledCount(p: Paper): number {
  let n = 0;
  for (const v of Object.values(p)) if (!isEmptyField(v)) n++;
  return n;
}

/**
 * The Paper a merge keeps: one whose id comes from an outside identifier
 * (a search result or a DOI) before an imported or local one, then the one
 * with most fields filled, then the first given.
 */
export function pickSurvivor(group: readonly Paper[]): Paper {
  const outside = (p: Paper) => (/^(S2|CR)-/.test(p.id) ? 1 : 0);
  let best = group[0];
  for (const p of group.slice(1)) {
    const d = outside(p) - outside(best) || filledCount(p) - filledCount(best);
    if (d > 0) best = p;
  }
  return best;
}

function splitTags(tags: unknown): string[] {
  return typeof tags === 'string'
    ? tags
        .split(',')
        .map((t) => t.trim())
        .filter(Boolean)
    : [];
}

/** Tags of every list, each once (case ignored), in first-seen order, joined by ", ". */
export function unionTags(lists: readonly unknown[]): string {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const list of lists) {
    for (const t of splitTags(list)) {
      const k = t.toLocaleLowerCase();
      if (!seen.has(k)) {
        seen.add(k);
        out.push(t);
      }
    }
  }
  return out.join(', ');
}

// What services write when they have no abstract: no text to keep.
const NO_ABSTRACT = new Set(['no abstract available.', 'abstract not typically provided by crossref api.']);
const squash = (s: string) => s.replace(/\s+/g, ' ').trim();

/** Every distinct abstract, in order, with a blank line between: one that another contains is left out. */
export function mergedAbstract(list: readonly unknown[]): string {
  const kept: string[] = [];
  for (const v of list) {
    if (typeof v !== 'string' || !v.trim() || NO_ABSTRACT.has(squash(v).toLowerCase())) continue;
    const t = squash(v);
    if (kept.some((k) => squash(k).includes(t))) continue;
    for (let i = kept.length - 1; i >= 0; i--) if (t.includes(squash(kept[i]))) kept.splice(i, 1);
    kept.push(v.trim());
  }
  return kept.join('\n\n');
}

/**
 * One Paper from a group: the survivor's id, for each field the survivor's
 * value or else the first non-empty one, every distinct abstract, the union of
 * the tags, every distinct note joined with a rule between them, and the most
 * advanced status.
 */
export function mergeGroup(group: readonly Paper[], survivor: Paper = pickSurvivor(group)): Paper {
  const ordered = [survivor, ...group.filter((p) => p !== survivor)];
  const merged: Record<string, unknown> = {};
  for (const p of ordered) {
    for (const [k, v] of Object.entries(p)) {
      if (!(k in merged) || (isEmptyField(merged[k]) && !isEmptyField(v))) merged[k] = v;
    }
  }
  merged.id = survivor.id;
  const abstract = mergedAbstract(ordered.map((p) => p.abstract));
  if (abstract) merged.abstract = abstract;
  const tags = unionTags(ordered.map((p) => p.tags));
  if (tags || 'tags' in merged) merged.tags = tags;
  const notes = [...new Set(ordered.map((p) => (typeof p.notes === 'string' ? p.notes.trim() : '')).filter(Boolean))];
  if (notes.length || 'notes' in merged) merged.notes = notes.join('<hr>');
  let status: string | undefined;
  for (const p of ordered) {
    if (
      typeof p.status === 'string' &&
      p.status in STATUS_RANK &&
      (status === undefined || STATUS_RANK[p.status] > STATUS_RANK[status])
    )
      status = p.status;
  }
  if (status) merged.status = status;
  return merged as unknown as Paper;
}

/**
 * A stored Paper with an imported record's fields added where the stored one
 * had none, and an abstract it did not have: its status, tags and notes, and
 * every value it has, stay.
 */
export function fillEmptyFields(stored: Paper, incoming: Paper): Paper {
  const out: Record<string, unknown> = { ...stored };
  for (const [k, v] of Object.entries(incoming)) {
    if (k === 'id') continue;
    if (isEmptyField(out[k]) && !isEmptyField(v)) out[k] = v;
  }
  const abstract = mergedAbstract([stored.abstract, incoming.abstract]);
  if (abstract && abstract !== stored.abstract) out.abstract = abstract;
  return out as unknown as Paper;
}

export interface ImportPlan {
  /** Records to write: new Papers and stored ones that gained fields. */
  puts: Paper[];
  added: number;
  merged: number;
}

function sameRecord(a: Paper, b: Paper): boolean {
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  return ka.every((k) => (a as unknown as Record<string, unknown>)[k] === (b as unknown as Record<string, unknown>)[k]);
}

/**
 * What an import writes. Each imported record that matches a stored Paper
 * (same id, or a likely duplicate) or an earlier record of the same import
 * is merged into it, keeping what is there; the others become new Papers
 * with the default curation and the time `now`.
 */
export function planImport(stored: readonly Paper[], incoming: readonly Paper[], now: number): ImportPlan {
  const byId = new Map<string, Paper>();
  const byKey = new Map<string, string>();
  const note = (p: Paper) => {
    byId.set(p.id, p);
    for (const k of duplicateKeys(p)) if (!byKey.has(k)) byKey.set(k, p.id);
  };
  stored.forEach(note);
  const changed = new Map<string, Paper>();
  let added = 0;
  let merged = 0;
  for (const rec of incoming) {
    let targetId: string | undefined = byId.has(rec.id) ? rec.id : undefined;
    if (!targetId)
      for (const k of duplicateKeys(rec)) {
        const hit = byKey.get(k);
        if (hit && !(k.startsWith('t:') && doisConflict(byId.get(hit)!, rec))) {
          targetId = hit;
          break;
        }
      }
    if (targetId) {
      const target = byId.get(targetId)!;
      const next = fillEmptyFields(target, rec);
      merged++;
      if (sameRecord(next, target)) continue;
      byId.set(targetId, next);
      for (const k of duplicateKeys(next)) if (!byKey.has(k)) byKey.set(k, targetId);
      changed.set(targetId, next);
      continue;
    }
    const fresh: Paper = { ...rec, status: rec.status || 'toread', tags: rec.tags ?? '', notes: rec.notes ?? '', timestamp: now };
    note(fresh);
    changed.set(fresh.id, fresh);
    added++;
  }
  return { puts: [...changed.values()], added, merged };
}
