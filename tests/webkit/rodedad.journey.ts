// Date converter: a Gregorian date typed and converted to Jalali, and the Jalali result typed
// into the other row and converted back, each with the result the user reads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, eventually, By, Key, type WebDriver } from './harness.ts';

async function typeInto(driver: WebDriver, id: string, text: string): Promise<void> {
  const field = driver.findElement(By.css(`#${id}`));
  await field.click();
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await field.sendKeys(Key.BACK_SPACE, text);
}

const shown = (driver: WebDriver, id: string, text: string) =>
  eventually(
    `#${id} showing ${text}`,
    () => driver.findElement(By.css(`#${id}`)).getText(),
    (t) => t === text,
  );

test('date converter: a Gregorian date to Jalali and back', async () => {
  const app = await startApp('rodedad');
  const { driver } = app;
  try {
    await driver.findElement(By.css('#nav-rodedad')).click();
    await shown(driver, 'resJalali', '---');
    for (const [id, v] of [
      ['gY', '2024'],
      ['gM', '2'],
      ['gD', '29'],
    ])
      await typeInto(driver, id, v);
    await driver.findElement(By.css('#btnToJalali')).click();
    await shown(driver, 'resJalali', '1402/12/10');
    await shown(driver, 'resJalaliMonth', 'Esfand');
    assert.equal(await driver.findElement(By.css('#resGreg')).getText(), '---');

    const [y, m, d] = (await driver.findElement(By.css('#resJalali')).getText()).split('/');
    await typeInto(driver, 'jY', y);
    await typeInto(driver, 'jM', m);
    await typeInto(driver, 'jD', d);
    await driver.findElement(By.css('#btnToGreg')).click();
    await shown(driver, 'resGreg', '2/29/2024');
    // Each row changed only its own result.
    assert.equal(await driver.findElement(By.css('#resJalali')).getText(), '1402/12/10');

    // The first day of spring, as the user reads it in either calendar.
    await typeInto(driver, 'jY', '1403');
    await typeInto(driver, 'jM', '1');
    await typeInto(driver, 'jD', '1');
    await driver.findElement(By.css('#btnToGreg')).click();
    await shown(driver, 'resGreg', '3/20/2024');
  } finally {
    await app.quit();
  }
});
