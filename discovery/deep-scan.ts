// Deep Scan: looks a search result up in Semantic Scholar's single-paper
// lookup, shows the enriched form and can save it.
//
// Scans are not cancelled: closing the dialog or starting another scan lets
// a running lookup finish and fill the dialog, so the last to finish decides
// what it shows. "Add Enriched to Library" saves the result of the most
// recent successful lookup, and is armed only while the dialog shows one.

import { Modal } from 'bootstrap';
import { savePaper, settings, byId, make, alertBox, spinnerBox, fieldText, type Candidate } from '../workspace/index.ts';
import { smartFetchJSON } from './smart-fetch.ts';
import { s2LookupAddress } from './service-requests.ts';
import { mergeEnriched, scanFacts, type ScanFacts } from './enrich.ts';
import { isMissing } from './mappings.ts';

let enriched: Candidate | null = null;
// Bootstrap ignores show() while the dialog is fading out; such a request waits for the fade.
let hiding = false;
let showWhenHidden = false;

const shown = fieldText;
const waiting = () => spinnerBox('Querying Semantic Graph...', { wrap: 'text-center deep-wait' });

function labelled(label: string, value: string): Array<Node | string> {
  return [make('b', '', label), ` ${value}`];
}

function enrichedView(p: Candidate, facts: ScanFacts): HTMLElement {
  const view = make('div', 'deep-view');
  const badges = make('div', 'd-flex flex-wrap gap-2 mb-2');
  badges.append(
    make('span', 'badge bg-primary', shown(p.year)),
    make('span', 'badge bg-secondary', shown(p.venue)),
    make('span', 'badge bg-warning text-dark', `${shown(p.citations)} Citations`),
  );
  const abstract = make('p', 'small text-sec deep-abstract');
  abstract.append(
    make('b', '', 'Abstract:'),
    make('br', ''),
    isMissing(p.abstract) ? 'No abstract returned from Deep Scan.' : shown(p.abstract),
  );
  const more = make('div', 'small text-muted deep-facts');
  more.append(
    ...labelled('Authors:', facts.authors),
    make('br', ''),
    ...labelled('Ref Count:', shown(facts.referenceCount)),
    ' | ',
    ...labelled('Influential:', shown(facts.influential)),
  );
  view.append(make('h5', 'text-main', shown(p.title)), badges, make('hr', ''), abstract, more);
  return view;
}

function openDialog(): void {
  if (hiding) showWhenHidden = true;
  else Modal.getOrCreateInstance(byId('deepScanModal')).show();
}

/** Opens the Deep Scan dialog for candidate `p` and looks it up. */
export async function deepScanPaper(p: Candidate): Promise<void> {
  const body = byId('deepScanBody');
  const addButton = byId<HTMLButtonElement>('btnAddEnriched');
  openDialog();
  body.replaceChildren(waiting());
  addButton.disabled = true;

  const address = s2LookupAddress(settings().semanticScholar, p);
  if (address === null) {
    body.replaceChildren(alertBox('danger', 'Cannot Deep Scan: No S2 ID or DOI found.'));
    return;
  }
  const answer = await smartFetchJSON(address);
  if (answer === null) {
    body.replaceChildren(alertBox('warning', 'Deep Scan returned no data. Try again or check network.'));
    addButton.disabled = true;
    return;
  }
  try {
    const next = mergeEnriched(p, answer);
    body.replaceChildren(enrichedView(next, scanFacts(answer)));
    enriched = next;
    addButton.disabled = false;
  } catch (err) {
    body.replaceChildren(alertBox('danger', `Deep Scan Failed: ${err instanceof Error ? err.message : String(err)}`));
    addButton.disabled = true;
  }
}

/** Connects the dialog's save button; the dialog moves to the page's top level like every modal. */
export function wireDeepScan(): void {
  const dialog = byId('deepScanModal');
  document.body.appendChild(dialog);
  dialog.addEventListener('hide.bs.modal', () => {
    hiding = true;
  });
  dialog.addEventListener('hidden.bs.modal', () => {
    hiding = false;
    if (showWhenHidden) {
      showWhenHidden = false;
      Modal.getOrCreateInstance(dialog).show();
    }
  });
  byId('btnAddEnriched').addEventListener('click', () => {
    if (!enriched) return;
    // The save is not waited for: its notice follows when the write is done.
    void savePaper(enriched);
    Modal.getOrCreateInstance(dialog).hide();
  });
}
