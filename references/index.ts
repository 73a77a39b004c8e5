// References: import of BibTeX, RIS and CSL-JSON files, export in the same
// formats, and finding and merging duplicate Papers.

import { Dropdown } from 'bootstrap';
import { findId } from '../workspace/index.ts';
import { importReferences } from './import-references.ts';
import { exportReferences, type ExportFormat, type ExportScope } from './export-references.ts';
import { showDuplicates } from './duplicates-view.ts';
export { importReferences } from './import-references.ts';
export { exportReferences } from './export-references.ts';
export { showDuplicates } from './duplicates-view.ts';

/** Wires the sidebar's "Import References", and the library's "Find Duplicates" and export menu. */
export function wireReferences(): void {
  const input = findId<HTMLInputElement>('refsFileInput');
  findId('importRefsEntry')?.addEventListener('click', (e) => {
    e.preventDefault();
    input?.click();
  });
  input?.addEventListener('change', () => void importReferences(input));
  findId('findDupsBtn')?.addEventListener('click', () => void showDuplicates());
  const exportBtn = findId('exportRefsBtn');
  if (exportBtn) Dropdown.getOrCreateInstance(exportBtn);
  findId('exportRefsMenu')?.addEventListener('click', (e) => {
    const item = (e.target as Element).closest<HTMLElement>('[data-export]');
    if (item) void exportReferences(item.dataset.export as ExportFormat, item.dataset.scope as ExportScope);
  });
}
