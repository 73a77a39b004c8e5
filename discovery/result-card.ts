// The result card of a search candidate. Every text on it comes from a
// service and is set as text.

import { make, fieldText, paperTexts, type Candidate } from '../workspace/index.ts';
import { trackLibraryMark } from './library-marks.ts';

export interface CardActions {
  save: (p: Candidate) => unknown;
  deepScan: (p: Candidate) => unknown;
}

const shown = fieldText;

/** Only web addresses become links; anything else (javascript:, data:) is not offered. */
export function isWebAddress(v: unknown): v is string {
  return typeof v === 'string' && /^https?:\/\//i.test(v);
}

function iconButton(className: string, icon: string, label: string): HTMLButtonElement {
  const b = make('button', className);
  b.type = 'button';
  b.append(make('i', `bi ${icon}`), ` ${label}`);
  return b;
}

/** Builds the card of `p`; its buttons act on this candidate whatever the view shows later. */
export function resultCard(p: Candidate, actions: CardActions): HTMLElement {
  const isS2 = p.source === 'Semantic Scholar';
  const card = make('div', `result-card ${isS2 ? 'src-s2' : 'src-other'}`);

  const main = make('div', 'result-main');
  const meta = make('div', 'small text-sec result-meta');
  meta.append(...paperTexts([shown(p.author), shown(p.year), shown(p.venue)], ' • '));
  main.append(
    make('span', `badge result-source ${isS2 ? 'src-s2' : 'src-other'}`, shown(p.source)),
    make('h5', 'result-title text-main', shown(p.title)),
    meta,
  );
  const cites = make('div', 'result-cites');
  cites.append(
    make('div', 'h4 mb-0 text-warning result-count', shown(p.citations)),
    make('div', 'text-muted cites-label', 'CITES'),
  );
  const top = make('div', 'result-top');
  top.append(main, cites);

  const abstract = make('p', 'small text-sec result-abstract', shown(p.abstract));
  abstract.title = shown(p.abstract);

  const buttons = make('div', 'result-actions');
  const save = iconButton('btn btn-sm btn-outline-warning', 'bi-plus-lg', 'Library');
  save.addEventListener('click', () => void actions.save(p));
  const scan = iconButton('btn btn-sm btn-deep', 'bi-radar', 'Deep Scan');
  scan.addEventListener('click', () => void actions.deepScan(p));
  buttons.append(save, scan);
  if (isWebAddress(p.pdf)) {
    const pdf = make('a', 'btn btn-sm btn-outline-light result-pdf', 'PDF');
    pdf.href = p.pdf;
    pdf.target = '_blank';
    pdf.rel = 'noopener noreferrer';
    buttons.append(pdf);
  }

  card.append(top, abstract, buttons);
  trackLibraryMark(card, p, save, false);
  return card;
}
