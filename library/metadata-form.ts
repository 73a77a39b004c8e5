// The detail panel's metadata form: title, the author rows (a person's
// family and given names, or an organisation's one name; added, removed and
// moved), year, type, venue, volume, issue, pages, DOI, URL, publisher and
// ISBN. The form keeps its rows in data and redraws only the row list; what
// it holds is read back as a draft, which the panel turns into a write.
// Every field edits in the direction of its text (Persian right to left).

import { make as node } from '../workspace/index.ts';
import { CSL_TYPES, type MetadataDraft, type NameRow, type NameRole } from './metadata-edit.ts';

/** The form, its current content, and whether it differs from what was drawn. */
export interface MetadataForm {
  el: HTMLElement;
  current(): MetadataDraft;
  dirty(): boolean;
  showError(text: string | null): void;
}

type TextField = Exclude<keyof MetadataDraft, 'names' | 'type'>;

const FIELDS: ReadonlyArray<readonly [field: TextField, label: string, wide?: boolean]> = [
  ['year', 'Year'],
  ['venue', 'Venue', true],
  ['volume', 'Volume'],
  ['issue', 'Issue'],
  ['pages', 'Pages'],
  ['doi', 'DOI', true],
  ['url', 'URL', true],
  ['publisher', 'Publisher', true],
  ['isbn', 'ISBN'],
];

function textInput(value: string, label: string): HTMLInputElement {
  const input = node('input', 'form-control form-control-sm lumeo-input');
  input.type = 'text';
  input.dir = 'auto';
  input.value = value;
  input.setAttribute('aria-label', label);
  return input;
}

function field(label: string, control: HTMLElement, className = ''): HTMLElement {
  const wrap = node('label', `lib-meta-field${className ? ` ${className}` : ''}`);
  wrap.append(node('small', 'text-sec', label), control);
  return wrap;
}

function iconButton(icon: string, label: string, act: string): HTMLButtonElement {
  const b = node('button', 'btn btn-sm btn-outline-secondary lib-meta-icon');
  b.type = 'button';
  b.title = label;
  b.setAttribute('aria-label', label);
  b.dataset.act = act;
  b.append(node('i', `bi ${icon}`));
  return b;
}

const snapshotOf = (d: MetadataDraft): string =>
  JSON.stringify({ ...d, names: d.names.map((r) => [r.kind, r.family, r.given, r.literal]) });

/**
 * Builds the form for `drawn` (the role says whether the rows are authors or
 * editors); `onSave` and `onCancel` are the panel's.
 */
