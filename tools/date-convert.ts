// Conversions between the Gregorian and the Jalali calendar, for the date
// converter's two rows. Pure: each takes the row's three field texts and gives
// the text of the row's result line.
//
// Fields are read as whole numbers the way `parseInt` reads them (leading
// space skipped, a sign, "0x" for hexadecimal, reading stops at the first
// other character): "12.7" is 12, "7 days" 7, "0x7E8" 2024; an empty field,
// a word or Persian digits are not numbers. A row with a field that is not a
// number, or a date its calendar does not have (30 Esfand of a common year,
// 30 February), gives "Invalid": the converter would silently turn such a
// date into another, real one. A year the converter cannot handle gives
// "Invalid" too, with the converter's error for the console.

import { isValidJalaaliDate, toGregorian, toJalaali } from 'jalaali-js';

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

/** A field's text as a whole number, or null when no digit could be read. */
export function readInteger(text: string): number | null {
  const n = parseInt(text);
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

// A local calendar date: years 0–99 stay themselves rather than becoming 1900–1999.
function localDate(y: number, m: number, d: number): Date {
  const date = new Date(2000, 0, 1);
  date.setFullYear(y, m - 1, d);
  return date;
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** Whether the proleptic Gregorian calendar has this month and day in year `y` (any year). */
export function isGregorianDate(y: number, m: number, d: number): boolean {
  if (m < 1 || m > 12 || d < 1) return false;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  return d <= (m === 2 && leap ? 29 : MONTH_DAYS[m - 1]);
}

// Made on first use: building a date format costs the engine milliseconds that start-up need not pay.
let usShort: Intl.DateTimeFormat | undefined;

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

/** The Jalali row (year, month, day texts) to Gregorian, in the US short form ("3/20/2024"). */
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
  usShort ??= new Intl.DateTimeFormat('en-US', { year: 'numeric', month: 'numeric', day: 'numeric' });
  return { text: usShort.format(localDate(g.gy, g.gm, g.gd)) };
}

/** Today's date in both calendars, as field texts. */
export function today(now = new Date()): { gregorian: [string, string, string]; jalali: [string, string, string] } {
  const { jy, jm, jd } = toJalaali(now.getFullYear(), now.getMonth() + 1, now.getDate());
  return {
    gregorian: [String(now.getFullYear()), String(now.getMonth() + 1), String(now.getDate())],
    jalali: [String(jy), String(jm), String(jd)],
  };
}
