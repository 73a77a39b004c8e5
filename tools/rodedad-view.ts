// The date converter view: two rows, each converting on its own button and
// writing only its own result line. The fields and results are the view's
// only state; they stay while the page lives. There is no form around the
// rows, so Enter in a field does nothing (and never reloads the page).

import { findId, debugLog } from '../workspace/index.ts';
import { gregorianToJalali, jalaliToGregorian, today, JALALI_MONTHS, type Conversion } from './date-convert.ts';

type Row = [string, string, string];

function fields(ids: readonly [string, string, string]): Row {
  return ids.map((id) => findId<HTMLInputElement>(id)?.value ?? '') as Row;
}

function fill(ids: readonly [string, string, string], values: Row): void {
  ids.forEach((id, i) => {
    const el = findId<HTMLInputElement>(id);
    if (el) el.value = values[i];
  });
}

// A converter's refusal (a year outside its range) is a typing matter, not a
// fault of the page: "Invalid" on the row, and its reason as a console line.
function show(resultId: string, r: Conversion, calendar: string): void {
  const out = findId(resultId);
  if (out) out.textContent = r.text;
  if (r.error) debugLog(`Date converter: the ${calendar} date is outside the years it converts (${r.error.message})`, 'warn');
}

const GREG = ['gY', 'gM', 'gD'] as const;
const JALALI = ['jY', 'jM', 'jD'] as const;

/** "to Jalali": converts the Gregorian row into the Jalali result. */
export function toJalali(): void {
  const r = gregorianToJalali(fields(GREG));
  const month = findId('resJalaliMonth');
  if (month) month.textContent = r.month ? JALALI_MONTHS[r.month - 1] : '';
  show('resJalali', r, 'Gregorian');
}

/** "to Greg": converts the Jalali row into the Gregorian result. */
export function toGregorian(): void {
  show('resGreg', jalaliToGregorian(fields(JALALI)), 'Jalali');
}

/** Wires the converter's buttons. */
export function wireRodedad(): void {
  findId('btnToJalali')?.addEventListener('click', () => toJalali());
  findId('btnToGreg')?.addEventListener('click', () => toGregorian());
  findId('btnTodayGreg')?.addEventListener('click', () => {
    fill(GREG, today().gregorian);
    toJalali();
  });
  findId('btnTodayJalali')?.addEventListener('click', () => {
    fill(JALALI, today().jalali);
    toGregorian();
  });
}