export function metadataForm(drawn: MetadataDraft, role: NameRole, onSave: () => void, onCancel: () => void): MetadataForm {
  const el = node('form', 'lib-meta-form');
  el.noValidate = true;
  el.setAttribute('aria-label', 'Edit Metadata');
  const baseline = snapshotOf(drawn);
  const rows: NameRow[] = drawn.names.map((r) => ({ ...r }));
  const inputs = new Map<TextField, HTMLInputElement>();

  const title = textInput(drawn.title, 'Title');
  inputs.set('title', title);
  el.append(field('Title', title, 'lib-meta-wide'));

  const who = role === 'editor' ? ['Editors', 'Editor'] : ['Authors', 'Author'];
  const list = node('div', 'lib-meta-names');
  list.setAttribute('role', 'list');
  list.setAttribute('aria-label', who[0]);
  const add = node('button', 'btn btn-sm btn-outline-info lib-meta-add');
  add.type = 'button';
  add.append(node('i', 'bi bi-plus-lg'), ` Add ${who[1]}`);
  const names = node('div', 'lib-meta-wide');
  names.append(node('small', 'text-sec lib-label', who[0]), list, add);
  el.append(names);

  const drawRows = (focus?: number) => {
    list.replaceChildren(
      ...rows.map((r, i) => {
        const row = node('div', 'lib-meta-name');
        row.setAttribute('role', 'listitem');
        row.dataset.i = String(i);
        const kind = node('select', 'form-select form-select-sm lumeo-input lib-meta-kind');
        kind.setAttribute('aria-label', `${who[1]} ${i + 1}: kind`);
        for (const [v, label] of [
          ['person', 'Person'],
          ['org', 'Organisation'],
        ]) {
          const opt = node('option', '', label);
          opt.value = v;
          kind.append(opt);
        }
        kind.value = r.kind;
        kind.addEventListener('change', () => {
          r.kind = kind.value === 'org' ? 'org' : 'person';
          // The name typed so far moves to the other form of it.
          if (r.kind === 'org' && !r.literal) r.literal = [r.given, r.family].filter(Boolean).join(' ');
          if (r.kind === 'person' && !r.family && !r.given) r.family = r.literal;
          drawRows(i);
        });
        row.append(kind);
        if (r.kind === 'org') {
          const literal = textInput(r.literal, `${who[1]} ${i + 1}: organisation name`);
          literal.placeholder = 'Organisation name';
          literal.classList.add('lib-meta-literal');
          literal.addEventListener('input', () => (r.literal = literal.value));
          row.append(literal);
        } else {
          const family = textInput(r.family, `${who[1]} ${i + 1}: family name`);
          family.placeholder = 'Family name';
          family.classList.add('lib-meta-family');
          family.addEventListener('input', () => (r.family = family.value));
          const given = textInput(r.given, `${who[1]} ${i + 1}: given names`);
          given.placeholder = 'Given names';
          given.classList.add('lib-meta-given');
          given.addEventListener('input', () => (r.given = given.value));
          row.append(family, given);
        }
        const up = iconButton('bi-arrow-up', `Move ${who[1].toLowerCase()} ${i + 1} up`, 'up');
        up.disabled = i === 0;
        const down = iconButton('bi-arrow-down', `Move ${who[1].toLowerCase()} ${i + 1} down`, 'down');
        down.disabled = i === rows.length - 1;
        row.append(up, down, iconButton('bi-x-lg', `Remove ${who[1].toLowerCase()} ${i + 1}`, 'remove'));
        return row;
      }),
    );
    if (focus !== undefined) list.querySelector<HTMLElement>(`[data-i="${focus}"] input`)?.focus();
  };
  list.addEventListener('click', (e) => {
    const b = (e.target as Element).closest<HTMLButtonElement>('button[data-act]');
    const i = Number(b?.closest<HTMLElement>('.lib-meta-name')?.dataset.i);
    if (!b || !Number.isInteger(i)) return;
    if (b.dataset.act === 'remove') {
      rows.splice(i, 1);
      if (rows.length) drawRows(Math.min(i, rows.length - 1));
      else {
        drawRows();
        add.focus();
      }
      return;
    }
    const j = b.dataset.act === 'up' ? i - 1 : i + 1;
    if (j < 0 || j >= rows.length) return;
    [rows[i], rows[j]] = [rows[j], rows[i]];
    drawRows();
    list.querySelector<HTMLButtonElement>(`[data-i="${j}"] [data-act="${b.dataset.act}"]:not(:disabled)`)?.focus();
  });
  add.addEventListener('click', () => {
    rows.push({ kind: 'person', family: '', given: '', literal: '' });
    drawRows(rows.length - 1);
  });
  drawRows();

  const type = node('select', 'form-select form-select-sm lumeo-input lib-meta-type');
  const known = CSL_TYPES.some(([v]) => v === drawn.type);
  const options: Array<readonly [string, string]> = [['', 'Not set'], ...CSL_TYPES];
  // A type from an imported record that is not in the list is kept as it is.
  if (drawn.type && !known) options.push([drawn.type, drawn.type]);
  for (const [v, label] of options) {
    const opt = node('option', '', label);
    opt.value = v;
    type.append(opt);
  }
  type.value = drawn.type;
  el.append(field('Type', type));

  for (const [name, label, wide] of FIELDS) {
    const input = textInput(drawn[name], label);
    if (name === 'year') input.placeholder = 'Empty: no year';
    inputs.set(name, input);
    el.append(field(label, input, wide ? 'lib-meta-wide' : ''));
  }

  const error = node('div', 'alert alert-danger lib-meta-error');
  error.setAttribute('role', 'alert');
  error.hidden = true;
  const buttons = node('div', 'lib-meta-buttons lib-meta-wide');
  const save = node('button', 'btn btn-sm btn-primary lib-meta-save');
  save.type = 'submit';
  save.append(node('i', 'bi bi-check-lg'), ' Save Metadata');
  const cancel = node('button', 'btn btn-sm btn-outline-secondary lib-meta-cancel', 'Cancel');
  cancel.type = 'button';
  cancel.addEventListener('click', onCancel);
  buttons.append(save, cancel);
  el.append(error, buttons);
  // Enter in a field saves, as the form's submit; Escape closes it (asking first when edited).
  el.addEventListener('submit', (e) => {
    e.preventDefault();
    onSave();
  });
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      onCancel();
    }
  });

  const current = (): MetadataDraft => {
    const d = { ...drawn, names: rows.map((r) => ({ ...r })), type: type.value };
    for (const [k, input] of inputs) d[k] = input.value;
    return d;
  };
  return {
    el,
    current,
    dirty: () => snapshotOf(current()) !== baseline,
    showError(text) {
      error.textContent = text ?? '';
      error.hidden = text === null;
    },
  };
}
