// Conversions between the Gregorian and the Jalali calendar, for the date
// converter's two rows. Pure: each takes the row's three field texts and gives
// the text of the row's result line.
//
// Fields are read as whole numbers the way `parseInt` reads them (leading
// space skipped, a sign, "0x" for hexadecimal, reading stops at the first
// other character), with Persian and Arabic-Indic digits taken as their Latin
// ones: "12.7" is 12, "7 days" 7, "0x7E8" 2024, "۱۴۰۳" 1403; an empty field or
// a word is not a number. A row with a field that is not a number, or a date
// its calendar does not have (30 Esfand of a common year, 30 February), gives
// "Invalid": the converter would silently turn such a date into another, real
// one. A year the converter cannot handle gives "Invalid" too, with the
// converter's error to report.
//
// The Gregorian result is written from the converted numbers, never through a
// Date: a Date is built in the zone of the moment, and a format keeps the zone
// it was made in, so a machine that changed zones would be a day out.

import { isValidJalaaliDate, toGregorian, toJalaali } from 'jalaali-js';
import { latinDigits } from '../workspace/text-fold.ts';

export const INVALID = 'Invalid';

export const JALALI_MONTHS = Object.freeze([
  'Farvardin',
  'Ordibehesht',
  'Khordad',
  'Tir',
  'Mordad',
  'Shahrivar',
  'Mehr',
  'Aban',
  'Azar',
  'Dey',
  'Bahman',
  'Esfand',
]);

/** A field's text as a whole number (Persian and Arabic-Indic digits too), or null when no digit could be read. */
export function readInteger(text: string): number | null {
  const n = parseInt(latinDigits(text));
  return Number.isNaN(n) ? null : n;
}

/** A row's result: the text to show, and the converter's failure when it refused the input. */
export interface Conversion {
  text: string;
  /** Jalali month of the result, for its name beside the Jalali result. */
  month?: number;
  error?: Error;
}

function readRow(fields: readonly [string, string, string]): [number, number, number] | null {
  const nums = fields.map(readInteger);
  return nums.some((n) => n === null) ? null : (nums as [number, number, number]);
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** Whether the proleptic Gregorian calendar has this month and day in year `y` (any year). */
export function isGregorianDate(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  return d <= (m === 2 && leap ? 29 : MONTH_DAYS[m - 1]);
}

function refused(err: unknown): Conversion {
  return { text: INVALID, error: err instanceof Error ? err : new Error(String(err)) };
}

/** The Gregorian row (year, month, day texts) to Jalali, as "1403/1/1". */
export function gregorianToJalali(fields: readonly [string, string, string]): Conversion {
  const row = readRow(fields);
  if (!row) return { text: INVALID };
  const [gy, gm, gd] = row;
  if (!isGregorianDate(gy, gm, gd)) return { text: INVALID };
  try {
    const { jy, jm, jd } = toJalaali(gy, gm, gd);
    return { text: `${jy}/${jm}/${jd}`, month: jm };
  } catch (err) {
    return refused(err);
  }
}

/** The Jalali row (year, month, day texts) to Gregorian, in the US short form ("3/20/2024", any time zone). */
export function jalaliToGregorian(fields: readonly [string, string, string]): Conversion {
  const row = readRow(fields);
  if (!row) return { text: INVALID };
  const [jy, jm, jd] = row;
  let g: { gy: number; gm: number; gd: number };
  try {
    // Asked first, so a year out of the converter's range is reported as such.
    g = toGregorian(jy, jm, jd);
  } catch (err) {
    return refused(err);
  }
  if (!isValidJalaaliDate(jy, jm, jd)) return { text: INVALID };
  // The US short numeric form: month/day/year, no leading zeros, the year in full.
  return { text: `${g.gm}/${g.gd}/${g.gy}` };
}

/** Today's date in both calendars, as field texts. */
export function today(now = new Date()): { gregorian: [string, string, string]; jalali: [string, string, string] } {
  const { jy, jm, jd } = toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
  return {
    gregorian: [String(now.getFullYear()), String(now.getMonth() + 1), String(now.getDate())],
    jalali: [String(jy), String(jm), String(jd)],
  };
}
