// The web controller switched from the settings, as the operator does: it answers tablets on its
// port while on (on loopback in test runs), stops answering when switched off, and the settings
// remember it; a PIN set before the start guards the surface.
import { expect, test } from '../fixtures';
import { call } from '../pageBridge';

const toast = (page: import('@playwright/test').Page, text: string) =>
  page.getByTestId('toast').filter({ hasText: text });

test('the settings switch starts and stops the tablet server', async ({
  page,
  backend,
  request,
}, testInfo) => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.goto(backend.url);
  await expect(page.getByText('Welcome to Stagora')).toBeVisible();

  // A PIN saved first is in force at the start.
  const config = await call(page, 'LoadConfig');
  await call(page, 'SaveConfig', { ...config, web_controller_pin: '2468' });

  await page.getByTestId('open-settings').click();
  await page.getByTestId('settings-tab-webctrl').click();
  await page.getByTestId('webctrl-switch').click();
  await expect(toast(page, 'Web Controller started')).toBeVisible();
  const status = await call(page, 'GetWebControllerStatus');
  expect(status.running).toBe(true);
  expect(status.pinSet).toBe(true);
  expect(Array.isArray(status.urls)).toBe(true);
  await expect(page.getByTestId('webctrl-status')).toContainText('🔒');
  // Each address the tablets may use has its QR code (none on a machine without a network).
  if ((status.urls ?? []).length > 0) {
    await expect(page.getByTestId('webctrl-urls').locator('img').first()).toHaveAttribute(
      'src',
      /^data:image\/png;base64,/,
    );
  }
  await page.screenshot({ path: testInfo.outputPath('settings-webctrl.png') });
  expect((await call(page, 'LoadConfig')).web_controller_enabled).toBe(true);

  // A tablet on loopback: the page and the version are open, the surface needs the PIN.
  const tablet = `http://127.0.0.1:${status.port}`;
  const root = await request.get(`${tablet}/`);
  expect(root.status()).toBe(200);
  expect(await root.text()).toContain('Cuvelo Web Controller');
  expect(await (await request.get(`${tablet}/api/version`)).json()).toEqual({ version: 0 });
  expect((await request.get(`${tablet}/api/surface`)).status()).toBe(401);
  const surface = await request.get(`${tablet}/api/surface`, {
    headers: { 'X-Cuvelo-Pin': '2468' },
  });
  expect(await surface.json()).toEqual({ surface: null, version: 0 });

  await page.getByTestId('webctrl-switch').click();
  await expect(toast(page, 'Web Controller stopped')).toBeVisible();
  expect((await call(page, 'GetWebControllerStatus')).running).toBe(false);
  await expect(request.get(`${tablet}/api/version`, { timeout: 2000 })).rejects.toThrow();
  expect((await call(page, 'LoadConfig')).web_controller_enabled).toBe(false);
});
