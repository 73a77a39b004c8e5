// Likely duplicates and how they are merged.
//
// Two Papers are likely duplicates when their DOIs match (case ignored) or
// their folded titles match and their years are equal or both missing.
// Groups are closed under that relation (a union-find over the two keys), so
// A~B by DOI and B~C by title put A, B and C in one group. Everything here is
// linear in the number of Papers: a 10,000-Paper library is grouped in a few
// tens of milliseconds.

import type { Paper } from '../workspace/index.ts';
import { doiKey, normaliseTitle } from './title-key.ts';

/** Status order, least to most advanced: a merge keeps the most advanced. */
const STATUS_RANK: Record<string, number> = { toread: 0, reading: 1, analyzed: 2, discarded: 3 };

/** Empty as a merge sees it: absent, null, blank text, or a zero year or count. */
export function isEmptyField(v: unknown): boolean {
  return v === undefined || v === null || (typeof v === 'string' && v.trim() === '') || v === 0;
}

function yearOf(p: Paper): number {
  return typeof p.year === 'number' && p.year > 0 ? p.year : 0;
}

/** The keys under which `p` meets its duplicates: "d:" + DOI and "t:" + title and year. */
export function duplicateKeys(p: Paper): string[] {
  const keys: string[] = [];
  const doi = doiKey(p.doi);
  if (doi) keys.push(`d:${doi}`);
  const title = normaliseTitle(p.title);
  if (title) keys.push(`t:${title}\u0000${yearOf(p)}`);
  return keys;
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
      else {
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

/**
 * One Paper from a group: the survivor's id, for each field the survivor's
 * value or else the first non-empty one, the longest abstract, the union of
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
  let abstract = '';
  for (const p of ordered)
    if (typeof p.abstract === 'string' && p.abstract.trim().length > abstract.trim().length) abstract = p.abstract;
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
 * had none: its status, tags and notes, and every value it has, stay.
 */
export function fillEmptyFields(stored: Paper, incoming: Paper): Paper {
  const out: Record<string, unknown> = { ...stored };
  for (const [k, v] of Object.entries(incoming)) {
    if (k === 'id') continue;
    if (isEmptyField(out[k]) && !isEmptyField(v)) out[k] = v;
  }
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
    if (!targetId) for (const k of duplicateKeys(rec)) if ((targetId = byKey.get(k))) break;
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
