import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gregorianToJalali, jalaliToGregorian, readInteger, today, JALALI_MONTHS } from './date-convert.ts';

test('a field is read as a whole number the way parseInt reads it', () => {
  const cases: Array<[string, number | null]> = [
    ['12.7', 12],
    ['03', 3],
    ['7 days', 7],
    ['0x7E8', 2024],
    ['  2024', 2024],
    ['+5', 5],
    ['-3', -3],
    ['', null],
    ['twenty', null],
    ['x12', null],
    // Persian and Arabic-Indic digits read as their Latin ones, mixed too.
    ['۱۴۰۳', 1403],
    ['٢٠٢٤', 2024],
    ['۱4٠3', 1403],
    [' ۰۳ روز', 3],
  ];
  for (const [text, n] of cases) assert.equal(readInteger(text), n, JSON.stringify(text));
});

type Row = [string, string, string];

test('Gregorian to Jalali', () => {
  const cases: Array<[Row, string]> = [
    [['2024', '3', '20'], '1403/1/1'],
    [['2024', '03', '20'], '1403/1/1'],
    [['0x7E8', '3.9', '20 March'], '1403/1/1'],
    [['2025', '3', '20'], '1403/12/30'],
    [['2025', '3', '21'], '1404/1/1'],
    [['2024', '2', '29'], '1402/12/10'],
    // Dates the calendar does not have, and fields that are not numbers.
    [['2024', '2', '30'], 'Invalid'],
    [['2023', '2', '29'], 'Invalid'],
    [['1900', '2', '29'], 'Invalid'],
    [['2024', '13', '1'], 'Invalid'],
    [['2024', '0', '1'], 'Invalid'],
    [['2024', '4', '31'], 'Invalid'],
    [['2024', '3', ''], 'Invalid'],
    [['۲۰۲۴', '۳', '۲۰'], '1403/1/1'],
    [['٢٠٢٤', '٣', '٢٠'], '1403/1/1'],
    [['۲۰۲۴', '۲', '۳۰'], 'Invalid'],
  ];
  for (const [row, text] of cases) {
    const r = gregorianToJalali(row);
    assert.equal(r.text, text, row.join('/'));
    assert.equal(r.error, undefined, row.join('/'));
  }
  assert.equal(JALALI_MONTHS[gregorianToJalali(['2024', '3', '20']).month! - 1], 'Farvardin');
});

test('Jalali to Gregorian, in the US short form', () => {
  const cases: Array<[Row, string]> = [
    [['1403', '1', '1'], '3/20/2024'],
    [['1403', '12', '30'], '3/20/2025'],
    [['1399', '12', '30'], '3/20/2021'],
    [['1408', '12', '30'], '3/20/2030'],
    [['1404', '12', '29'], '3/20/2026'],
    [['1403', '01', '01'], '3/20/2024'],
    // Early years stay themselves, not 19xx.
    [['-61', '1', '1'], '3/20/560'],
    // 1404 is not a leap year; impossible dates and non-numbers.
    [['1404', '12', '30'], 'Invalid'],
    [['1403', '13', '1'], 'Invalid'],
    [['1403', '1', '32'], 'Invalid'],
    [['1403', '7', '31'], 'Invalid'],
    [['1403', '', '1'], 'Invalid'],
    [['۱۴۰۳', '۱', '۱'], '3/20/2024'],
    [['١٤٠٣', '١', '١'], '3/20/2024'],
    [['۱۴۰۴', '۱۲', '۳۰'], 'Invalid'],
  ];
  for (const [row, text] of cases) {
    const r = jalaliToGregorian(row);
    assert.equal(r.text, text, row.join('/'));
    assert.equal(r.error, undefined, row.join('/'));
  }
});

test('a year outside the converter\'s range: "Invalid", with the converter\'s error', () => {
  const cases: Array<[string, () => ReturnType<typeof gregorianToJalali>]> = [
    ['Jalali 5000', () => jalaliToGregorian(['5000', '1', '1'])],
    ['Jalali -62', () => jalaliToGregorian(['-62', '1', '1'])],
    ['Jalali of 400 digits', () => jalaliToGregorian(['9'.repeat(400), '1', '1'])],
    ['Gregorian 100', () => gregorianToJalali(['100', '1', '1'])],
    ['Gregorian 5000', () => gregorianToJalali(['5000', '1', '1'])],
  ];
  for (const [name, run] of cases) {
    const r = run();
    assert.equal(r.text, 'Invalid', name);
    assert.ok(r.error instanceof RangeError, name);
  }
});

test('the Gregorian result is the same in every time zone, whichever zone the first conversion ran in', () => {
  const zones = ['America/Los_Angeles', 'Asia/Tehran', 'UTC', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'Asia/Tehran'];
  const cases: Array<[Row, string]> = [
    [['1399', '1', '1'], '3/20/2020'],
    [['1403', '1', '1'], '3/20/2024'],
    [['1403', '7', '1'], '9/22/2024'],
    [['-61', '1', '1'], '3/20/560'],
  ];
  const before = process.env.TZ;
  try {
    // A laptop that travels: the zone changes while the page lives (node follows TZ as it changes).
    for (const zone of zones) {
      process.env.TZ = zone;
      for (const [row, text] of cases) assert.equal(jalaliToGregorian(row).text, text, `${row.join('/')} in ${zone}`);
    }
  } finally {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  }
});

test('today in both rows agrees with the converter both ways', () => {
  const t = today(new Date(2024, 2, 20, 23, 30));
  assert.deepEqual(t, { gregorian: ['2024', '3', '20'], jalali: ['1403', '1', '1'] });
});
