// Export of the library, or of the current search's result, as BibTeX, RIS
// or CSL-JSON, through the engine's download (which never overwrites a file).

import { readAllPapers, downloadBlob, showToast, debugLog, type Paper } from '../workspace/index.ts';
import { shownLibraryPapers } from '../library/index.ts';
import { toBibtex, toRis, toCslJson } from './writers.ts';

export type ExportFormat = 'bibtex' | 'ris' | 'csl';
export type ExportScope = 'library' | 'search';

const FORMATS: Record<ExportFormat, { write: (p: readonly Paper[]) => string; ext: string; type: string }> = {
  bibtex: { write: toBibtex, ext: 'bib', type: 'application/x-bibtex' },
  ris: { write: toRis, ext: 'ris', type: 'application/x-research-info-systems' },
  csl: { write: toCslJson, ext: 'json', type: 'application/vnd.citationstyles.csl+json' },
};

/** Offers the Papers of `scope` as a file of `format`; reports the outcome in a notice. */
export async function exportReferences(format: ExportFormat, scope: ExportScope): Promise<void> {
  const f = FORMATS[format];
  // The whole library in id order; a search in the order the list shows it.
  const papers = scope === 'library' ? await readAllPapers() : await shownLibraryPapers();
  if (!papers.length) {
    showToast('Nothing to export.');
    return;
  }
  const name = `${scope === 'library' ? 'LumeoLibrary' : 'LumeoSearch'}.${f.ext}`;
  const blob = new Blob([f.write(papers)], { type: `${f.type};charset=utf-8` });
  const outcome = await downloadBlob(blob, name);
  if (outcome.ok) showToast(`Exported ${papers.length} ${papers.length === 1 ? 'reference' : 'references'} to ${outcome.file}`);
  else {
    showToast(`Export failed: ${outcome.error}`);
    debugLog(`Export to ${name} failed: ${outcome.error}`, 'err');
  }
}
