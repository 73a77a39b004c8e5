// The date converter: each row converts on its own button and changes only
// its own result; Persian digits are read; impossible dates and out-of-range
// years say "Invalid"; values stay across views; the time zone changes nothing.
import type { Page } from '@playwright/test';
import { test, expect, openApp, consoleLines } from './helpers.ts';

async function row(page: Page, ids: [string, string, string], values: [string, string, string]): Promise<void> {
  for (let i = 0; i < 3; i++) await page.locator(`#${ids[i]}`).fill(values[i]);
}
const greg = (page: Page, y: string, m: string, d: string) => row(page, ['gY', 'gM', 'gD'], [y, m, d]);
const jal = (page: Page, y: string, m: string, d: string) => row(page, ['jY', 'jM', 'jD'], [y, m, d]);

test('the Gregorian row reads fields as whole numbers and changes only its own result', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.locator('#nav-rodedad').click();
  await expect(page.locator('#resJalali')).toHaveText('---');
  await expect(page.locator('#resGreg')).toHaveText('---');
  const toJalali = page.getByRole('button', { name: 'to Jalali' });

  const cases: Array<[string, [string, string, string], string]> = [
    ['plain', ['2024', '3', '20'], '1403/1/1'],
    ['leading zero', ['2024', '03', '20'], '1403/1/1'],
    ['hexadecimal year, decimals and words after digits', ['0x7E8', '3.5', '20 days'], '1403/1/1'],
    ['empty day', ['2024', '3', ''], 'Invalid'],
    ['Persian digits', ['۲۰۲۴', '۳', '۲۰'], '1403/1/1'],
    ['a Persian word', ['۲۰۲۴', 'مارس', '20'], 'Invalid'],
    ['30 February', ['2024', '2', '30'], 'Invalid'],
    ['corrected', ['2024', '2', '29'], '1402/12/10'],
  ];
  for (const [name, values, result] of cases) {
    await greg(page, ...values);
    await toJalali.click();
    await expect(page.locator('#resJalali'), name).toHaveText(result);
    await expect(page.locator('#resGreg'), `${name}: the other row untouched`).toHaveText('---');
  }
  await expect(page.locator('#resJalaliMonth')).toHaveText('Esfand');
});

test('the Jalali row: leap years, Enter does nothing, values kept across views', async ({ page, tid }) => {
  await openApp(page, tid);
  await page.locator('#nav-rodedad').click();
  const toGreg = page.getByRole('button', { name: 'to Greg' });
  await greg(page, '2024', '2', '29');
  await page.getByRole('button', { name: 'to Jalali' }).click();
  await jal(page, '1403', '1', '1');
  await toGreg.click();
  await expect(page.locator('#resGreg')).toHaveText('3/20/2024');
  await expect(page.locator('#resJalali')).toHaveText('1402/12/10');
  await jal(page, '1404', '12', '30');
  await toGreg.click();
  await expect(page.locator('#resGreg')).toHaveText('Invalid');
  await jal(page, '1403', '12', '30');
  await toGreg.click();
  await expect(page.locator('#resGreg')).toHaveText('3/20/2025');

  // Enter in a field does nothing: no reload, nothing converted.
  await page.locator('#jD').fill('29');
  await page.locator('#jD').press('Enter');
  await expect(page.locator('#resGreg')).toHaveText('3/20/2025');
  await expect(page.locator('#view-rodedad')).toBeVisible();

  // Values stay across views.
  await page.locator('#nav-library').click();
  await page.locator('#nav-rodedad').click();
  await expect(page.locator('#jD')).toHaveValue('29');
  await expect(page.locator('#gY')).toHaveValue('2024');
  await expect(page.locator('#resGreg')).toHaveText('3/20/2025');
  await expect(page.locator('#resJalali')).toHaveText('1402/12/10');
});

test('a year out of the converter\'s range: "Invalid" and a plain console line, the console left closed', async ({
  page,
  tid,
}) => {
  await openApp(page, tid);
  await page.locator('#nav-rodedad').click();
  await jal(page, '۱۴۰۳', '۱', '۱');
  await page.getByRole('button', { name: 'to Greg' }).click();
  await expect(page.locator('#resGreg')).toHaveText('3/20/2024');
  const cases: Array<[string, 'jal' | 'greg', [string, string, string], RegExp]> = [
    ['Jalali 5000', 'jal', ['5000', '1', '1'], /^WARN: Date converter: the Jalali date is outside .*Invalid Jalaali year 5000/],
    ['Persian ۵۰۰۰', 'jal', ['۵۰۰۰', '1', '1'], /^WARN: Date converter: the Jalali date is outside .*Invalid Jalaali year 5000/],
    ['Gregorian 100', 'greg', ['100', '1', '1'], /^WARN: Date converter: the Gregorian date is outside /],
  ];
  for (const [name, which, values, line] of cases) {
    await (which === 'jal' ? jal : greg)(page, ...values);
    await page.getByRole('button', { name: which === 'jal' ? 'to Greg' : 'to Jalali' }).click();
    await expect(page.locator(which === 'jal' ? '#resGreg' : '#resJalali'), name).toHaveText('Invalid');
    await expect.poll(async () => (await consoleLines(page)).at(-1), name).toMatch(line);
  }
  expect((await consoleLines(page)).filter((l) => l.includes('CRITICAL'))).toEqual([]);
  await expect(page.locator('#debugConsole')).toBeHidden();
});

test('the Gregorian result stays right when the time zone changes while the page is open', async ({ page, tid }) => {
  const cdp = await page.context().newCDPSession(page);
  const zone = (timezoneId: string) => cdp.send('Emulation.setTimezoneOverride', { timezoneId });
  await zone('America/Los_Angeles');
  await openApp(page, tid);
  await page.locator('#nav-rodedad').click();
  const toGreg = page.getByRole('button', { name: 'to Greg' });
  await jal(page, '1403', '1', '1');
  await toGreg.click();
  await expect(page.locator('#resGreg')).toHaveText('3/20/2024');
  // The laptop travels east, then west.
  const cases: Array<[string, [string, string, string], string]> = [
    ['Asia/Tehran', ['1399', '1', '1'], '3/20/2020'],
    ['Pacific/Kiritimati', ['1403', '7', '1'], '9/22/2024'],
    ['Pacific/Pago_Pago', ['1399', '1', '1'], '3/20/2020'],
  ];
  for (const [timezoneId, row, result] of cases) {
    await zone(timezoneId);
    await jal(page, ...row);
    await toGreg.click();
    await expect(page.locator('#resGreg'), `${row.join('/')} in ${timezoneId}`).toHaveText(result);
  }
});

test('"Today" fills a row with today\'s date and converts it both ways consistently', async ({ page, tid }) => {
  await page.clock.setFixedTime(new Date(2025, 2, 20, 10, 0));
  await openApp(page, tid);
  await page.locator('#nav-rodedad').click();
  await page.locator('#btnTodayGreg').click();
  await expect(page.locator('#resJalali')).toHaveText('1403/12/30');
  await page.locator('#btnTodayJalali').click();
  await expect(page.locator('#jY')).toHaveValue('1403');
  await expect(page.locator('#resGreg')).toHaveText('3/20/2025');
});
